#include "themes/stylecontroll.h"

#include "board/ball.h"
#include "board/poolball.h"

Ref<Stylecontroll> Stylecontroll::intance;

namespace {
void Fill(const std::vector<Stylecontroll::BallStyle>& list, std::map<int, SpriteRef>& sprites,
          std::map<int, Color>& colors) {
    sprites.clear();
    colors.clear();
    for (const auto& e : list) {
        sprites[e.ID] = e.BallSprite;
        colors[e.ID] = e.TextColor;
    }
}
}  // namespace

void Stylecontroll::Awake() {
    if (intance) {
        Destroy(gameObject());
        return;
    }
    intance = this;
    Fill(BallHoaQua, BallHoaQuaDic, BallHoaQuaColor);
    Fill(BallAnimal, BallAnimalDic, BallAnimalColor);
    Fill(BallCream, BallCreamDic, BallCreamColor);
    Fill(BallnumberColor, BallNumberDic, BallNumberColorDic);
    Fill(BallWaterColor, BallWaterDic, BallWaterColorDic);
    Fill(BallWaterColorBottom, BallWaterDicbottom, BallWaterColorbottom);
    LoadThemme();
}

void Stylecontroll::Start() {}

void Stylecontroll::LoadThemme() {
    std::string key = Prefs::GetString("style");
    ChangeStyle(key.empty() ? "meo" : key);
}

void Stylecontroll::Use(const std::map<int, SpriteRef>& sprites, const std::map<int, Color>& colors, Type t) {
    BallSprite = sprites;
    BallColor = colors;
    type = t;
    if (PoolBall::poolball)
        for (auto& b : PoolBall::poolball->BallActive)
            if (b) b->GetComponent<Ball>()->ChangeColor();
}

void Stylecontroll::ChangeStyle(const std::string& key) {
    if (key == "cho")
        Use(BallHoaQuaDic, BallHoaQuaColor, Type::fruit);
    else if (key == "among")
        Use(BallCreamDic, BallCreamColor, Type::cream);
    else if (key == "ballnumber")
        Use(BallNumberDic, BallNumberColorDic, Type::ballnumber);
    else if (key == "water")
        Use(BallWaterDic, BallWaterColorDic, Type::water);
    else
        Use(BallAnimalDic, BallAnimalColor, Type::animal);
}
