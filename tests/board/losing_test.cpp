/*
 * Plays out how a game is lost: a column filled to seven balls starts a ten-second countdown,
 * whose end brings the continue offer the first time and game over after that. A shared helper
 * fills column 0 by a real drop; the tests then let game time pass and read the clock, the panels
 * and the store. The stored firstlost value chooses between offer and game over. Time moves on
 * through Wait, so the order of waits, taps and checks is itself under test. Further cases restore
 * saved boards and take the continue through a scripted video.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "platform/ads.h"
#include "platform/files.h"
#include "screens/continuepanel.h"
#include "screens/gameoverpanel.h"
#include "screens/lostclock.h"
#include "support/fixture.h"

namespace {
// Looks the clock up at the moment of the call, because a new game loads the play screen again and
// a reference kept from before could be stale. The play screen has to be up when it is called.
LostClock& TheClock() {
    return *LostClock::instance;
}

// Shared start of the losing tests: it builds on the board fixture and adds one way to bring on
// the countdown.
class Losing : public BoardFixture {
  protected:
    // Six distinct balls in column 0, then a seventh dropped from column 1 fills it.
    void FillColumnByADrop() {
        // Neighbouring balls differ, and the 3 does not match the 15 on top, so nothing merges and
        // the column really reaches seven.
        Stack(0, {20, 19, 18, 17, 16, 15});
        Stack(1, {3});
        Move(1, 0, 1.0);
        // A failed ASSERT leaves this helper alone, not the test that called it; the test runs on
        // with the failure recorded.
        ASSERT_EQ(Columns()[0].size(), 7u);
    }
};
}  // namespace

// The 3 moves from column 0 to the empty column 2 and leaves six balls. Cancelling has to put
// TimePause back to 10 and end the tween as well, or a later countdown could begin with seconds
// already spent.
TEST_F(Losing, AFullColumnStartsTheCountdownAndFreeingItCancelsIt) {
    FillColumnByADrop();
    EXPECT_TRUE(G().lost);
    EXPECT_TRUE(Shown(TheClock().Clockojb));
    EXPECT_TRUE(Shown(TheClock().SOS));
    Wait(2.0);
    EXPECT_LT(TheClock().TimePause, 10);
    // Lifting the top ball away frees the column.
    Move(0, 2, 1.0);
    EXPECT_FALSE(G().lost);
    EXPECT_FALSE(Shown(&TheClock().gameObject()));
    EXPECT_EQ(TheClock().TimePause, 10);
    EXPECT_FALSE(TheClock().RunClockTween.IsActive());
}

TEST_F(Losing, TheCountdownShowsTenThenStepsDownOncePerSecond) {
    FillColumnByADrop();  // the column filled about 0.7 s ago: the clock appeared 0.2 s ago
    EXPECT_EQ(TheClock().TimeText->text, "10");
    Wait(1.0);
    EXPECT_EQ(TheClock().TimeText->text, "9");
    // About 1.2 s of the ten have passed by now, so a slider that drains evenly would stand near
    // 0.88, inside the two bounds.
    EXPECT_LT(TheClock().Clock->value(), 1.0f);
    EXPECT_GT(TheClock().Clock->value(), 0.7f);
}

TEST_F(Losing, FirstRunOutOffersTheContinueAndTheNextEndsTheGame) {
    FillColumnByADrop();
    // The helper has already used up the start of the countdown, so ten more seconds reach past
    // its end.
    Wait(10.0);
    EXPECT_TRUE(Shown(G()._ContinuePanel.get()));
    EXPECT_EQ(rt().store().GetString("firstlost"), "true");
    EXPECT_FALSE(Shown(&TheClock().gameObject()));
    EXPECT_EQ(ContinuePanel::instance->ScoreText->text, "Score : " + std::to_string(G().Score));
    EXPECT_EQ(Sounds().back(), "Demnguoc");
}

namespace {
// What lands on the board after the countdown ran out and the continue offer came up.
struct LateCase {
    const char* name;
    int pair;                  // two balls of this number merge under the offer
    bool closeCongratulation;  // the merge makes a new highest; its panel is closed over the offer
};
// GoogleTest finds this overload through the namespace of LateCase and uses it to print the
// parameter in messages; it has to stay in the same namespace as the struct.
void PrintTo(const LateCase& c, std::ostream* os) {
    *os << c.name;
}
class LateMerge : public Losing, public ::testing::WithParamInterface<LateCase> {};
}  // namespace

// Column 0 is still full while the offer stands, so a ball landing then could start a second
// countdown, and with the offer already used that one would end the game. Both cases check that
// the landing leaves the offer alone.
TEST_P(LateMerge, LeavesTheOfferItsWholeTime) {
    const LateCase& c = GetParam();
    Stack(2, {c.pair});
    Stack(3, {c.pair});
    Stack(0, {20, 19, 18, 17, 16, 15});
    Stack(1, {3});
    Tap("column-1");
    Wait(0.3);
    Tap("column-0");
    // The value -1 means not filled yet. Stepping a frame at a time finds the fill to within 1/60
    // s, which the lift below needs to fall just before the run-out; the search gives up after 60
    // frames, one second.
    double filled = -1;
    for (int i = 0; i < 60 && filled < 0; ++i) {
        Wait(1.0 / 60);
        if (G().lost) filled = Time::time();
    }
    ASSERT_GT(filled, 0) << "the drop filled column 0";
    // A ball lifted half a second before the run-out lands on its twin after the offer is up.
    Wait(9.5 - (Time::time() - filled));
    Tap("column-3");
    Wait(0.25);
    Tap("column-2");
    Wait(1.0);
    ASSERT_TRUE(Shown(G()._ContinuePanel.get()));
    ASSERT_EQ(Columns()[2], (std::vector<int>{c.pair + 1})) << "the merge landed under the offer";
    // Two 5s make 6, which is below the first congratulation at 7, so no panel opens. Two 6s make
    // 7, and the panel that opens has to be closed before the offer can be checked.
    if (c.closeCongratulation) {
        ASSERT_TRUE(Shown(G()._CongratulationPanel.get()));
        Tap("congrat-nothanks");
        Wait(1.0);
        EXPECT_FALSE(Shown(G()._CongratulationPanel.get()));
    }
    EXPECT_FALSE(Shown(&TheClock().gameObject())) << "no countdown under the offer";
    EXPECT_FALSE(Shown(G()._GameOverPanel.get()));
    // 13 s after the run-out: the 15-second offer still stands, and the game is not over.
    Wait(c.closeCongratulation ? 11.0 : 12.0);
    // Both cases reach this point 13 s after the tap on column 2: 1 + 12 without the panel, 1 + 1
    // + 11 with it.
    EXPECT_TRUE(Shown(G()._ContinuePanel.get()));
    EXPECT_FALSE(Shown(G()._GameOverPanel.get()));
}

// GoogleTest accepts letters and digits in these generated names and needs them to differ, hence
// case names without spaces.
INSTANTIATE_TEST_SUITE_P(Losing, LateMerge,
                         ::testing::Values(LateCase{"AMerge", 5, false},
                                           LateCase{"ANewHighestWhoseCongratulationIsClosed", 6, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Losing, ARunOutAfterTheOfferIsGameOverAndReturnsEveryBall) {
    // Marks the offer as already used, so the run-out goes straight to game over. With the best
    // score at 0, the 40 has to be written as the new best.
    rt().store().SetString("firstlost", "true");
    rt().store().SetInt("hightestscore", 0);
    G().Score = 40;
    FillColumnByADrop();
    Wait(10.0);
    EXPECT_FALSE(Shown(G()._ContinuePanel.get()));
    EXPECT_TRUE(Shown(G()._GameOverPanel.get()));
    EXPECT_TRUE(GameoverPanel::instance->_lost);
    EXPECT_TRUE(PoolBall::poolball->BallActive.empty());
    EXPECT_EQ(rt().store().GetInt("hightestscore"), 40);
    Tap("gameover-collect");
    Wait(1.5);  // the next game starts a second after the collect
    // These are the values the next game begins from; with firstlost back at false it has its own
    // continue offer again.
    EXPECT_EQ(rt().store().GetString("Playagain"), "false");
    EXPECT_EQ(rt().store().GetString("firstlost"), "false");
    EXPECT_EQ(rt().store().GetInt("score"), 0);
    EXPECT_EQ(rt().store().GetInt("level"), 0);
    EXPECT_EQ(G().Score, 0) << "a new play screen";
    EXPECT_FALSE(Shown(G()._GameOverPanel.get()));
    Wait(3.5);
    int balls = 0;
    for (auto& c : Columns())
        balls += static_cast<int>(c.size());
    EXPECT_GT(balls, 0) << "a fresh game is dealt";
}

TEST_F(Losing, TheContinueOfferRunsOutIntoANewGame) {
    FillColumnByADrop();
    auto& offer = *ContinuePanel::instance;
    // A Ref turns false once its object is destroyed, which is how the reload is seen at the end.
    // The plain reference offer must not be read after the restart, so the checks from there on
    // use the store, old and instance.
    Ref<ContinuePanel> old(&offer);
    // Steps frame by frame until `done`, returning the game time it took (or -1).
    auto until = [&](const std::function<bool()>& done, double limit) {
        // The limit counts from the call, but the result is the clock reading at which done first
        // held, so the checks subtract opened from it. A condition that already holds returns
        // before a frame passes.
        double start = Time::time();
        while (Time::time() - start < limit) {
            if (done()) return Time::time();
            Wait(1.0 / 60);
        }
        return -1.0;
    };
    double opened = until([&] { return Shown(G()._ContinuePanel.get()); }, 12);
    ASSERT_GT(opened, 0);
    // Starting at 14 and losing one a second, the text shows 10 after 4 s, 9 after 5 s and 0 after
    // 14 s. The 0 then stands for one more second before the new game. A frame is about 0.017 s,
    // well within the 0.05 tolerance.
    EXPECT_EQ(offer.Clocktext->text, "14") << "the layout's 15 is never seen";
    double ten = until([&] { return offer.Clocktext->text == "10"; }, 6);
    EXPECT_NEAR(ten - opened, 4.0, 0.05);
    EXPECT_FALSE(Shown(offer.RestartBTN));
    double nine = until([&] { return offer.Clocktext->text == "9"; }, 2);
    EXPECT_NEAR(nine - opened, 5.0, 0.05);
    EXPECT_TRUE(Shown(offer.RestartBTN)) << "shown together with 9";
    double zero = until([&] { return offer.Clocktext->text == "0"; }, 10);
    EXPECT_NEAR(zero - opened, 14.0, 0.05);
    double restarted = until([&] { return rt().store().GetString("firstlost") == "false"; }, 2);
    EXPECT_NEAR(restarted - opened, 15.0, 0.05) << "the offer ran out: a new game";
    Wait(0.5);
    EXPECT_FALSE(old) << "the play screen was loaded again";
    EXPECT_TRUE(ContinuePanel::instance);
}

TEST_F(Losing, PauseHidesTheCountdownAndResumeGoesOnFromTheSecondsLeft) {
    FillColumnByADrop();
    Wait(3.0);
    int left = TheClock().TimePause;
    // The argument tells whether play goes on: false pauses and true resumes.
    G().Pause(false);
    EXPECT_TRUE(G()._islostpause);
    EXPECT_FALSE(Shown(&TheClock().gameObject()));
    float sliderAtPause = TheClock().Clock->value();
    Wait(20.0);
    EXPECT_FALSE(Shown(G()._ContinuePanel.get())) << "a paused countdown never runs out";
    EXPECT_FLOAT_EQ(TheClock().Clock->value(), sliderAtPause);
    G().Pause(true);
    EXPECT_FALSE(G()._islostpause);
    EXPECT_EQ(TheClock().TimeText->text, std::to_string(left));
    // The two waits close in on the run-out from both sides: with 7 seconds left, no offer after
    // 6.9 s and the offer by 7.1 s.
    Wait(left - 0.1);
    EXPECT_FALSE(Shown(G()._ContinuePanel.get()));
    Wait(0.2);
    EXPECT_TRUE(Shown(G()._ContinuePanel.get()));
}

TEST_F(Losing, ANewHighestNumberDuringTheCountdownHidesItAndContinueResumesIt) {
    FillColumnByADrop();
    Wait(2.0);
    G().AddBall(8);  // as a merge making a new highest number would
    EXPECT_TRUE(Shown(G()._CongratulationPanel.get()));
    EXPECT_TRUE(G().lost);
    EXPECT_FALSE(Shown(&TheClock().gameObject()));
    // Twelve seconds would outlast the whole countdown, so the missing offer shows that it is
    // stopped and not merely hidden.
    Wait(12.0);
    EXPECT_FALSE(Shown(G()._ContinuePanel.get()));
    int left = TheClock().TimePause;
    G().Continue();
    EXPECT_FALSE(Shown(G()._CongratulationPanel.get()));
    EXPECT_TRUE(Shown(&TheClock().gameObject()));
    Wait(left + 0.1);
    EXPECT_TRUE(Shown(G()._ContinuePanel.get()));
}

TEST_F(Losing, ClosingTheCongratulationBringsTheCountdownBackWithTheSecondsLeft) {
    FillColumnByADrop();
    Wait(2.0);
    G().MaxBallID = 7;  // 8 after 7 brings no gift: the panel's way out is its continue
    G().AddBall(8);
    ASSERT_TRUE(Shown(G()._CongratulationPanel.get()));
    ASSERT_FALSE(Shown(&TheClock().gameObject()));
    // Read after the panel has opened, when the countdown already stands. The three seconds that
    // follow must not lower it, which the text checked after closing confirms.
    int left = TheClock().TimePause;
    Wait(3.0);
    Tap("congrat-continue");
    Wait(0.1);
    EXPECT_FALSE(Shown(G()._CongratulationPanel.get()));
    EXPECT_TRUE(Shown(TheClock().Clockojb)) << "the column is still full: the countdown is back";
    EXPECT_EQ(TheClock().TimeText->text, std::to_string(left));
    Wait(left + 0.1);
    EXPECT_TRUE(Shown(G()._ContinuePanel.get()));
}

TEST_F(Losing, TheAlarmStartsOnceEachTimeTheCountdownAppears) {
    auto alarms = [this] {
        auto s = Sounds();
        return std::count(s.begin(), s.end(), "Sos");
    };
    // Sounds() gives what was played since the last call, so this bare call drops the sounds of
    // the set-up, and each later count covers its own stretch of the test.
    Sounds();
    FillColumnByADrop();
    Wait(0.5);
    EXPECT_EQ(alarms(), 1) << "a fresh countdown";
    Wait(2.0);
    G().Pause(false);
    EXPECT_EQ(alarms(), 0);
    G().Pause(true);
    Wait(0.5);
    EXPECT_EQ(alarms(), 1) << "a countdown that goes on after a pause";
}

// ---- restore ----

TEST_F(GameFixture, ASavedBoardComesBackRowByRowWithItsNumbersAndRows) {
    Make();
    MarkTutorialDone();
    rt().store().SetString("Playagain", "true");
    // The board file and the Playagain value have to be in place before StartGame, which restores
    // from them.
    ASSERT_TRUE(Files::WriteAtomic(
        dir_.File("Datatumbloo.json"),
        R"({"balls":[{"IDBall":9,"IDColum":0,"IDrow":1},{"IDBall":2,"IDColum":1,"IDrow":1},{"IDBall":3,"IDColum":2,"IDrow":1},
            {"IDBall":4,"IDColum":3,"IDrow":1},{"IDBall":5,"IDColum":4,"IDrow":1},{"IDBall":6,"IDColum":0,"IDrow":2}]})"));
    StartGame();
    EXPECT_TRUE(G().DrawActive);
    EXPECT_EQ(G().MaxBallID, 9);
    // The pool is rebuilt from the highest number: with 9 it runs up to 6, three below, the same
    // distance at which a new ball 5 brings in 2.
    EXPECT_EQ(G().numberValue, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // The first ball is due at 1 + 0.3 = 1.3 s, so the checks at 1.28 s and 1.32 s enclose it.
    Wait(1.28);
    EXPECT_EQ(PoolBall::poolball->BallActive.size(), 0u)
        << "1 s, then the empty pass over row 0 and its 0.3 s";
    Wait(0.04);
    EXPECT_EQ(PoolBall::poolball->BallActive.size(), 1u);
    Wait(1.0);
    EXPECT_EQ(Columns(), (std::vector<std::vector<int>>{{9, 6}, {2}, {3}, {4}, {5}}));
    EXPECT_FALSE(G().DrawActive);
    Wait(2.0);  // the remaining empty row passes, then the level check
    EXPECT_EQ(rt().store().GetInt("level"), 9);
    // Rows count from 1 while list positions count from 0, so the second ball of the column
    // carries row 2.
    EXPECT_EQ(G().ColumAt(0).Balllist[1]->GetComponent<Ball>()->IDrow, 2);
}

TEST_F(GameFixture, DamagedOrUnplaceableRecordsNeverLeaveTheBoardLocked) {
    // placed counts the records whose column and row exist. In the last case column 1 exists and
    // column 7 does not, so one ball comes back, and the bad record must not keep DrawActive set.
    struct Case {
        const char* file;
        size_t placed;
    } cases[] = {
        {R"({"balls":[]})", 0},
        {"garbage", 0},
        {R"({"balls":[{"IDBall":3,"IDColum":9,"IDrow":1},{"IDBall":4,"IDColum":0,"IDrow":42}]})", 0},
        {R"({"balls":[{"IDBall":3,"IDColum":1,"IDrow":1},{"IDBall":4,"IDColum":7,"IDrow":1}]})", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Ends the previous case's session before the next is made, so each file is read by a
        // fresh start.
        session_.reset();
        Make();
        MarkTutorialDone();
        rt().store().SetString("Playagain", "true");
        ASSERT_TRUE(Files::WriteAtomic(dir_.File("Datatumbloo.json"), c.file));
        StartGame();
        Wait(6.0);
        EXPECT_FALSE(G().DrawActive);
        EXPECT_EQ(PoolBall::poolball->BallActive.size(), c.placed);
        EXPECT_EQ(rt().routines.Count() > 0 && G().DrawActive, false);
    }
}

// ---- the continue, through a rewarded video ----

namespace {
// Puts a scripted ad service under the losing tests: the test itself decides when a video pays and
// when it closes.
class ContinueOffer : public Losing {
  protected:
    void SetUp() override {
        // Set ahead of the base set-up, so that the game starts with this service in place.
        services_.ads = &sdk;
        Losing::SetUp();
        sdk.rewardedAvailable = true;
    }
    void TearDown() override { Losing::TearDown(); }
    // services_ holds the address of this object. As a fixture member it lives through TearDown,
    // for as long as the game may still call it.
    Ads::ScriptedAds sdk;
};
}  // namespace

TEST_F(ContinueOffer, AVideoClosedEarlyLeavesTheOfferAndAWatchedOneClearsAboveTheThirdRow) {
    Stack(2, {9, 8});
    FillColumnByADrop();
    Wait(10.5);
    ASSERT_TRUE(Shown(G()._ContinuePanel.get()));
    Tap("watch");
    EXPECT_TRUE(G()._CheckADS);
    sdk.Close();  // closed before the end: no reward
    EXPECT_FALSE(G()._CheckADS);
    Wait(1.0);
    EXPECT_TRUE(Shown(G()._ContinuePanel.get())) << "the offer and its countdown go on";
    EXPECT_EQ(Columns()[0].size(), 7u);

    Tap("watch");
    // Reward comes before Close, as in a video watched to its end; the close on its own, above,
    // gave nothing.
    sdk.Reward();
    sdk.Close();
    EXPECT_FALSE(Shown(G()._ContinuePanel.get()));
    EXPECT_FALSE(G().lost);
    EXPECT_TRUE(G().canmove);
    Wait(0.5);
    EXPECT_EQ(Columns()[0], (std::vector<int>{20, 19, 18})) << "the balls placed fourth or higher go";
    EXPECT_EQ(Columns()[2], (std::vector<int>{9, 8})) << "a column placed in rows 1 to 3 keeps all";
    EXPECT_FALSE(G().DrawActive);
    EXPECT_EQ(rt().store().GetString("firstlost"), "true") << "the offer stays used for this game";
    // Column 0 loses its fourth to seventh balls, 17, 16, 15 and 3, and keeps three; with the two
    // in column 2 that makes five.
    EXPECT_EQ(PoolBall::poolball->BallActive.size(), 5u);
}

TEST_F(Losing, TakingTheCountdownAwayWhileItIsStillTransparentStopsItsAppearance) {
    auto& clock = TheClock();
    clock.Active(0.5f, true, 10);
    EXPECT_TRUE(Shown(&clock.gameObject()));
    EXPECT_EQ(clock.background->color.a, 0.0f) << "transparent while it waits";
    Wait(0.2);
    // The appearance was due at 0.5 s and is withdrawn at 0.2 s. The one-second wait runs past the
    // due time, so a start left pending would show up.
    clock.Active(0.1f, false, 0);
    Wait(1.0);
    EXPECT_FALSE(Shown(&clock.gameObject()));
    EXPECT_FALSE(clock.Clockojb->activeSelf());
    clock.Active(0.5f, true, 10);
    Wait(0.6);
    EXPECT_TRUE(Shown(clock.Clockojb));
    EXPECT_EQ(clock.background->color, clock.color);
    // The 0.6 s wait covers the 0.5 s delay and about 0.1 s of a ten-second countdown, which puts
    // the slider near 0.99.
    EXPECT_NEAR(clock.Clock->value(), 1.0f, 0.02f) << "a new countdown starts with a full slider";
}
