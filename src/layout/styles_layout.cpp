#include "layout/styles_layout.h"

#include <array>
#include <mutex>
#include <nlohmann/json.hpp>

#include "board/ball.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "screens/lostclock.h"

namespace StylesLayout {
TextToPrepare BallNumberLook(std::string text, Color color, Color outline) {
    // Bold, its outline thicker than other texts': readable over the picture.
    TextToPrepare t = Layout::TitleLook(std::move(text), kBallNumberSize, color);
    t.outlineWidth = 4;
    if (outline.a > 0) t.outline = outline;
    return t;
}

namespace {
// The catalogue's balls rescaled to the game's ball size; rasterised at the pixel size on screen,
// so they stay sharp.
SpriteRef Fit(const SpriteRef& art) {
    if (!art) return nullptr;
    return MakeSprite(art->name() + "_game", {kBallDrawSize, kBallDrawSize},
                      [art](int w, int h) { return *art->Rasterize(w, h); });
}

SpriteRef GameBall(Art::Style style, int key, bool bottom) {
    // A style's bottom row, when it has its own look, is in `bottoms`.
    static std::array<std::array<SpriteRef, Art::kBallKeys>, Art::kStyleCount> cache, bottoms;
    static std::once_flag flag;
    std::call_once(flag, [] {
        for (const Art::StyleRow& row : Art::kStyles)
            for (int k = 1; k <= Art::kBallKeys; ++k) {
                cache[size_t(row.style)][size_t(k - 1)] = Fit(Art::Ball(row.style, k));
                if (row.submergedBottom)
                    bottoms[size_t(row.style)][size_t(k - 1)] = Fit(Art::Ball(row.style, k, true));
            }
    });
    bool b = bottom && Art::Row(style).submergedBottom;
    return (b ? bottoms : cache)[size_t(style)][size_t(key - 1)];
}
}  // namespace

// The controller's types and the style table's rows are in the same order.
static_assert(Stylecontroll::kTypeCount == Art::kStyleCount);

Art::Style ArtStyle(Stylecontroll::Type t) {
    return Art::Style(int(t));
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
    for (const Art::StyleRow& row : Art::kStyles) {
        size_t t = size_t(row.style);
        s.facts[t] = {row.key,
                      Vec3{row.numberAt.x, row.numberAt.y, 0},
                      row.submergedBottom,
                      row.darkTexts,
                      row.floorOffset,
                      row.badge};
        s.ballTables[t] = BallTable(row.style);
        if (row.submergedBottom) s.bottomTables[t] = BallTable(row.style, true);
        s.decorations[t] = Art::Decorations(row.style);
        s.columns[t] = Art::Column(row.style);
        s.Backgrounds[t] = Art::Background(row.style);
    }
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
    Stylecontroll* style = Stylecontroll::instance.get();
    if (!ball || !ball->NumberText || !style) return;
    const uint64_t controller = style->gameObject().Id().serial;
    const int type = static_cast<int>(style->type);
    if (controller != controller_ || type != type_ || ball->IDBall != idBall_ || ball->IDrow != idRow_) {
        outline_ = style->NumberOutline(ball->IDBall, ball->IDrow);
        controller_ = controller, type_ = type, idBall_ = ball->IDBall, idRow_ = ball->IDrow;
    }
    if (outline_.a > 0) ball->NumberText->outlineColor = outline_;
}
}  // namespace StylesLayout
