// The ball styles: the per-style ball tables and the current maps that ball code reads.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/runtime.h"

class Stylecontroll : public Component {
public:
    struct BallStyle {
        int ID = 0;
        SpriteRef BallSprite;
        Color TextColor;
    };
    enum class Type { fruit = 0, animal = 1, cream = 2, ballnumber = 3, water = 4 };

    static Ref<Stylecontroll> intance;

    std::vector<BallStyle> BallHoaQua, BallAnimal, BallCream, BallnumberColor, BallWaterColor, BallWaterColorBottom;
    std::map<int, SpriteRef> BallSprite;
    std::map<int, Color> BallColor;
    std::map<int, SpriteRef> BallHoaQuaDic, BallAnimalDic, BallCreamDic, BallNumberDic, BallWaterDic,
        BallWaterDicbottom;
    std::map<int, Color> BallHoaQuaColor, BallAnimalColor, BallCreamColor, BallNumberColorDic, BallWaterColorDic,
        BallWaterColorbottom;
    Type type = Type::animal;

    void Awake() override;
    void Start() override;
    // Makes the stored style current ("meo" when nothing is stored).
    void LoadThemme();
    void ChangeStyle(const std::string& key);

private:
    void Use(const std::map<int, SpriteRef>& sprites, const std::map<int, Color>& colors, Type t);
};
