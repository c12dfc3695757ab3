// A window of another shape than the canvas shows bars beside it (above and below on a tall phone,
// left and right on a desktop). What slides off the canvas, as the deal button does at game over
// and when the pause menu opens, must neither show in a bar nor take a tap there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/render.h"
#include "support/fixture.h"

namespace {
struct EdgeCase {
    const char* moment;  // "game over" or "pause menu"
    int w, h;
    float banner;  // canvas units kept under the canvas for the banner
};

class CanvasEdge : public GameFixture, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(CanvasEdge, NothingShowsOrTakesATapOutsideTheCanvas) {
    const EdgeCase& c = GetParam();
    MarkTutorialDone();
    StartGame(3.5);
    rt().screenW = c.w;
    rt().screenH = c.h;
    rt().reservedBelow = c.banner;
    if (std::string(c.moment) == "game over")
        G().GameOverFull();
    else
        Tap("settings");
    Wait(1.5);
    const CanvasView view = rt().view();
    const Vec2 tl = view.ToPixels({-540, 960}), br = view.ToPixels({540, -960});

    const DrawList list = BuildDrawList(rt().scene, view);
    for (const DrawCommand& d : list.commands) {
        float x0 = d.x, y0 = d.y, x1 = d.x + d.w, y1 = d.y + d.h;
        if (d.clipped) {
            x0 = std::max(x0, d.clipX), y0 = std::max(y0, d.clipY);
            x1 = std::min(x1, d.clipX + d.clipW), y1 = std::min(y1, d.clipY + d.clipH);
        }
        if (x1 <= x0 || y1 <= y0) continue;
        EXPECT_TRUE(x0 >= tl.x - 0.5f && x1 <= br.x + 0.5f && y0 >= tl.y - 0.5f && y1 <= br.y + 0.5f)
            << "drawn outside the canvas: " << (d.sprite ? "a picture" : d.text) << " at " << x0 << "," << y0
            << " " << x1 - x0 << "x" << y1 - y0;
    }

    // The deal button has slid down under the canvas (and the banner's strip) but is still inside
    // the window: a press where it would show.
    Object* deal = rt().scene.Find("deal");
    ASSERT_NE(deal, nullptr);
    const Rect r = deal->WorldRect();
    const float top = view.ToPixels({0, r.center.y + r.size.y * 0.5f}).y;
    const float below = view.ToPixels({0, -960 - c.banner}).y;
    ASSERT_GT(top, br.y) << "the deal button has left the canvas";
    ASSERT_LT(std::max(top, below), static_cast<float>(c.h)) << "and would show in the window";
    const Vec2 at{view.ToPixels(r.center).x, (std::max(top, below) + static_cast<float>(c.h)) * 0.5f};
    const auto before = Columns();
    rt().Queue({InputEvent::Type::PointerDown, at});
    rt().Queue({InputEvent::Type::PointerUp, at});
    Wait(1.5);
    EXPECT_EQ(Columns(), before) << "a press on the bar under the canvas deals nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, CanvasEdge,
    ::testing::Values(EdgeCase{"game over", 480, 1040, 150}, EdgeCase{"game over", 360, 800, 0},
                      EdgeCase{"game over", 1080, 2400, 150}, EdgeCase{"pause menu", 480, 1040, 150},
                      EdgeCase{"pause menu", 360, 800, 150}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) {
        const EdgeCase& c = info.param;
        std::string name = std::string(c.moment) == "game over" ? "GameOver" : "PauseMenu";
        name += std::to_string(c.w) + "x" + std::to_string(c.h);
        return c.banner > 0 ? name + "WithBanner" : name;
    });
}  // namespace
