// The ball styles: the per-style tables, the current maps that ball code reads, and applying a
// style to the play screen (balls, decorations, columns, theme-coloured texts, equip badges).
// Everything it holds per style is indexed by `Type`; the layout fills it from the one style table
// (layout/styletable.h), and the named tables are the same entries under their own names.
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
    static constexpr const char* kStoreKey = "style";
    static constexpr const char* kDefaultKey = "meo";

    // What else differs per style, beside the tables.
    struct Facts {
        std::string key;         // stored under "style"
        Vec3 numberAt;           // the number's place on a ball
        bool bottomRow = false;  // the bottom row has its own look (balls redrawn as they move)
        bool darkTexts = false;  // theme texts in black
        Vec2 floorOffset{0, -495};
        int badge = 0;  // equip badge of its shop item
    };

    static Ref<Stylecontroll> instance;

    template <class T>
    using PerType = std::array<T, kTypeCount>;
    PerType<Facts> facts;
    PerType<std::vector<BallStyle>> ballTables, bottomTables;
    PerType<std::map<int, SpriteRef>> spriteDicts, bottomSpriteDicts;
    PerType<std::map<int, Color>> colorDicts, bottomColorDicts;
    PerType<std::vector<SpriteRef>> decorations;
    PerType<SpriteRef> columns;
    // The play-screen background and its picture per style (empty entries leave it as it is).
    PerType<SpriteRef> Backgrounds;

    // The same tables under their own names.
    std::vector<BallStyle>& BallHoaQua = ballTables[0];
    std::vector<BallStyle>& BallAnimal = ballTables[1];
    std::vector<BallStyle>& BallCream = ballTables[2];
    std::vector<BallStyle>& BallnumberColor = ballTables[3];
    std::vector<BallStyle>& BallWaterColor = ballTables[4];
    std::vector<BallStyle>& BallWaterColorBottom = bottomTables[4];
    std::map<int, SpriteRef> BallSprite;
    std::map<int, Color> BallColor;
    std::map<int, SpriteRef>&BallHoaQuaDic = spriteDicts[0], &BallAnimalDic = spriteDicts[1],
                  &BallCreamDic = spriteDicts[2], &BallNumberDic = spriteDicts[3],
                  &BallWaterDic = spriteDicts[4], &BallWaterDicbottom = bottomSpriteDicts[4];
    std::map<int, Color>&BallHoaQuaColor = colorDicts[0], &BallAnimalColor = colorDicts[1],
                  &BallCreamColor = colorDicts[2], &BallNumberColorDic = colorDicts[3],
                  &BallWaterColorDic = colorDicts[4], &BallWaterColorbottom = bottomColorDicts[4];
    Type type = Type::animal;

    // Decoration slots; each style's list has one entry per slot, null for an empty slot.
    std::vector<Ref<Image>> Style;
    std::vector<SpriteRef>&Hoaqua = decorations[0], &DongVat = decorations[1], &Kem = decorations[2],
    &BallNumber = decorations[3], &WaterNumber = decorations[4];
    SpriteRef &QueHoaQua = columns[0], &QueDongVat = columns[1], &QueKem = columns[2], &QueBall = columns[3],
              &QueWater = columns[4];
    std::vector<Image*> _listEqiud;
    std::vector<Text*> _colorTextthemme;
    SpriteRef _equid, _unEqid;

    Image* background = nullptr;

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
    bool RowDependent() const override { return facts[size_t(type)].bottomRow; }

    // The number outline of a ball (a bottom row has its own), or transparent.
    Color NumberOutline(int idBall, int idRow) const;
    static int Key(int idBall) {
        return static_cast<int>(((static_cast<long long>(idBall) - 1) % 20 + 20) % 20 + 1);
    }

  private:
    void Apply(Type t);
    bool InBottomRow(int idRow) const { return facts[size_t(type)].bottomRow && idRow == 1; }
    PerType<std::map<int, Color>> outlines_, bottomOutlines_;
};
