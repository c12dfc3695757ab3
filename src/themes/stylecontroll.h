// The ball styles: the per-style tables, the current maps that ball code reads, and applying a
// style to the play screen (balls, decorations, columns, theme-coloured texts, equip badges).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "board/ballskin.h"
#include "platform/runtime.h"

class Stylecontroll : public Component, public BallSkin {
  public:
    struct BallStyle {
        int ID = 0;
        SpriteRef BallSprite;
        Color TextColor;
        // Drawn around the number where it crosses the picture; transparent means none.
        Color TextOutline = Color(0, 0, 0, 0);
    };
    enum class Type { fruit = 0, animal = 1, cream = 2, ballnumber = 3, water = 4 };
    static constexpr int kTypeCount = 5;
    // Stored keys in `Type` order.
    static constexpr std::array<const char*, kTypeCount> kKeys = {"cho", "meo", "among", "ballnumber",
                                                                  "water"};
    static constexpr const char* kStoreKey = "style";
    static constexpr const char* kDefaultKey = "meo";
    // Equip badge of each style's shop item, in `Type` order.
    static constexpr std::array<int, kTypeCount> kBadge = {3, 0, 4, 1, 2};
    static constexpr Vec2 kColliderOffset{0, -495};
    static constexpr Vec2 kColliderOffsetBallNumber{0, -460};

    static bool IsKey(const std::string& key);

    static Ref<Stylecontroll> instance;

    std::vector<BallStyle> BallHoaQua, BallAnimal, BallCream, BallnumberColor, BallWaterColor,
        BallWaterColorBottom;
    std::map<int, SpriteRef> BallSprite;
    std::map<int, Color> BallColor;
    std::map<int, SpriteRef> BallHoaQuaDic, BallAnimalDic, BallCreamDic, BallNumberDic, BallWaterDic,
        BallWaterDicbottom;
    std::map<int, Color> BallHoaQuaColor, BallAnimalColor, BallCreamColor, BallNumberColorDic,
        BallWaterColorDic, BallWaterColorbottom;
    Type type = Type::animal;

    // Decoration slots; each style's list has one entry per slot, null for an empty slot.
    std::vector<Ref<Image>> Style;
    std::vector<SpriteRef> Hoaqua, DongVat, Kem, BallNumber, WaterNumber;
    SpriteRef QueHoaQua, QueDongVat, QueKem, QueBall, QueWater;
    std::vector<Image*> _listEqiud;
    std::vector<Text*> _colorTextthemme;
    SpriteRef _equid, _unEqid;

    // The play-screen background and its picture per `Type` (empty entries leave it as it is).
    Image* background = nullptr;
    std::array<SpriteRef, kTypeCount> Backgrounds;

    // Whether the theme item enclosing an equip badge is unlocked; unset: no badge changes.
    std::function<bool(const Image& badge)> badgeItemUnlocked;
    // Receives the theme text colour for the lose countdown (its `color`).
    std::function<void(Color)> countdownColorHook;

    void Awake() override;
    void Start() override;

    // Applies the stored style; an empty or unknown stored key applies "meo".
    void ChangeStyle();
    // Applies the style of `key` ("meo" for an unknown key).
    void ChangeStyle(const std::string& key);
    void ChangefruitStyle() { Apply(Type::fruit); }
    void ChangeAnimalStyle() { Apply(Type::animal); }
    void ChangeCreamStyle() { Apply(Type::cream); }
    void ChangeBallNumberStyle() { Apply(Type::ballnumber); }
    void ChangeWaterStyle() { Apply(Type::water); }

    void ChangeBallStyle();
    void ChangeSprite(const std::vector<SpriteRef>& sprites);
    void ChangeSpriteQue(const SpriteRef& sprite);
    void ChangesizeColumn();
    void ChaneStatus(int k);
    // Finishes the diamond count and reloads the play screen, whose new controller applies the
    // stored style.
    void LoadThemme();

    // How balls are drawn in the current style.
    Look For(int idBall, int idRow) const override;
    bool RowDependent() const override { return type == Type::water; }

    // The number outline of a ball (the water bottom row has its own), or transparent.
    Color NumberOutline(int idBall, int idRow) const;
    static int Key(int idBall) {
        return static_cast<int>(((static_cast<long long>(idBall) - 1) % 20 + 20) % 20 + 1);
    }

  private:
    void Apply(Type t);
    std::array<std::map<int, Color>, kTypeCount + 1> outlines_;  // last: water bottom row
};
