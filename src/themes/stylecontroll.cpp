#include "themes/stylecontroll.h"

#include <algorithm>

#include "board/ball.h"
#include "board/boardevents.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "platform/log.h"
#include "player/diamonmanager.h"

Ref<Stylecontroll> Stylecontroll::instance;

namespace {
void Fill(const std::vector<Stylecontroll::BallStyle>& list, std::map<int, SpriteRef>& sprites,
          std::map<int, Color>& colors, std::map<int, Color>& outlines) {
    for (const auto& e : list) {
        // A repeated key is a fault of the layout data: keep the first and say so.
        if (!sprites.emplace(e.ID, e.BallSprite).second) {
            LogError("Stylecontroll: ball key " + std::to_string(e.ID) + " appears twice");
            continue;
        }
        colors.emplace(e.ID, e.TextColor);
        outlines.emplace(e.ID, e.TextOutline);
    }
}
}  // namespace

bool Stylecontroll::IsKey(const std::string& key) {
    return std::find_if(kKeys.begin(), kKeys.end(), [&](const char* k) { return key == k; }) != kKeys.end();
}

void Stylecontroll::Awake() {
    BallHoaQuaDic.clear(), BallAnimalDic.clear(), BallCreamDic.clear(), BallNumberDic.clear();
    BallWaterDic.clear(), BallWaterDicbottom.clear();
    BallHoaQuaColor.clear(), BallAnimalColor.clear(), BallCreamColor.clear(), BallNumberColorDic.clear();
    BallWaterColorDic.clear(), BallWaterColorbottom.clear();
    for (auto& o : outlines_)
        o.clear();
    // The remaining steps run either way; only the registered one draws the balls.
    if (ClaimSingleInstance(instance, *this))
        BoardEvents::Get().skin.Provide(*this, [this]() -> const BallSkin* { return this; });
    Fill(BallHoaQua, BallHoaQuaDic, BallHoaQuaColor, outlines_[int(Type::fruit)]);
    Fill(BallAnimal, BallAnimalDic, BallAnimalColor, outlines_[int(Type::animal)]);
    Fill(BallCream, BallCreamDic, BallCreamColor, outlines_[int(Type::cream)]);
    Fill(BallnumberColor, BallNumberDic, BallNumberColorDic, outlines_[int(Type::ballnumber)]);
    Fill(BallWaterColor, BallWaterDic, BallWaterColorDic, outlines_[int(Type::water)]);
    Fill(BallWaterColorBottom, BallWaterDicbottom, BallWaterColorbottom, outlines_[kTypeCount]);
}

// At Start every object of the screen exists and has woken (columns, pool, countdown).
void Stylecontroll::Start() {
    ChangeStyle();
}

void Stylecontroll::ChangeStyle() {
    ChangeStyle(Prefs::GetString(kStoreKey));
}

void Stylecontroll::ChangeStyle(const std::string& key) {
    for (int t = 0; t < kTypeCount; ++t)
        if (key == kKeys[size_t(t)]) return Apply(Type(t));
    Apply(Type::animal);
}

void Stylecontroll::Apply(Type t) {
    Prefs::SetString(kStoreKey, kKeys[size_t(t)]);
    type = t;
    switch (t) {
        case Type::fruit:
            BallSprite = BallHoaQuaDic, BallColor = BallHoaQuaColor;
            break;
        case Type::animal:
            BallSprite = BallAnimalDic, BallColor = BallAnimalColor;
            break;
        case Type::cream:
            BallSprite = BallCreamDic, BallColor = BallCreamColor;
            break;
        case Type::ballnumber:
            BallSprite = BallNumberDic, BallColor = BallNumberColorDic;
            break;
        case Type::water:
            BallSprite = BallWaterDic, BallColor = BallWaterColorDic;
            break;
    }
    ChangeBallStyle();
    const std::vector<SpriteRef>* decos[] = {&Hoaqua, &DongVat, &Kem, &BallNumber, &WaterNumber};
    ChangeSprite(*decos[int(t)]);
    const SpriteRef* columns[] = {&QueHoaQua, &QueDongVat, &QueKem, &QueBall, &QueWater};
    ChangeSpriteQue(*columns[int(t)]);
    ChaneStatus(kBadge[size_t(t)]);
    if (background && Backgrounds[size_t(t)]) background->sprite = Backgrounds[size_t(t)];
}

void Stylecontroll::ChangeBallStyle() {
    if (!PoolBall::poolball) return;
    // Copy: a redraw never changes the list, but stay safe against a ball returned meanwhile.
    auto active = PoolBall::poolball->BallActive;
    for (auto& b : active)
        if (b)
            if (auto* ball = b->GetComponent<Ball>()) ball->ChangeColor();
}

void Stylecontroll::ChangeSprite(const std::vector<SpriteRef>& sprites) {
    for (size_t i = 0; i < Style.size(); ++i) {
        Image* slot = Style[i].get();
        SpriteRef s = i < sprites.size() ? sprites[i] : nullptr;
        if (s) {
            if (!slot) continue;
            slot->sprite = s;
            slot->color = Color::White();
        } else if (slot) {
            slot->color = Color(slot->color.r, slot->color.g, slot->color.b, 0);
        }
    }
}

void Stylecontroll::ChangeSpriteQue(const SpriteRef& sprite) {
    if (Gamecontroll::instance)
        for (Object* col : Gamecontroll::instance->Colum)
            if (col)
                if (auto* img = col->GetComponent<Image>()) img->sprite = sprite;
    ChangesizeColumn();
}

void Stylecontroll::ChangesizeColumn() {
    if (!Gamecontroll::instance) return;
    bool dark = type == Type::ballnumber;
    Color text = dark ? Color::Black() : Color::White();
    for (Object* col : Gamecontroll::instance->Colum) {
        if (!col) continue;
        if (auto* img = col->GetComponent<Image>()) img->SetNativeSize();
        if (auto* box = col->GetComponent<BoxCollider>())
            box->SetOffset(dark ? kColliderOffsetBallNumber : kColliderOffset);
        for (Text* t : _colorTextthemme)
            if (t) t->color = text;
        if (countdownColorHook) countdownColorHook(text);
    }
}

void Stylecontroll::ChaneStatus(int k) {
    if (!badgeItemUnlocked) return;
    for (size_t i = 0; i < _listEqiud.size(); ++i) {
        Image* badge = _listEqiud[i];
        if (!badge || !badgeItemUnlocked(*badge)) continue;
        badge->sprite = int(i) == k ? _unEqid : _equid;
    }
}

void Stylecontroll::LoadThemme() {
    if (DiamonManager::instance) {
        TweenRef& tw = DiamonManager::instance->RunDiamonTween;
        if (tw.IsActive()) tw.Complete();
    }
    if (RT().screens.IndexOf("GamePlay") >= 0) RT().screens.LoadAsync("GamePlay");
}

BallSkin::Look Stylecontroll::For(int idBall, int idRow) const {
    int k = Key(idBall);
    bool waterBottom = type == Type::water && idRow == 1;
    auto& sprites = waterBottom ? BallWaterDicbottom : BallSprite;
    auto& colors = waterBottom ? BallWaterColorbottom : BallColor;
    Look look;
    if (auto it = sprites.find(k); it != sprites.end()) look.sprite = it->second;
    if (auto it = colors.find(k); it != colors.end()) look.number = it->second;
    switch (type) {
        case Type::fruit:
        case Type::animal:
            look.numberAt = Vec3{0, -15, 0};
            break;
        case Type::cream:
            look.numberAt = Vec3{15, 17, 0};
            break;
        case Type::ballnumber:
            look.numberAt = Vec3{0, 10, 0};
            break;
        case Type::water:
            look.numberAt = Vec3{0, 15, 0};
            break;
    }
    return look;
}

Color Stylecontroll::NumberOutline(int idBall, int idRow) const {
    const auto& map = (type == Type::water && idRow == 1) ? outlines_[kTypeCount] : outlines_[int(type)];
    auto it = map.find(Key(idBall));
    return it == map.end() ? Color(0, 0, 0, 0) : it->second;
}
