// The continue offer taken through the local test advertisements: game time stands still under the
// video, so a watched video always pays, and a ball held at that moment stays the player's.
#include <gtest/gtest.h>

#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "layout/ads_layout.h"
#include "screens/continuepanel.h"
#include "support/fixture.h"

namespace {

class ContinueByVideo : public BoardFixture {
  protected:
    void SetUp() override {
        services_.localAds = true;
        BoardFixture::SetUp();
        Layout::BuildAdvertising();
        Wait(0.1);
    }
    // Six distinct balls in column 0 and a seventh dropped from column 1 fill it: the countdown starts.
    void FillColumn() {
        Stack(0, {20, 19, 18, 17, 16, 15});
        Stack(1, {3});
        Move(1, 0, 1.0);
        ASSERT_EQ(Columns()[0].size(), 7u);
    }
    // Lets frames pass until the countdown has run out into the continue offer.
    void RunOutIntoTheOffer() {
        for (int i = 0; i < 11 * 60 && !Shown(G()._ContinuePanel.get()); ++i)
            Wait(1.0 / 60);
        ASSERT_TRUE(Shown(G()._ContinuePanel.get()));
    }
    // Presses "watch" and lets the video play to its end on the wall clock of frames, then closes it.
    void WatchTheVideo() {
        Tap("watch");
        ASSERT_NE(rt().scene.Find("ad-overlay"), nullptr) << "the rewarded video is on screen";
        Wait(5.5);
        Tap("ad-close");
    }
};
}  // namespace

// Seconds of the 15-second offer already gone when "watch" is pressed: 14, 2 and 0.5 seconds left.
class OfferLeft : public ContinueByVideo, public ::testing::WithParamInterface<double> {};

TEST_P(OfferLeft, AWatchedVideoPaysWhateverTheOfferShowedWhenItOpened) {
    FillColumn();
    RunOutIntoTheOffer();
    Wait(GetParam());
    ASSERT_TRUE(Shown(G()._ContinuePanel.get()));
    Ref<Gamecontroll> game(&G());
    const int loads = rt().screens.loadCount();
    const std::string clock = ContinuePanel::instance->Clocktext->text;
    Tap("watch");
    Wait(3.0);
    EXPECT_EQ(ContinuePanel::instance->Clocktext->text, clock) << "the offer's clock stands under the video";
    Wait(2.5);
    Tap("ad-close");
    Wait(0.5);
    EXPECT_EQ(rt().screens.loadCount(), loads) << "no new game started under the video";
    ASSERT_TRUE(game);
    EXPECT_FALSE(Shown(G()._ContinuePanel.get()));
    EXPECT_EQ(Columns()[0], (std::vector<int>{20, 19, 18})) << "the continue cleared above the third row";
    EXPECT_EQ(rt().store().GetString("firstlost"), "true");
}
INSTANTIATE_TEST_SUITE_P(ContinueByVideo, OfferLeft, ::testing::Values(1.0, 13.0, 14.5));

TEST_F(ContinueByVideo, ABallHeldWhenTheContinueIsTakenGoesBackAndPlayGoesOn) {
    Stack(2, {5, 4});
    FillColumn();
    Wait(8.0);
    Tap("column-2");  // lift the 4 during the countdown; the offer opens over the held ball
    RunOutIntoTheOffer();
    ASSERT_TRUE(G().BallChoise);
    Ref<Object> held = G().BallChoise;
    WatchTheVideo();
    Wait(1.0);
    ASSERT_TRUE(held) << "the ball is still the player's";
    EXPECT_TRUE(held->activeInHierarchy());
    EXPECT_FALSE(G().BallChoise);
    EXPECT_EQ(Columns()[2], (std::vector<int>{5, 4})) << "back on top of its own column";
    EXPECT_TRUE(held->GetComponent<Body>()->simulated());
    EXPECT_LT(held->position().y, G().ColumAt(2).spaw.y - 200) << "it fell back in, it does not hang";
    EXPECT_FALSE(G().moveBall) << "the deal is not blocked until another move";

    // Play goes on: a deal comes, every dealt ball is a live, falling ball, and the 4 can be moved.
    Tap("deal");
    Wait(3.0);
    for (size_t c = 0; c < G().Colum.size(); ++c)
        for (auto& b : G().ColumAt(static_cast<int>(c)).Balllist) {
            ASSERT_TRUE(b && b->activeInHierarchy());
            EXPECT_TRUE(b->GetComponent<Body>()->simulated()) << "column " << c;
            EXPECT_LT(b->position().y, G().ColumAt(static_cast<int>(c)).spaw.y - 100) << "column " << c;
        }
    EXPECT_GT(PoolBall::poolball->BallActive.size(), 8u);
}
