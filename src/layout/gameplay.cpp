/*
 * Builds the loading and play screens, and has the play screen's pictures and texts made while the
 * loader waits. Both builders call EnsurePersistent first, so either screen can be the first to
 * open. The loading screen's end-of-frame hook takes the list from PlayScreenAhead and hands it to
 * the runtime once. That list has to follow what the play screen really draws, in picture, size
 * and text look, so a change to the board or a unit may need a change there too.
 */
#include "board/savedboard.h"
#include "layout/animations.h"
#include "layout/art.h"
#include "layout/layout.h"
#include "layout/plainart.h"
#include "layout/services_layout.h"
#include "layout/styles_layout.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "services/bridgecontroller.h"
#include "themes/audiocontroll.h"
#include "themes/shell.h"

namespace Layout {

Options& options() {
    static Options o;
    return o;
}

// Both screen builders call this, so each object made here is guarded by its instance pointer and
// a later screen does not add a second one.
void EnsurePersistent() {
    using KorvanePlay::Bridge::BridgeController;
    if (!BridgeController::instance) {
        Object& o = NewObject("BridgeController");
        o.AddComponent<BridgeController>();
    }
    BuildServices();
    if (!AudioBG::instance) {
        Object& o = NewObject("AudioBG");
        o.AddComponent<AudioBG>();
    }
    if (!Holder::instance) {
        Object& o = NewObject("Holder");
        o.AddComponent<Holder>();
    }
}

// The order matters: BuildLoading takes entry 0 as the title and entry 1 as the subtitle.
std::vector<TextToPrepare> LoaderTexts() {
    return {TitleLook("Tumbloo", 190), TextLook("merge the numbers", 64, Color::Hex(0xe8dcff))};
}

float LoaderScale(int windowW, int windowH) {
    // Its scaler matches the tighter side (UIscaler), as a view with none does.
    return CanvasView::Compute(windowW, windowH, nullptr).scale;
}

void BuildLoading() {
    EnsurePersistent();
    Object& canvas = NewObject("LoadingCanvas");
    canvas.SetSize({1080, 1920});
    canvas.AddComponent<CanvasScaler>();
    canvas.AddComponent<UIscaler>();
    AddImage(Node("background", &canvas, {0, 0}, {1080, 1920}),
             PlainArt::Gradient({1080, 1920}, Color::Hex(0x5b3cc4), Color::Hex(0x2a1a4a)));
    const std::vector<TextToPrepare> titles = LoaderTexts();
    AddText(Node("title", &canvas, {0, 250}, {1000, 240}), titles[0]);
    AddText(Node("subtitle", &canvas, {0, 80}, {1000, 100}), titles[1]);
    AddImage(Node("bar-back", &canvas, {0, -400}, {720, 56}),
             PlainArt::RoundedRect({720, 56}, Color::Hex(0x1b1030, 0.7f), 0.5f));
    // The fill is 16 units smaller than its back each way, which leaves a rim of 8 units all
    // round.
    Object& fill = Node("loading", &canvas, {0, -400}, {704, 40});
    Image& img = AddImage(fill, PlainArt::RoundedRect({704, 40}, Color::Hex(0xffc94a), 0.5f));
    img.fillMethod = FillMethod::Horizontal;
    img.fillAmount = 0;
    Object& loader = NewObject("GameLoader", &canvas);
    GameLoader& gl = loader.AddComponent<GameLoader>();
    gl.loadingImg = &img;
    // Once the loader is on screen its wait makes the play screen's pictures, so the first play
    // frame only uploads them.
    RT().AddEndOfFrameHook(gl, [asked = false]() mutable {
        // With no renderer the hook returns before setting the flag, so it tries again on a later
        // frame. After one request it does nothing.
        if (asked || !RT().renderer()) return;
        asked = true;
        const FirstFrame ahead = PlayScreenAhead();
        RT().PreparePictures(ahead.pictures, ahead.texts);
    });
}

FirstFrame PlayScreenAhead() {
    const Art::Style style = StylesLayout::StoredStyle();
    FirstFrame out;
    out.pictures = {
        {Art::Background(style), {1080, 1920}},
        {Art::Frame(), {1080, 1100}},
        {Art::Column(style), kColumnSize},
    };
    const std::vector<SpriteRef> decorations = Art::Decorations(style);
    // Stops at the shorter of the two lists, so a decoration without a slot is never given a size.
    for (size_t i = 0; i < decorations.size() && i < std::size(StylesLayout::kDecorationSlots); ++i) {
        const float side = StylesLayout::kDecorationSlots[i].size;
        out.pictures.push_back({decorations[i], {side, side}});
    }
    for (bool bottom : {false, true}) {
        if (bottom && !Art::Row(style).submergedBottom) continue;
        // Every ball of the style at rest: a saved board shows any of them, and an emoji ball is an
        // SVG to parse and draw (about a millisecond each).
        const std::vector<Stylecontroll::BallStyle> table = StylesLayout::BallTable(style, bottom);
        for (const Stylecontroll::BallStyle& ball : table)
            out.pictures.push_back(
                {ball.BallSprite, {StylesLayout::kBallDrawSize, StylesLayout::kBallDrawSize}});
        // Any number a board can hold, in the look of its key.
        for (int number = 1; number <= SavedBoard::kMaxBallNumber && !table.empty(); ++number) {
            // Keys count from 1 and the table from 0: with 20 entries, key 1 reads entry 0 and key
            // 20 reads entry 19. The loop's empty check keeps the modulo from dividing by zero.
            const Stylecontroll::BallStyle& ball =
                table[size_t(Stylecontroll::Key(number) - 1) % table.size()];
            out.texts.push_back(
                StylesLayout::BallNumberLook(std::to_string(number), ball.TextColor, ball.TextOutline));
        }
    }
// A name X in the unit list becomes the call AheadX(out), which appends to the same two lists. A
// unit added to that list needs a function of that name.
#define TUMBLOO_AHEAD_UNIT(name) Ahead##name(out);
    TUMBLOO_FIRST_FRAME_UNITS(TUMBLOO_AHEAD_UNIT)
#undef TUMBLOO_AHEAD_UNIT
    return out;
}

void BuildGamePlay() {
    EnsurePersistent();
    PlayScreen screen = MakePlayScreen();
// Units are built in list order on one shared screen, so a unit can rely only on what earlier ones
// left in it.
#define TUMBLOO_BUILD_UNIT(name) Build##name(screen);
    TUMBLOO_PLAY_UNITS(TUMBLOO_BUILD_UNIT)
#undef TUMBLOO_BUILD_UNIT
}

void RegisterScreens(Runtime& rt) {
    rt.tweens.DeclareIds(AnimationIds());
    // Keep this order in step with kScreenLoading (0) and kScreenGamePlay (1).
    rt.screens.Register("Loading", BuildLoading);
    rt.screens.Register("GamePlay", BuildGamePlay);
}

}  // namespace Layout
