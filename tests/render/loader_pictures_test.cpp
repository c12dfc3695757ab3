// The loader's wait makes the play screen's costly pictures: when the first play frame is built,
// each of them is ready at the very size that frame draws it, for every style.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "layout/art.h"
#include "layout/layout.h"
#include "layout/styles_layout.h"
#include "layout/styletable.h"
#include "platform/sdl/sdl_renderer.h"
#include "support/fixture.h"

namespace {

class LoaderPictures : public GameFixture {};

// Built anew with the screen, small and drawn in code (or one small icon): left to the frame.
bool MadeWithTheScreen(const std::string& name) {
    static const std::set<std::string> plain = {"rounded", "disc", "gradient", "solid", "cup"};
    return plain.count(name) != 0 || name.rfind("emoji_", 0) == 0;
}

TEST_F(LoaderPictures, EveryCostlyPictureOfTheFirstPlayFrameIsReadyAtItsDrawnSize) {
    for (const Art::StyleRow& row : Art::kStyles) {
        SCOPED_TRACE(row.key);
        Make();
        rt().store().SetString("style", row.key);
        std::string error;
        auto renderer = SdlRenderer::CreateSoftware(&error);
        ASSERT_TRUE(renderer) << error;
        rt().SetRenderer(renderer.get());
        session().Start();
        session().Frame();  // the loader shows
        ASSERT_EQ(rt().screens.current(), "Loading");
        renderer->WaitPrepared();
        // Every ball of the style, whichever the board shows.
        const int ballPx = int(std::lround(StylesLayout::kBallDrawSize * rt().view().scale));
        for (bool bottom : {false, true})
            for (const Stylecontroll::BallStyle& ball : StylesLayout::BallTable(row.style, bottom))
                EXPECT_TRUE(ball.BallSprite->HasRaster(ballPx, ballPx)) << ball.BallSprite->name();
        // The play frame is built but not drawn: drawing would upload and let the rasters go.
        rt().SetRenderer(nullptr);
        for (int i = 0; i < 60 && rt().screens.current() != "GamePlay"; ++i)
            session().Frame();
        ASSERT_EQ(rt().screens.current(), "GamePlay");
        int ready = 0;
        for (const DrawCommand& c : rt().BuildFrame().commands) {
            if (c.kind != DrawCommand::Kind::Sprite || !c.sprite || c.w <= 0 || c.h <= 0) continue;
            if (MadeWithTheScreen(c.sprite->name())) continue;
            const int w = int(std::lround(c.w)), h = int(std::lround(c.h));
            EXPECT_TRUE(c.sprite->HasRaster(w, h)) << c.sprite->name() << " at " << w << "x" << h;
            ++ready;
        }
        // The background, the frame, five columns, the top bar, the deal button and more.
        EXPECT_GE(ready, 9);
    }
}

}  // namespace
