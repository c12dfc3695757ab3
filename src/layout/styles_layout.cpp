#include "layout/styles_layout.h"

#include <array>
#include <mutex>
#include <nlohmann/json.hpp>

#include "board/ball.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "screens/lostclock.h"

namespace StylesLayout {
namespace {
// The catalogue's balls rescaled to the game's ball size; rasterised at the pixel size on screen,
// so they stay sharp.
SpriteRef Fit(const SpriteRef& art) {
    if (!art) return nullptr;
    return MakeSprite(art->name() + "_game", {kBallDrawSize, kBallDrawSize},
                      [art](int w, int h) { return *art->Rasterize(w, h); });
}

SpriteRef GameBall(Art::Style style, int key, bool bottom) {
    // Index 5 holds the water style's bottom row.
    static std::array<std::array<SpriteRef, Art::kBallKeys>, Art::kStyleCount + 1> cache;
    static std::once_flag flag;
    std::call_once(flag, [] {
        for (int s = 0; s <= Art::kStyleCount; ++s)
            for (int k = 1; k <= Art::kBallKeys; ++k) {
                bool b = s == Art::kStyleCount;
                cache[size_t(s)][size_t(k - 1)] = Fit(Art::Ball(b ? Art::Style::Water : Art::Style(s), k, b));
            }
    });
    bool b = bottom && style == Art::Style::Water;
    return cache[b ? size_t(Art::kStyleCount) : size_t(style)][size_t(key - 1)];
}
}  // namespace

Art::Style ArtStyle(Stylecontroll::Type t) {
    switch (t) {
        case Stylecontroll::Type::fruit:
            return Art::Style::Fruit;
        case Stylecontroll::Type::animal:
            return Art::Style::Animal;
        case Stylecontroll::Type::cream:
            return Art::Style::Cream;
        case Stylecontroll::Type::ballnumber:
            return Art::Style::BallNumber;
        case Stylecontroll::Type::water:
            return Art::Style::Water;
    }
    return Art::Style::Animal;
}

Art::Style StoredStyle() {
    return Art::StyleFromKey(Prefs::GetString(Stylecontroll::kStoreKey));
}

std::vector<Stylecontroll::BallStyle> BallTable(Art::Style style, bool waterBottom) {
    std::vector<Stylecontroll::BallStyle> t;
    for (int k = 1; k <= Art::kBallKeys; ++k)
        t.push_back({k, GameBall(style, k, waterBottom), Art::NumberColor(style, k, waterBottom),
                     Art::NumberOutline(style, k, waterBottom)});
    return t;
}

void FillTables(Stylecontroll& s) {
    using T = Stylecontroll::Type;
    s.BallHoaQua = BallTable(ArtStyle(T::fruit));
    s.BallAnimal = BallTable(ArtStyle(T::animal));
    s.BallCream = BallTable(ArtStyle(T::cream));
    s.BallnumberColor = BallTable(ArtStyle(T::ballnumber));
    s.BallWaterColor = BallTable(ArtStyle(T::water));
    s.BallWaterColorBottom = BallTable(ArtStyle(T::water), true);
    s.Hoaqua = Art::Decorations(ArtStyle(T::fruit));
    s.DongVat = Art::Decorations(ArtStyle(T::animal));
    s.Kem = Art::Decorations(ArtStyle(T::cream));
    s.BallNumber = Art::Decorations(ArtStyle(T::ballnumber));
    s.WaterNumber = Art::Decorations(ArtStyle(T::water));
    s.QueHoaQua = Art::Column(ArtStyle(T::fruit));
    s.QueDongVat = Art::Column(ArtStyle(T::animal));
    s.QueKem = Art::Column(ArtStyle(T::cream));
    s.QueBall = Art::Column(ArtStyle(T::ballnumber));
    s.QueWater = Art::Column(ArtStyle(T::water));
    for (int t = 0; t < Stylecontroll::kTypeCount; ++t)
        s.Backgrounds[size_t(t)] = Art::Background(ArtStyle(T(t)));
    s.gameObject().AddComponent<ThemeTexts>();
    s.countdownColorHook = [](Color c) {
        if (LostClock::instance) LostClock::instance->color = c;
    };
    Dump::AddMember("style",
                    [] { return nlohmann::ordered_json(Prefs::GetString(Stylecontroll::kStoreKey)); });
    Dump::AddMember("type", [] {
        return Stylecontroll::instance ? nlohmann::ordered_json(int(Stylecontroll::instance->type))
                                       : nlohmann::ordered_json(nullptr);
    });
}

void BuildDecorations(Stylecontroll& s, Object& parent) {
    s.Style.clear();
    for (size_t i = 0; i < std::size(kDecorationSlots); ++i) {
        const Slot& slot = kDecorationSlots[i];
        Object& o =
            Layout::Node("decoration-" + std::to_string(i), &parent, slot.position, {slot.size, slot.size});
        // Transparent until a style gives the slot a picture.
        s.Style.push_back(&Layout::AddImage(o, nullptr, false, Color(1, 1, 1, 0)));
        // The ones along the bottom rise into place when a game starts.
        if (slot.position.y < 0) {
            Vec3 at{slot.position.x, slot.position.y, 0};
            RegisterAnimation(o, Layout::Anim("lumcayduoi", UiAnimation::Property::LocalMove,
                                              at - Vec3{0, 320, 0}, at, 0.5f, 0.1f, Ease::OutBack));
        }
    }
}

void ThemeTexts::Awake() {
    auto* s = gameObject().GetComponent<Stylecontroll>();
    if (!s) return;
    for (const char* name : kThemeTextObjects)
        if (Object* o = RT().scene.Find(name))
            if (auto* t = o->GetComponentInChildren<Text>()) s->_colorTextthemme.push_back(t);
}

void NumberLook::Update() {
    auto* ball = gameObject().GetComponent<Ball>();
    if (!ball || !ball->NumberText || !Stylecontroll::instance) return;
    Color c = Stylecontroll::instance->NumberOutline(ball->IDBall, ball->IDrow);
    if (c.a > 0) ball->NumberText->outlineColor = c;
}
}  // namespace StylesLayout
