// The loader's wait makes the play screen's costly pictures and its ball numbers: when the first
// play frame is built, each of them is ready at the very size that frame draws it, for every style.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "layout/art.h"
#include "layout/layout.h"
#include "layout/styles_layout.h"
#include "layout/styletable.h"
#include "platform/sdl/sdl_renderer.h"
#include "support/fixture.h"

namespace {

class LoaderPictures : public GameFixture {
  protected:
    // A first launch in `style` (past the walkthrough) showing the loader, with everything its wait
    // makes ready; then the renderer is detached, so what later frames make is their own doing.
    void ShowLoader(const std::string& style) {
        Make();
        MarkTutorialDone();
        rt().store().SetString("style", style);
        std::string error;
        renderer_ = SdlRenderer::CreateSoftware(&error);
        ASSERT_TRUE(renderer_) << error;
        rt().SetRenderer(renderer_.get());
        session().Start();
        session().Frame();  // the loader shows
        ASSERT_EQ(rt().screens.current(), "Loading");
        renderer_->WaitPrepared();
        rt().SetRenderer(nullptr);
    }
    void OpenPlay() {
        for (int i = 0; i < 60 && rt().screens.current() != "GamePlay"; ++i)
            session().Frame();
        ASSERT_EQ(rt().screens.current(), "GamePlay");
    }
    // The commands of the play frames while the bar and the deal button slide onto the canvas
    // (built, not drawn: drawing would upload and let the rasters go).
    std::vector<DrawCommand> SlideInFrames() {
        std::vector<DrawCommand> all;
        for (int i = 0; i < 37; ++i) {
            for (DrawCommand& c : rt().BuildFrame().commands)
                all.push_back(std::move(c));
            session().Frame();
        }
        return all;
    }
    std::unique_ptr<SdlRenderer> renderer_;
};

TEST_F(LoaderPictures, EveryPictureOfTheFirstPlayFrameIsReadyAtItsDrawnSize) {
    for (const Art::StyleRow& row : Art::kStyles) {
        SCOPED_TRACE(row.key);
        ShowLoader(row.key);
        // Every ball of the style, whichever the board shows.
        const int ballPx = int(std::lround(StylesLayout::kBallDrawSize * rt().view().scale));
        for (bool bottom : {false, true})
            for (const Stylecontroll::BallStyle& ball : StylesLayout::BallTable(row.style, bottom))
                EXPECT_TRUE(ball.BallSprite->HasRaster(ballPx, ballPx)) << ball.BallSprite->name();
        OpenPlay();
        std::set<std::string> ready;
        for (const DrawCommand& c : SlideInFrames()) {
            if (c.kind != DrawCommand::Kind::Sprite || !c.sprite || c.w <= 0 || c.h <= 0) continue;
            const int w = int(std::lround(c.w)), h = int(std::lround(c.h));
            EXPECT_TRUE(c.sprite->HasRaster(w, h)) << c.sprite->name() << " at " << w << "x" << h;
            ready.insert(c.sprite->name());
        }
        // The background, the frame, the columns, the bars and buttons with their icons.
        for (const char* name : {"topbar", "deal_button", "diamond", "rounded", "disc", "cup", "emoji_1f4f8"})
            EXPECT_TRUE(ready.count(name)) << name;
    }
}

// The bar's values, the diamond balance and the buttons' labels are composed by the loader's wait
// with the values the store holds, so the first play frame composes no text at all, nor do the
// next ones as the bar and the deal button slide onto the canvas.
TEST_F(LoaderPictures, EveryTextOfTheFirstPlayFrameIsComposedAhead) {
    SdlRenderer::ForgetComposedTexts();
    Make();
    MarkTutorialDone();
    for (auto [key, value] :
         {std::pair{"score", 1250}, {"hightestscore", 98765}, {"level", 7}, {"bestlevel", 12}})
        rt().store().SetInt(key, value);
    rt().store().SetFloat("diamon", 345);
    std::string error;
    renderer_ = SdlRenderer::CreateSoftware(&error);
    ASSERT_TRUE(renderer_) << error;
    rt().SetRenderer(renderer_.get());
    session().Start();
    session().Frame();
    renderer_->WaitPrepared();
    rt().SetRenderer(nullptr);
    OpenPlay();
    for (const DrawCommand& c : rt().BuildFrame().commands) {
        if (c.kind != DrawCommand::Kind::Text) continue;
        EXPECT_TRUE(SdlRenderer::TextComposed(c)) << c.text;
    }
    const std::set<std::string> hud{"SCORE", "BEST LEVEL", "98765", "7", "12", "345", "DEAL", "II"};
    std::set<std::string> texts;
    for (const DrawCommand& c : SlideInFrames()) {
        if (c.kind != DrawCommand::Kind::Text || !hud.count(c.text)) continue;
        EXPECT_TRUE(SdlRenderer::TextComposed(c)) << c.text;
        texts.insert(c.text);
    }
    EXPECT_EQ(texts, hud);
}

// Every number a ball of the style can show at rest, in its colours and in the bottom row's, is
// composed by the loader's wait: the first play frame composes none of them itself.
TEST_F(LoaderPictures, EveryBallNumberIsComposedBeforeThePlayScreenDrawsIt) {
    for (const Art::StyleRow& row : Art::kStyles) {
        SCOPED_TRACE(row.key);
        SdlRenderer::ForgetComposedTexts();
        ShowLoader(row.key);
        OpenPlay();
        Wait(3.5);
        ClearBoard();
        // A full board of 1 to 20 and 50 to 64, the highest a game reaches: the lowest row shows
        // the bottom row's look where a style has one.
        for (int i = 1; i <= 35; ++i)
            ASSERT_TRUE(PlaceBall((i - 1) % 5, i <= 20 ? i : i + 29));
        Wait(4);
        const float numberPx = StylesLayout::kBallNumberSize * rt().view().scale;
        std::set<std::string> numbers;
        for (const DrawCommand& c : rt().BuildFrame().commands) {
            if (c.kind != DrawCommand::Kind::Text || std::abs(c.fontPx - numberPx) > 0.5f) continue;
            EXPECT_TRUE(SdlRenderer::TextComposed(c)) << "the number " << c.text;
            numbers.insert(c.text);
        }
        EXPECT_EQ(numbers.size(), 35u);
    }
}

// The window composes the loader's titles while it opens, at the scale of the size asked for: the
// loader's first frame in a window of that size then composes no text itself.
TEST_F(LoaderPictures, TheLoadersTitlesComposedAheadAreTheOnesItsFirstFrameDraws) {
    for (auto [w, h] : {std::pair{540, 960}, std::pair{720, 1280}, std::pair{600, 1300}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        SdlRenderer::ForgetComposedTexts();
        SdlRenderer::ComposeTexts(Layout::LoaderTexts(), Layout::LoaderScale(w, h));
        session_.reset();
        SessionOptions o;
        o.services = &services_;
        o.dataDir = dir_.path();
        o.screenW = w;
        o.screenH = h;
        session_ = std::make_unique<Session>(std::move(o));
        session().Start();
        session().Frame();
        ASSERT_EQ(rt().screens.current(), "Loading");
        int texts = 0;
        for (const DrawCommand& c : rt().BuildFrame().commands) {
            if (c.kind != DrawCommand::Kind::Text) continue;
            EXPECT_TRUE(SdlRenderer::TextComposed(c)) << c.text;
            ++texts;
        }
        EXPECT_EQ(texts, 2);
    }
}

}  // namespace
