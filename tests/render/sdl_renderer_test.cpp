/*
 * Draws small frames through a software renderer and checks the pixels read back: placement,
 * blending, fills, clipping, text, labels and PNG output. A test builds a DrawList with the
 * helpers, renders it and looks at single pixels or counts inked ones. The later tests are about
 * work saved between frames. They compare a frame drawn over an earlier one with the same frame
 * from a new renderer, and count how often a sprite's pixels are made while it passes from raster
 * to texture.
 */
#include "platform/sdl/sdl_renderer.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <numbers>

namespace {

// The two colours differ in each channel by far more than the tolerances used below, so a single
// pixel tells a letterbox bar from the canvas.
constexpr Color kClear = Color::Hex(0x102030);
constexpr Color kBackground = Color::Hex(0x405060);

struct Rgba {
    int r, g, b, a;
};
// Alpha sits in the top byte, then red, green and blue: 0xff102030 becomes r 16, g 32, b 48, a
// 255.
Rgba Unpack(uint32_t argb) {
    return {int(argb >> 16 & 0xff), int(argb >> 8 & 0xff), int(argb & 0xff), int(argb >> 24)};
}
Rgba ToRgba(Color c) {
    auto f = [](float v) { return int(std::lround(Clamp01(v) * 255)); };
    return {f(c.r), f(c.g), f(c.b), f(c.a)};
}
// Each channel may be off by the tolerance on its own, which leaves room for rounding in blending.
// Alpha is compared as well.
bool Near(Rgba a, Rgba b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}
std::string Str(Rgba c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

// 108 x 192 pixels at a tenth of the reference canvas; `extraW` adds letterbox bars left and right.
DrawList SmallList(int extraW = 0) {
    DrawList list;
    list.view.scale = 0.1f;
    list.view.screenW = 108 + extraW;
    list.view.screenH = 192;
    // Half of the extra width goes to each side: with extraW 20 the screen is 128 wide and the
    // canvas starts at x 10.
    list.view.offsetX = extraW * 0.5f;
    list.clear = kClear;
    list.background = kBackground;
    return list;
}

// Position and size are screen pixels, not canvas units: a quad at x 20 with width 40 fills pixels
// 20 to 59 whatever the view's scale. Without a sprite it is a plain rectangle in its colour.
DrawCommand Quad(float x, float y, float w, float h, Color color, const Sprite* sprite = nullptr) {
    DrawCommand c;
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    c.color = color;
    c.sprite = sprite;
    return c;
}

DrawCommand TextCmd(std::string text, float x, float y, float w, float h,
                    TextAlign align = TextAlign::Center) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Text;
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    c.text = std::move(text);
    c.font = "main";
    c.fontPx = 24;
    c.align = align;
    c.color = Color::White();
    return c;
}

class SdlRendererTest : public ::testing::Test {
  protected:
    // Also called by hand in the middle of a test to swap in a renderer that has neither textures
    // nor an earlier frame.
    void SetUp() override {
        std::string error;
        renderer = SdlRenderer::CreateSoftware(&error);
        ASSERT_TRUE(renderer) << error;
    }
    // The fixture's renderer lives on between calls, so a second Render in one test is drawn over
    // the first one's frame and may reuse its textures.
    Pixels Render(const DrawList& list) {
        Pixels px;
        std::string error;
        EXPECT_TRUE(renderer->RenderToPixels(list, &px, &error)) << error;
        EXPECT_EQ(px.width, list.view.screenW);
        EXPECT_EQ(px.height, list.view.screenH);
        return px;
    }
    // Rows follow each other without padding, so the index is y times the width plus x.
    static Rgba At(const Pixels& px, int x, int y) { return Unpack(px.argb[size_t(y) * px.width + x]); }

    std::unique_ptr<SdlRenderer> renderer;
};

TEST_F(SdlRendererTest, BarsGetTheClearColourAndTheCanvasTheBackground) {
    const Pixels px = Render(SmallList(20));  // canvas spans x 10..117
    struct Case {
        int x, y;
        Color expected;
    } cases[] = {
        {0, 0, kClear},       {9, 100, kClear},        {118, 100, kClear},    {127, 191, kClear},
        {10, 0, kBackground}, {117, 191, kBackground}, {64, 96, kBackground},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(At(px, c.x, c.y), ToRgba(c.expected), 1))
            << c.x << "," << c.y << " " << Str(At(px, c.x, c.y));
    }
}

TEST_F(SdlRendererTest, QuadsLandOnTheirPixelsAndLaterOnesOnTop) {
    auto red = SolidSprite({1, 1}, Color(1, 0, 0));
    DrawList list = SmallList();
    list.commands.push_back(Quad(20, 30, 40, 50, Color::White(), red.get()));  // sprite, x 20..59, y 30..79
    list.commands.push_back(Quad(50, 70, 20, 20, Color(0, 0, 1), nullptr));    // plain rect over its corner
    const Pixels px = Render(list);
    const Rgba r = ToRgba(Color(1, 0, 0)), b = ToRgba(Color(0, 0, 1)), bg = ToRgba(kBackground);
    // A quad covers its start and not its end: the sprite from x 20 with width 40 owns pixel 59,
    // and pixel 60 is background again.
    struct Case {
        int x, y;
        Rgba expected;
    } cases[] = {
        {20, 30, r},  {59, 30, r},  {20, 79, r},  {49, 69, r},   // sprite corners
        {19, 30, bg}, {60, 30, bg}, {20, 29, bg}, {20, 80, bg},  // just outside
        {50, 70, b},  {59, 79, b},  {69, 89, b},  {70, 90, bg},  // the later rect covers the overlap
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(At(px, c.x, c.y), c.expected)) << c.x << "," << c.y << " " << Str(At(px, c.x, c.y));
    }
}

TEST_F(SdlRendererTest, ColourModulationAndAlphaBlend) {
    auto white = SolidSprite({1, 1});
    auto halfBlue = SolidSprite({1, 1}, Color(0, 0, 1, 0.5f));
    // The expected values are source times alpha plus background times the rest. Blue at half
    // alpha over 96 gives 127.5 + 48, about 176; when sprite and colour are both at half, alpha is
    // 0.25 and blue becomes 63.75 + 72, about 136.
    struct Case {
        const char* name;
        const Sprite* sprite;
        Color color;
        Rgba expected;  // over the background 0x405060
    } cases[] = {
        {"tint", white.get(), Color(1, 0.5f, 0), {255, 128, 0, 255}},
        {"plain rect colour", nullptr, Color(0.2f, 0.4f, 0.6f), {51, 102, 153, 255}},
        {"half alpha black", white.get(), Color(0, 0, 0, 0.5f), {32, 40, 48, 255}},
        {"sprite alpha", halfBlue.get(), Color::White(), {32, 40, 176, 255}},
        {"alpha of both", halfBlue.get(), Color(1, 1, 1, 0.5f), {48, 60, 136, 255}},
        {"invisible", white.get(), Color(1, 1, 1, 0), {64, 80, 96, 255}},
    };
    for (const Case& c : cases) {
        DrawList list = SmallList();
        list.commands.push_back(Quad(10, 10, 50, 50, c.color, c.sprite));
        const Pixels px = Render(list);
        EXPECT_TRUE(Near(At(px, 35, 35), c.expected)) << c.name << " " << Str(At(px, 35, 35));
    }
}

TEST_F(SdlRendererTest, MirroringFlipsTheImage) {
    // Left half red, right half blue.
    auto split = MakeSprite("split", {1, 1}, [](int w, int h) {
        Pixels p{w, h, std::vector<uint32_t>(size_t(w) * h)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.argb[size_t(y) * w + x] = x < w / 2 ? 0xffff0000u : 0xff0000ffu;
        return p;
    });
    // The quad spans x 4 to 103 and its halves meet at 54, so the samples at 20 and 88 lie well
    // inside one half each.
    for (bool mirrored : {false, true}) {
        DrawList list = SmallList();
        DrawCommand c = Quad(4, 46, 100, 100, Color::White(), split.get());
        c.mirrored = mirrored;
        list.commands.push_back(c);
        const Pixels px = Render(list);
        const Rgba left = At(px, 20, 96), right = At(px, 88, 96);
        EXPECT_EQ(left.r > 200, !mirrored) << Str(left);
        EXPECT_EQ(right.r > 200, mirrored) << Str(right);
        EXPECT_EQ(left.b > 200, mirrored) << Str(left);
    }
}

// Whether the point (u, v) of a quad, 0..1 with v down, lies inside a fill.
struct FillCase {
    const char* name;
    FillMethod fill;
    float amount;
    float angle;
    bool mirrored;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    bool (*covered)(float u, float v);
};

// Found by GoogleTest through argument-dependent look-up; a failing case is then shown by its name
// instead of by its raw bytes.
void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.name;
}

// The arguments of atan2 are swapped, with v turned upwards, so 0 is at the top and angles grow
// clockwise. The right edge (1, 0.5) gives pi/2; the left edge (0, 0.5) gives -pi/2, which is
// lifted to 3 pi/2, keeping results from 0 up to 2 pi.
float ClockwiseFromTop(float u, float v) {
    float phi = std::atan2(u - 0.5f, 0.5f - v);
    return phi < 0 ? phi + 2 * std::numbers::pi_v<float> : phi;
}

class FillTest : public SdlRendererTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillTest, CoversOnlyItsPart) {
    const FillCase& c = GetParam();
    for (bool plain : {false, true}) {
        auto sprite = SolidSprite({1, 1}, Color(1, 0, 0));
        DrawList list = SmallList();
        DrawCommand cmd = Quad(4, 46, 100, 100, Color(1, 0, 0), plain ? nullptr : sprite.get());
        cmd.fill = c.fill;
        cmd.fillAmount = c.amount;
        cmd.angle = c.angle;
        cmd.mirrored = c.mirrored;
        list.commands.push_back(cmd);
        const Pixels px = Render(list);
        // The sample points keep clear of the straight edges at 0.25 and 0.5: the nearest are 0.2,
        // 0.35 and 0.65, at least 5 pixels away in a quad of 100.
        for (float u : {0.05f, 0.2f, 0.35f, 0.65f, 0.8f, 0.95f}) {
            for (float v : {0.05f, 0.2f, 0.35f, 0.65f, 0.8f, 0.95f}) {
                // Points on a radial fill's edge could go either way.
                if (c.fill == FillMethod::Radial360 &&
                    std::abs(ClockwiseFromTop(u, v) - c.amount * 2 * std::numbers::pi_v<float>) < 0.15f) {
                    // For the eighth, for example, the edge runs at pi/4, and the point u 0.65, v
                    // 0.35 lies exactly on it, so its colour would prove nothing.
                    continue;
                }
                // The quad is 100 pixels wide and high from (4, 46), so the fractions turn
                // straight into pixels: u 0.2 reads column 24.
                const Rgba got = At(px, 4 + int(u * 100), 46 + int(v * 100));
                EXPECT_EQ(got.r > 200, c.covered(u, v)) << c.name << (plain ? " plain" : " sprite")
                                                        << " at u=" << u << " v=" << v << " " << Str(got);
            }
        }
    }
}

// The trailing lambda names the tests by index, because the cases' own names contain spaces and
// colons, which GoogleTest does not accept in a test name. Angles turn counter-clockwise, so the
// top right quarter turned by 90 degrees is expected at the top left, where mirroring puts it too.
INSTANTIATE_TEST_SUITE_P(
    Fills, FillTest,
    ::testing::Values(
        FillCase{"none", FillMethod::None, 0.3f, 0, false, [](float, float) { return true; }},
        FillCase{"horizontal half: left", FillMethod::Horizontal, 0.5f, 0, false,
                 [](float u, float) { return u < 0.5f; }},
        FillCase{"horizontal quarter", FillMethod::Horizontal, 0.25f, 0, false,
                 [](float u, float) { return u < 0.25f; }},
        FillCase{"horizontal mirrored: right", FillMethod::Horizontal, 0.5f, 0, true,
                 [](float u, float) { return u > 0.5f; }},
        // The left half turned a quarter counter-clockwise about the quad's centre is the bottom half.
        FillCase{"horizontal rotated", FillMethod::Horizontal, 0.5f, 90, false,
                 [](float, float v) { return v > 0.5f; }},
        FillCase{"vertical half: bottom", FillMethod::Vertical, 0.5f, 0, false,
                 [](float, float v) { return v > 0.5f; }},
        FillCase{"vertical empty", FillMethod::Vertical, 0, 0, false, [](float, float) { return false; }},
        FillCase{"radial quarter: top right", FillMethod::Radial360, 0.25f, 0, false,
                 [](float u, float v) { return u > 0.5f && v < 0.5f; }},
        FillCase{"radial eighth", FillMethod::Radial360, 0.125f, 0, false,
                 [](float u, float v) { return ClockwiseFromTop(u, v) < std::numbers::pi_v<float> / 4; }},
        FillCase{"radial three quarters", FillMethod::Radial360, 0.75f, 0, false,
                 [](float u, float v) { return !(u < 0.5f && v < 0.5f); }},
        FillCase{"radial mirrored: top left", FillMethod::Radial360, 0.25f, 0, true,
                 [](float u, float v) { return u < 0.5f && v < 0.5f; }},
        FillCase{"radial rotated: top left", FillMethod::Radial360, 0.25f, 90, false,
                 [](float u, float v) { return u < 0.5f && v < 0.5f; }},
        FillCase{"radial full", FillMethod::Radial360, 1, 0, false, [](float, float) { return true; }}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return "case" + std::to_string(info.index); });

// Text pixels: anything differing from the background.
struct Ink {
    int count = 0, outside = 0;
    double sumX = 0;
    // Gives -1 when nothing was inked, which avoids a division by zero and cannot be mistaken for
    // a column.
    double meanX() const { return count ? sumX / count : -1; }
};
// Scans the whole frame, not just the box, so that stray pixels are noticed. The box includes x0
// and y0 but not x1 and y1, and only ink inside it goes into the mean.
Ink FindInk(const Pixels& px, int x0, int y0, int x1, int y1, Rgba bg) {
    Ink ink;
    for (int y = 0; y < px.height; ++y) {
        for (int x = 0; x < px.width; ++x) {
            if (Near(Unpack(px.argb[size_t(y) * px.width + x]), bg, 2)) continue;
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            ink.count += inside;
            ink.outside += !inside;
            if (inside) ink.sumX += x;
        }
    }
    return ink;
}

TEST_F(SdlRendererTest, TextStaysInItsBoxAndFollowsItsAlignment) {
    double meanX[3] = {};
    const TextAlign aligns[] = {TextAlign::Left, TextAlign::Center, TextAlign::Right};
    for (int i = 0; i < 3; ++i) {
        DrawList list = SmallList();
        list.commands.push_back(TextCmd("Hi", 10, 50, 88, 60, aligns[i]));
        const Pixels px = Render(list);
        const Ink ink = FindInk(px, 10, 50, 98, 110, ToRgba(kBackground));
        EXPECT_GT(ink.count, 20) << i;
        EXPECT_EQ(ink.outside, 0) << i;
        meanX[i] = ink.meanX();
    }
    EXPECT_LT(meanX[0], 40);
    // The box runs from x 10 to 98, so its middle is 54. The limits for left and right, 40 and 68,
    // lie 14 pixels to either side of it.
    EXPECT_NEAR(meanX[1], 54, 6);
    EXPECT_GT(meanX[2], 68);
}

// A text that may not leave its box is drawn smaller when it would, in every alignment, as a text
// that fits is drawn (its outline around it); one that fits is drawn as it always was.
TEST_F(SdlRendererTest, AFittingTextTooWideForItsBoxIsDrawnSmallerInsideIt) {
    for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right})
        for (float outline : {0.0f, 2.0f}) {
            SCOPED_TRACE(testing::Message() << "align " << int(align) << " outline " << outline);
            auto draw = [&](const std::string& text, bool fit) {
                DrawList list = SmallList();
                DrawCommand c = TextCmd(text, 20, 50, 68, 60, align);
                c.outline = Color::Hex(0x000000);
                c.outlinePx = outline;
                c.fitWidth = fit;
                list.commands.push_back(c);
                return Render(list);
            };
            const Rgba bg = ToRgba(kBackground);
            EXPECT_GT(FindInk(draw("WWWWWWWW", false), 20, 50, 88, 110, bg).outside, 0)
                << "the case runs out";
            // The outline may reach past the box by its own width, so the allowed columns grow by
            // that much: with an outline of 2 they run from 18 up to 90 instead of 20 up to 88.
            const int o = int(std::ceil(outline));
            const Ink fitted = FindInk(draw("WWWWWWWW", true), 20 - o, 50, 88 + o, 110, bg);
            EXPECT_GT(fitted.count, 20);
            EXPECT_EQ(fitted.outside, 0);
            EXPECT_EQ(draw("Hi", true).argb, draw("Hi", false).argb) << "a text that fits keeps its size";
        }
}

TEST_F(SdlRendererTest, TextIsCentredVerticallyAndOutlinedBehindItsFill) {
    DrawList list = SmallList();
    DrawCommand c = TextCmd("O", 14, 40, 80, 100);
    c.fontPx = 40;
    c.color = Color(1, 1, 1);
    c.outline = Color(1, 0, 0);
    c.outlinePx = 3;
    list.commands.push_back(c);
    const Pixels px = Render(list);
    // Both limits start beyond the frame on the wrong side, so the first inked pixel replaces
    // them. If nothing is drawn they stay at 1000 and -1, and the centre check fails.
    int white = 0, red = 0, top = 1000, bottom = -1;
    for (int y = 0; y < px.height; ++y) {
        for (int x = 0; x < px.width; ++x) {
            const Rgba p = At(px, x, y);
            if (Near(p, ToRgba(kBackground), 2)) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            // The thresholds are strict, so edge pixels blended from fill, outline and background
            // are counted in neither colour.
            white += p.r > 240 && p.g > 240 && p.b > 240;
            red += p.r > 200 && p.g < 40 && p.b < 40;
        }
    }
    EXPECT_GT(white, 10);  // the fill is drawn over the outline, not hidden by it
    EXPECT_GT(red, 10);
    EXPECT_NEAR((top + bottom) / 2.0, 90, 6);  // box centre is y 90
}

// A first frame composes its many new texts on several threads, each with fonts of its own: the
// same pixels as composing them one after another.
TEST_F(SdlRendererTest, TextsComposedSideBySideComeOutAsComposedOneByOne) {
    DrawList list;
    list.view.scale = 0.4f;
    list.view.screenW = 432;
    list.view.screenH = 768;
    list.background = kBackground;
    struct Look {
        const char* font;
        float px, outlinePx;
        Color color, outline;
    };
    const Look looks[] = {{"main", 18, 2, Color(1, 1, 1), Color(0.8f, 0.1f, 0.1f)},
                          {"bold", 22, 0, Color(0.2f, 0.9f, 0.3f), Color(0, 0, 0, 0)},
                          {"main", 14, 1, Color(1, 0.9f, 0.2f), Color(0.1f, 0.1f, 0.6f, 0.5f)}};
    // Makes 48 different strings, "side 3" to "side 332", so no text can be served from another's
    // result. Four columns of 108 fill the width of 432, and the twelve rows end at y 720, above
    // the label at 730.
    for (int i = 0; i < 48; ++i) {
        const Look& look = looks[i % 3];
        DrawCommand c =
            TextCmd("side " + std::to_string(i * 7 + 3), float(i % 4) * 108, float(i / 4) * 60, 108, 60);
        c.font = look.font;
        c.fontPx = look.px;
        c.color = look.color;
        c.outline = look.outline;
        c.outlinePx = look.outlinePx;
        list.commands.push_back(c);
    }
    list.labels.push_back({8, 730, 200, 30, "a label among them", 16, Color(1, 1, 0)});
    auto draw = [&](std::size_t threads) {
        // Composed texts outlive a renderer and are shared between renderers. Without forgetting
        // them the second call would find the first one's results, and the comparison would say
        // nothing about the number of threads.
        SdlRenderer::ForgetComposedTexts();
        SdlRendererLimits limits;
        limits.composeThreads = threads;
        std::string error;
        auto r = SdlRenderer::CreateSoftware(&error, limits);
        EXPECT_TRUE(r) << error;
        Pixels px;
        // A failed EXPECT does not leave the lambda, so a missing renderer must be stepped around;
        // the empty picture returned then fails the later checks.
        if (r) {
            EXPECT_TRUE(r->RenderToPixels(list, &px, &error)) << error;
        }
        return px;
    };
    const Pixels sideBySide = draw(4), oneByOne = draw(1);
    ASSERT_EQ(sideBySide.argb.size(), oneByOne.argb.size());
    EXPECT_TRUE(sideBySide.argb == oneByOne.argb);
    const auto inked = std::count_if(oneByOne.argb.begin(), oneByOne.argb.end(),
                                     [](uint32_t p) { return !Near(Unpack(p), ToRgba(kBackground), 2); });
    EXPECT_GT(inked, 48 * 40);  // every text drew

    // A renderer that has seen the texts, let their textures go (it keeps 8) and finds them composed
    // nowhere any more composes them again as it draws them.
    SdlRendererLimits few;
    // Far below the 49 texts of the frame, so most textures of the first drawing cannot still be
    // there for the second.
    few.textTextures = 8;
    std::string error;
    auto again = SdlRenderer::CreateSoftware(&error, few);
    ASSERT_TRUE(again) << error;
    DrawList empty = list;
    empty.commands.clear();
    empty.labels.clear();
    Pixels first, blank, second;
    ASSERT_TRUE(again->RenderToPixels(list, &first, &error)) << error;
    SdlRenderer::ForgetComposedTexts();
    // The blank frame takes the texts off the kept surface. Drawing the same list twice in a row
    // would leave nothing changed, and so nothing to draw again.
    ASSERT_TRUE(again->RenderToPixels(empty, &blank, &error)) << error;
    ASSERT_TRUE(again->RenderToPixels(list, &second, &error)) << error;
    EXPECT_TRUE(second.argb == oneByOne.argb);
}

TEST_F(SdlRendererTest, LabelsGoOnTopAtTheirTopLeftCorner) {
    auto blue = SolidSprite({1, 1}, Color(0, 0, 1));
    DrawList list = SmallList();
    // Blue covers the whole canvas, so a label drawn before the commands would be hidden, and the
    // test for low blue below leaves the background out of the count.
    list.commands.push_back(Quad(0, 0, 108, 192, Color::White(), blue.get()));
    list.labels.push_back({20, 100, 80, 30, "Hello", 16, Color(1, 1, 0)});
    const Pixels px = Render(list);
    int yellow = 0, yellowOutside = 0;
    for (int y = 0; y < px.height; ++y) {
        for (int x = 0; x < px.width; ++x) {
            const Rgba p = At(px, x, y);
            if (!(p.r > 128 && p.g > 128 && p.b < 128)) continue;
            const bool inside = x >= 20 && y >= 100 && x < 100 && y < 130;
            yellow += inside;
            yellowOutside += !inside;
        }
    }
    EXPECT_GT(yellow, 10);
    EXPECT_EQ(yellowOutside, 0);
}

TEST_F(SdlRendererTest, TexturesAreReusedAndEvictedByTheirLimit) {
    // The frames alternate between sizes 30 and 20. With room for four textures each size is
    // rastered once, 2 in all; with room for one, each frame pushes out the other size, so four
    // frames make 4.
    struct Case {
        std::size_t limit;
        int expectedRasters;  // drawing at two sizes in turn, four frames
    } cases[] = {{4, 2}, {1, 4}};
    for (const Case& c : cases) {
        std::string error;
        auto limited = SdlRenderer::CreateSoftware(&error, {c.limit, c.limit});
        ASSERT_TRUE(limited) << error;
        std::atomic<int> rasters{0};
        auto sprite = MakeSprite("count", {1, 1}, [&](int w, int h) {
            ++rasters;
            return Pixels{w, h, std::vector<uint32_t>(size_t(w) * h, 0xffffffffu)};
        });
        for (int frame = 0; frame < 4; ++frame) {
            DrawList list = SmallList();
            // Even frames draw at 30 and odd ones at 20, so two frames in a row never ask for the
            // same raster.
            const float size = frame % 2 ? 20.0f : 30.0f;
            list.commands.push_back(Quad(0, 0, size, size, Color::White(), sprite.get()));
            limited->Present(list);
        }
        EXPECT_EQ(rasters.load(), c.expectedRasters) << c.limit;
        EXPECT_LE(limited->cachedSpriteTextures(), c.limit);
    }
}

TEST_F(SdlRendererTest, HigherPixelDensityScalesGeometryAndRastersSharper) {
    int rasterW = 0, rasterH = 0;
    auto sprite = MakeSprite("size", {1, 1}, [&](int w, int h) {
        rasterW = w;
        rasterH = h;
        return Pixels{w, h, std::vector<uint32_t>(size_t(w) * h, 0xff00ff00u)};
    });
    DrawList list = SmallList();
    list.commands.push_back(Quad(20, 30, 40, 50, Color::White(), sprite.get()));
    list.commands.push_back(TextCmd("Hi", 10, 120, 88, 60));
    Pixels px;
    std::string error;
    // The last argument is the pixel density. At 2 the 108 x 192 view becomes 216 x 384, and the
    // sprite's 40 x 50 quad is rastered at 80 x 100 instead of being stretched from a smaller
    // picture.
    ASSERT_TRUE(renderer->RenderToPixels(list, &px, &error, 2)) << error;
    ASSERT_EQ(px.width, 216);
    ASSERT_EQ(px.height, 384);
    EXPECT_EQ(rasterW, 80);
    EXPECT_EQ(rasterH, 100);
    const Rgba green{0, 255, 0, 255}, bg = ToRgba(kBackground);
    EXPECT_TRUE(Near(At(px, 40, 60), green));
    EXPECT_TRUE(Near(At(px, 119, 159), green));
    EXPECT_TRUE(Near(At(px, 120, 160), bg));
    EXPECT_TRUE(Near(At(px, 39, 60), bg));
    // Text drawn at twice the size stays inside the scaled box and covers more pixels.
    const Ink big = FindInk(px, 20, 240, 196, 360, bg);
    // The green sprite lies outside the text box and counts as ink there, exactly 80 * 100 = 8000
    // pixels. One text pixel outside the box would already break the equality.
    EXPECT_EQ(big.outside, 80 * 100) << "ink outside the sprite and the text box";
    const Ink small = FindInk(Render(list), 10, 120, 98, 180, bg);
    // Twice the size means about four times the area; asking for more than three times leaves room
    // for differences in how edges are smoothed.
    EXPECT_GT(big.count, small.count * 3);
}

TEST_F(SdlRendererTest, FadingTextKeepsOneTexture) {
    for (int frame = 0; frame < 10; ++frame) {
        DrawList list = SmallList();
        DrawCommand c = TextCmd("Fade", 0, 0, 108, 40);
        // Colour and alpha both change from frame to frame, from opaque red towards a nearly clear
        // yellow. A single cached texture at the end shows that neither makes a text count as a
        // new one.
        c.color = Color(1, frame / 10.0f, 0, 1 - frame / 10.0f);
        list.commands.push_back(c);
        renderer->Present(list);
    }
    EXPECT_EQ(renderer->cachedTextTextures(), 1u);
}

TEST_F(SdlRendererTest, SavePngWritesTheFrame) {
    const auto dir = std::filesystem::temp_directory_path() / ("tumbloo_png_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "frame.png").string();
    DrawList list = SmallList(20);
    list.commands.push_back(Quad(30, 30, 20, 20, Color(0, 1, 0)));
    std::string error;
    ASSERT_TRUE(renderer->SavePng(list, path, &error)) << error;

    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // Converted to one known layout, because the loader may return another pixel format and Unpack
    // expects alpha in the top byte. The result is a separate surface, so the loaded one can be
    // freed straight away.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(argb, nullptr);
    EXPECT_EQ(argb->w, 128);
    EXPECT_EQ(argb->h, 192);
    auto pixel = [&](int x, int y) {
        // The pitch is the length of a row in bytes and can exceed the width, so it is divided by
        // 4 to step in pixels.
        return Unpack(static_cast<const uint32_t*>(argb->pixels)[y * (argb->pitch / 4) + x]);
    };
    EXPECT_TRUE(Near(pixel(2, 2), ToRgba(kClear))) << Str(pixel(2, 2));
    EXPECT_TRUE(Near(pixel(40, 40), {0, 255, 0, 255})) << Str(pixel(40, 40));
    EXPECT_TRUE(Near(pixel(60, 100), ToRgba(kBackground))) << Str(pixel(60, 100));
    SDL_FreeSurface(argb);
    std::filesystem::remove_all(dir);
}

TEST_F(SdlRendererTest, SavePngIntoAMissingFolderFailsWithAReason) {
    const std::string path = "/nonexistent-tumbloo-folder/sub/frame.png";
    std::string error;
    EXPECT_FALSE(renderer->SavePng(SmallList(), path, &error));
    // The message has to name the folder, so that whoever reads it can see which path failed; the
    // check after it makes sure that no file was created.
    EXPECT_NE(error.find("/nonexistent-tumbloo-folder/sub"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace

TEST_F(SdlRendererTest, AClippedQuadPaintsOnlyInsideItsClipRectangle) {
    DrawList list = SmallList();
    DrawCommand q = Quad(10, 10, 80, 40, Color::Hex(0xff0000));
    q.clipped = true;
    // The clip keeps columns 30 to 59 over the full height. The quad itself spans 10 to 89, so the
    // samples at x 20 and 70 lie inside the quad but outside its clip.
    q.clipX = 30, q.clipY = 0, q.clipW = 30, q.clipH = 192;
    list.commands.push_back(q);
    // Has no clip of its own, so it shows whether the previous command's rectangle was left
    // switched on.
    list.commands.push_back(Quad(10, 100, 80, 40, Color::Hex(0x00ff00)));  // after it: not clipped
    // Repeats the clipped case with a sprite, since the first quad was a plain rectangle.
    auto blue = SolidSprite({1, 1}, Color::Hex(0x0000ff));
    DrawCommand picture = Quad(10, 150, 80, 30, Color::White(), blue.get());
    picture.clipped = true;
    picture.clipX = 30, picture.clipY = 0, picture.clipW = 30, picture.clipH = 192;
    list.commands.push_back(picture);
    const Pixels px = Render(list);
    struct Case {
        int x, y;
        Color expected;
    } cases[] = {{20, 30, kBackground},           {45, 30, Color::Hex(0xff0000)},  {70, 30, kBackground},
                 {20, 120, Color::Hex(0x00ff00)}, {70, 120, Color::Hex(0x00ff00)}, {20, 165, kBackground},
                 {45, 165, Color::Hex(0x0000ff)}, {70, 165, kBackground}};
    for (const Case& c : cases)
        EXPECT_TRUE(Near(At(px, c.x, c.y), ToRgba(c.expected), 1))
            << c.x << "," << c.y << " " << Str(At(px, c.x, c.y));
}

// A software surface redraws only where a frame differs from the one it shows: whatever changed,
// the pixels must be those of the frame drawn afresh.
TEST_F(SdlRendererTest, AFrameDrawnOverThePreviousOneIsTheFrameDrawnAfresh) {
    // Soft-edged, half-transparent pictures: any pixel drawn twice, missed or sampled differently
    // shows.
    auto disc = MakeSprite("disc", {1, 1}, [](int w, int h) {
        Pixels p{w, h, std::vector<uint32_t>(size_t(w) * h)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
                // Full strength up to 0.375 of the width from the centre, then a fade to nothing
                // at 0.5. The peak alpha is 200 of 255, so even the middle shows a pixel that was
                // blended twice.
                const float a = Clamp01((0.5f - std::sqrt(dx * dx + dy * dy)) * 8);
                p.argb[size_t(y) * w + x] = uint32_t(std::lround(a * 200)) << 24 |
                                            uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h) << 8 | 0x40u;
            }
        return p;
    });
    auto ramp = MakeSprite("ramp", {1, 1}, [](int w, int h) {
        // Opaque at the top and almost clear at the bottom. It is laid over the whole canvas, so
        // each redrawn area has to be restored from the background up.
        Pixels p{w, h, std::vector<uint32_t>(size_t(w) * h)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.argb[size_t(y) * w + x] =
                    uint32_t(255 - y * 255 / h) << 24 | uint32_t(x * 255 / w) << 8 | 0xc0u;
        return p;
    });
    // The cases below reach commands by index, so the order here matters: 0 is the full-canvas
    // ramp, 1 to 6 the discs, 7 the turned picture, 8 the plain rectangle, 9 the part fill, 10 the
    // clipped disc and 11 the text. Put a new command at the end, or renumber the cases.
    DrawList base = SmallList(20);
    base.commands.push_back(Quad(0, 0, 108, 192, Color::White(), ramp.get()));
    for (int i = 0; i < 6; ++i)
        base.commands.push_back(Quad(8 + i * 14.5f, 20 + i * 23.0f, 30, 30, Color::White(), disc.get()));
    DrawCommand turned = Quad(40, 60, 40, 24, Color(1, 1, 1, 0.8f), ramp.get());
    turned.angle = 30;
    base.commands.push_back(turned);
    base.commands.push_back(Quad(20, 150, 60, 6, Color(0.2f, 0.9f, 0.3f, 0.5f)));  // a plain rectangle
    DrawCommand part = Quad(60, 120, 40, 40, Color::White(), disc.get());
    part.fill = FillMethod::Horizontal;
    part.fillAmount = 0.6f;
    base.commands.push_back(part);
    DrawCommand clipped = Quad(10, 90, 50, 50, Color::White(), disc.get());
    clipped.clipped = true;
    clipped.clipX = 20, clipped.clipY = 95, clipped.clipW = 25, clipped.clipH = 30;
    base.commands.push_back(clipped);
    base.commands.push_back(TextCmd("42", 10, 160, 80, 30));
    base.labels.push_back({2, 2, 40, 12, "fps", 10, Color::White()});

    struct Case {
        const char* what;
        void (*change)(DrawList&);
    };
    const Case cases[] = {
        {"nothing", [](DrawList&) {}},
        {"a disc moves by a pixel", [](DrawList& l) { l.commands[3].y += 1; }},
        {"a disc moves over the turned picture",
         [](DrawList& l) { l.commands[2].x = 50, l.commands[2].y = 64; }},
        {"the turned picture turns", [](DrawList& l) { l.commands[7].angle = 75; }},
        {"the plain rectangle grows", [](DrawList& l) { l.commands[8].w = 90; }},
        {"the part fill fills more", [](DrawList& l) { l.commands[9].fillAmount = 0.9f; }},
        {"the clipped disc moves under its clip", [](DrawList& l) { l.commands[10].x = 18; }},
        {"the clip moves", [](DrawList& l) { l.commands[10].clipX = 5; }},
        {"the text changes", [](DrawList& l) { l.commands[11].text = "1024"; }},
        {"a disc fades", [](DrawList& l) { l.commands[4].color.a = 0.3f; }},
        {"a disc goes", [](DrawList& l) { l.commands.erase(l.commands.begin() + 5); }},
        {"a disc comes on top",
         [](DrawList& l) {
             // Copies the first disc to the end of the list, so it is painted over all other
             // commands, and then moves the copy.
             l.commands.push_back(l.commands[1]), l.commands.back().x = 70, l.commands.back().y = 5;
         }},
        {"two far apart discs move", [](DrawList& l) { l.commands[1].x += 3, l.commands[6].y -= 4; }},
        {"the label changes", [](DrawList& l) { l.labels[0].text = "fps 60"; }},
        {"the background colour changes", [](DrawList& l) { l.background = Color::Hex(0x203040); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawList next = base;
        c.change(next);
        // Each case runs on two new renderers. The first draws the base frame and then the changed
        // one over it; the second draws only the changed one and gives the reference.
        SetUp();
        Render(base);
        const Pixels over = Render(next);
        SetUp();
        const Pixels fresh = Render(next);
        ASSERT_EQ(over.argb.size(), fresh.argb.size());
        // All differing pixels are counted, but only the first is located. Its index is split by
        // the width of 128, so pixel 300 would be reported as 44,2.
        int wrong = 0, firstX = -1, firstY = -1;
        for (size_t i = 0; i < fresh.argb.size(); ++i)
            if (over.argb[i] != fresh.argb[i] && wrong++ == 0)
                firstX = int(i % size_t(fresh.width)), firstY = int(i / size_t(fresh.width));
        EXPECT_EQ(wrong, 0) << "first at " << firstX << "," << firstY;
    }
}

namespace {

// A picture that counts how often it is made; the first making can be held at a gate so a test
// asks for it while it is still being made.
struct Counted {
    std::atomic<int> made{0};
    // The maker sets entered once it has begun, and the test sets open to let it finish. Neither
    // can be set twice, as a second set_value throws.
    std::promise<void> entered, open;
    std::shared_future<void> opened = open.get_future().share();
    bool gated = false;

    SpriteRef Sprite() {
        // The maker keeps a pointer to this object, so a Counted has to outlive every making of
        // its sprite; the tests declare it first.
        return MakeSprite("counted", {400, 300}, [this](int w, int h) {
            // The count goes up before any waiting, and only the first making stops at the gate,
            // so a needless second one would run through and show up in made.
            if (made++ == 0 && gated) {
                entered.set_value();
                opened.wait();
            }
            Pixels p;
            p.width = w;
            p.height = h;
            // At 40 x 30 the channels reach 39 * 6 = 234 and 29 * 8 = 232, so they fit in a byte
            // and every pixel has a colour of its own.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    p.argb.push_back(0xff000000u | uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8 | 0x40u);
            return p;
        });
    }
};

// The picture at 40 x 30 pixels: 400 x 300 canvas units at the small list's scale.
DrawList ListOf(const Sprite* sprite) {
    DrawList list = SmallList();
    list.commands.push_back(Quad(30, 50, 40, 30, Color::White(), sprite));
    return list;
}

// The reference for the tests below: this renderer has no texture and no earlier frame to lean on.
// It has to make the sprite's pixels itself when no raster is kept, which raises the count, so the
// tests check their counts before calling it.
Pixels AsANewRendererDrawsIt(const DrawList& list) {
    std::string error;
    auto other = SdlRenderer::CreateSoftware(&error);
    Pixels px;
    EXPECT_TRUE(other && other->RenderToPixels(list, &px, &error)) << error;
    return px;
}

TEST_F(SdlRendererTest, APictureDrawnWhileItIsBeingMadeAheadWaitsForItAndComesOutTheSame) {
    Counted counted;
    counted.gated = true;
    SpriteRef sprite = counted.Sprite();
    // Sizes here are canvas units: 400 x 300 at scale 0.1 is the 40 x 30 that ListOf draws.
    // Another scale would prepare a raster the frame has no use for.
    renderer->Prepare({{sprite, {400, 300}}}, 0.1f);
    counted.entered.get_future().wait();  // the pool holds the picture, half made
    // Drawn on another thread because it may block until the picture is ready; on this one it
    // could wait for a gate that is opened only on the next line.
    auto drawing = std::async(std::launch::async, [&] { return Render(ListOf(sprite.get())); });
    counted.open.set_value();
    const Pixels drawn = drawing.get();
    renderer->WaitPrepared();
    EXPECT_EQ(counted.made, 1) << "the frame made the picture again instead of waiting for it";

    EXPECT_EQ(drawn.argb, AsANewRendererDrawsIt(ListOf(sprite.get())).argb);
}

TEST_F(SdlRendererTest, ARasterLetGoOnceUploadedIsMadeAgainOnlyForARendererWithoutItsTexture) {
    Counted counted;
    SpriteRef sprite = counted.Sprite();
    const Pixels first = Render(ListOf(sprite.get()));
    EXPECT_FALSE(sprite->HasRaster(40, 30)) << "kept as a raster beside its texture";
    // Textures belong to one renderer. The fixture's still has its own, so the count stays at 1,
    // while each new renderer finds neither texture nor raster and makes the picture once more.
    struct Step {
        const char* what;
        bool newRenderer;
        int madeAfter;
    } steps[] = {
        {"the same renderer again", false, 1},
        {"a second renderer", true, 2},
        {"a third renderer", true, 3},
    };
    for (const Step& s : steps) {
        std::string error;
        std::unique_ptr<SdlRenderer> fresh;
        if (s.newRenderer) {
            fresh = SdlRenderer::CreateSoftware(&error);
            ASSERT_TRUE(fresh) << error;
        }
        Pixels px;
        ASSERT_TRUE((fresh ? *fresh : *renderer).RenderToPixels(ListOf(sprite.get()), &px, &error)) << error;
        EXPECT_EQ(counted.made, s.madeAfter) << s.what;
        EXPECT_EQ(px.argb, first.argb) << s.what;
        EXPECT_FALSE(sprite->HasRaster(40, 30)) << s.what;
    }
}

TEST_F(SdlRendererTest, PreparingMakesOnlyWhatHasNoTextureAndTheNextFrameUploadsIt) {
    Counted drawnBefore, ahead;
    SpriteRef shown = drawnBefore.Sprite(), coming = ahead.Sprite();
    Render(ListOf(shown.get()));
    // Four requests should lead to one making: the first picture already has its texture, the
    // second is asked for twice, and the entry without a sprite is passed over.
    renderer->Prepare(
        {{shown, {400, 300}}, {coming, {400, 300}}, {coming, {400, 300}}, {nullptr, {400, 300}}}, 0.1f);
    renderer->WaitPrepared();
    EXPECT_EQ(drawnBefore.made, 1) << "made again though its texture is there";
    EXPECT_EQ(ahead.made, 1);
    EXPECT_TRUE(coming->HasRaster(40, 30));
    // A frame that does not draw it yet uploads it: the one that does only draws.
    const std::size_t textures = renderer->cachedSpriteTextures();
    // An empty frame is enough to take over the prepared picture: the texture count grows by one
    // and the raster is let go.
    Render(SmallList());
    EXPECT_EQ(renderer->cachedSpriteTextures(), textures + 1);
    EXPECT_FALSE(coming->HasRaster(40, 30));
    const Pixels drawn = Render(ListOf(coming.get()));
    EXPECT_EQ(ahead.made, 1) << "the frame did not use the picture made ahead";
    renderer->Prepare({{coming, {400, 300}}}, 0.1f);
    renderer->WaitPrepared();
    EXPECT_EQ(ahead.made, 1) << "made again after its upload";
    EXPECT_EQ(drawn.argb, AsANewRendererDrawsIt(ListOf(coming.get())).argb);
}

TEST_F(SdlRendererTest, APicturesTextureGoesWithThePictureAndAPictureStillHeldKeepsIt) {
    Counted kept, dropped;
    SpriteRef stays = kept.Sprite(), goes = dropped.Sprite();
    DrawList both = ListOf(stays.get());
    both.commands.push_back(Quad(10, 100, 40, 30, Color::White(), goes.get()));
    Render(both);
    EXPECT_EQ(renderer->cachedSpriteTextures(), 2u);
    // The list called both still holds a bare pointer to this sprite and must not be drawn again,
    // so the next frame is built anew. That frame drops the texture, and the count falls from 2 to
    // 1.
    goes.reset();  // the screen that showed it is gone
    const Pixels px = Render(ListOf(stays.get()));
    EXPECT_EQ(renderer->cachedSpriteTextures(), 1u);
    EXPECT_EQ(kept.made, 1) << "the picture still held lost its texture";
    EXPECT_EQ(px.argb, AsANewRendererDrawsIt(ListOf(stays.get())).argb);
}

}  // namespace
