// The congratulation panel: when a gift comes with it, what the video adds, numbers arriving while
// it is up, videos closed early, and the lose countdown held while it is up and back once it closes.
#include <gtest/gtest.h>

#include "screens/congratulationpanel.h"
#include "screens/lostclock.h"
#include "screens/panels.h"

namespace {
class Congratulation : public Panels {
  protected:
    void SetUp() override {
        Panels::SetUp();
        BoardEvents::Get().unlockCheck.Connect(*CongratulationPanel::instance,
                                               [this](int v) { unlockChecks.push_back(v); });
    }
    // A merge makes `value` after a highest number of `previous`.
    void Reach(int previous, int value) {
        G().MaxBallID = previous;
        G().numberValue = {1, 2, 3};
        G().AddBall(value);
    }
    CongratulationPanel& Panel() { return *CongratulationPanel::instance; }
    bool Open() { return Shown(G()._CongratulationPanel.get()); }
    // The buttons the player can see and press, in the order continue, video, decline.
    std::vector<bool> Buttons() {
        std::vector<bool> out;
        for (Object* b : {Panel().ContinueBTN, Panel().ContinueX3BTN, Panel().NothanskBTN})
            out.push_back(Shown(b) && b->localScale().x > 0.9f && PanelParts::Usable(b));
        return out;
    }
    const std::vector<bool> kPlain{true, false, false}, kGift{false, true, true};
    std::vector<int> unlockChecks;
};
}  // namespace

TEST_F(Congratulation, AGiftComesWithMultiplesOfFiveAndWithJumpsOverThem) {
    struct Case {
        int previous, value;
        bool gift;
    } cases[] = {
        {0, 7, true},     // the first of a game
        {11, 12, false},  //
        {9, 12, true},    // the board jumped over 10
        {14, 15, true},   // a multiple of 5
        {10, 11, true},   // the previous number itself counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.previous) + " -> " + std::to_string(c.value));
        rt().store().SetFloat("diamon", 0);
        rt().store().SetInt("diamonreward", 5);
        Reach(c.previous, c.value);
        Wait(0.6);
        ASSERT_TRUE(Open());
        EXPECT_EQ(Buttons(), c.gift ? kGift : kPlain);
        auto dump = DumpOf("congratulation");
        EXPECT_EQ(dump["ScoreText"], std::to_string(c.value));
        EXPECT_EQ(dump["gift_shown"], c.gift);
        if (c.gift) {
            EXPECT_EQ(dump["gift"], "+ 5");
        }
        EXPECT_EQ(dump["_active"], true);
        SettleCount();
        EXPECT_FLOAT_EQ(Balance(), c.gift ? 5 : 0) << "paid the moment it opens";
        EXPECT_EQ(rt().store().GetInt("diamonreward"), c.gift ? 10 : 5);
        Tap(c.gift ? "congrat-nothanks" : "congrat-continue");
        Wait(0.1);
        EXPECT_FALSE(Open());
        EXPECT_EQ(unlockChecks.back(), c.value) << "the tutorial checks the number's unlocks";
    }
}

TEST_F(Congratulation, TheFirstGiftIsFiveAndItsVideoAddsTwentyMore) {
    EXPECT_FALSE(rt().store().HasKey("diamonreward")) << "a new player's first gift is the default";
    sdk.rewardedAvailable = true;
    Reach(0, 7);
    SettleCount();
    EXPECT_FLOAT_EQ(Balance(), 5);
    Tap("congrat-x3");
    EXPECT_TRUE(G()._CheckADS);
    WatchVideo();
    EXPECT_FALSE(G()._CheckADS);
    EXPECT_FALSE(Open()) << "the video closes the panel";
    SettleCount();
    EXPECT_FLOAT_EQ(Balance(), 25) << "twice the gift after its raise";
    EXPECT_EQ(Rewards(), 1);
    EXPECT_EQ(rt().store().GetInt("themmechoshop"), 1);
    EXPECT_EQ(unlockChecks.back(), 7);

    // The next gift of this game is 10; a new game starts again from 5.
    Reach(9, 10);
    SettleCount();
    EXPECT_FLOAT_EQ(Balance(), 35);
    G().Restart();
    Wait(0.5);
    EXPECT_EQ(rt().store().GetInt("diamonreward"), 5);
}

TEST_F(Congratulation, TwoGiftsWhileItIsUpEachPayWithoutReplayingTheOpening) {
    Reach(9, 10);
    Wait(1.0);
    Object& card = *rt().scene.Find("congratulation-card");
    ASSERT_FLOAT_EQ(card.localScale().x, 1);
    Reach(10, 15);
    EXPECT_FLOAT_EQ(card.localScale().x, 1) << "the opening is not played again";
    EXPECT_EQ(DumpOf("congratulation")["gift"], "+ 10") << "the second shows the higher gift";
    EXPECT_EQ(DumpOf("congratulation")["ScoreText"], "15");
    SettleCount();
    EXPECT_FLOAT_EQ(Balance(), 15);
    EXPECT_EQ(Buttons(), kGift);
}

// A number of the other kind arriving while the panel is up brings its own buttons: the panel
// always has a way out.
TEST_F(Congratulation, ANumberOfTheOtherKindWhileItIsUpShowsItsButtons) {
    struct Case {
        int previous, first, previousAgain, second;  // the highest numbers before each
        std::vector<bool> buttons;
        const char* leave;
    } cases[] = {{7, 8, 9, 10, kGift, "congrat-nothanks"}, {9, 10, 11, 12, kPlain, "congrat-continue"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leave);
        Reach(c.previous, c.first);
        Wait(0.05);  // the first kind's buttons are still growing in
        Reach(c.previousAgain, c.second);
        Wait(0.6);
        EXPECT_EQ(Buttons(), c.buttons);
        Tap(c.leave);
        Wait(0.1);
        EXPECT_FALSE(Open());
    }
}

TEST_F(Congratulation, AVideoClosedEarlyOrMissingLeavesThePanelOpen) {
    Reach(0, 7);
    SettleCount();
    for (bool available : {true, false}) {
        sdk.rewardedAvailable = available;
        Tap("congrat-x3");
        if (available) sdk.Close();
        EXPECT_FALSE(G()._CheckADS);
        Wait(1.0);
        EXPECT_TRUE(Open());
        EXPECT_EQ(Buttons(), kGift);
        EXPECT_FLOAT_EQ(Balance(), 5);
    }
    EXPECT_EQ(Rewards(), 0);
}

// Each way out of the panel while a column is full: the countdown held under the panel comes
// back with the seconds it had left.
struct WayOut {
    const char* leave;
    int previous, value;
};
class CountdownUnder : public Congratulation, public ::testing::WithParamInterface<WayOut> {};

TEST_P(CountdownUnder, ThePanelHoldsTheCountdownAndClosingBringsItBack) {
    const WayOut& c = GetParam();
    sdk.rewardedAvailable = true;
    FillColumn();
    Wait(2.0);
    LostClock& clock = *LostClock::instance;
    Reach(c.previous, c.value);
    EXPECT_FALSE(Shown(&clock.gameObject())) << "the panel takes the countdown away";
    const int left = clock.TimePause;
    Wait(12.0);
    EXPECT_FALSE(Shown(G()._ContinuePanel.get())) << "it does not run out under the panel";
    Tap(c.leave);
    if (std::string(c.leave) == "congrat-x3") WatchVideo();
    Wait(0.1);
    EXPECT_FALSE(Open());
    EXPECT_TRUE(Shown(clock.Clockojb)) << "back, the column is still full";
    EXPECT_EQ(clock.TimeText->text, std::to_string(left));
    Wait(left + 0.1);
    EXPECT_TRUE(Shown(G()._ContinuePanel.get()));
}
INSTANTIATE_TEST_SUITE_P(Congratulation, CountdownUnder,
                         ::testing::Values(WayOut{"congrat-continue", 7, 8},
                                           WayOut{"congrat-nothanks", 9, 10}, WayOut{"congrat-x3", 9, 10}));

// A congratulation that comes up under the pause menu (a merge still under way when the app went
// to the background) holds the countdown too: closing the menu leaves it to the panel.
TEST_F(Congratulation, APauseMenuClosedOverThePanelLeavesTheCountdownHeld) {
    FillColumn();
    Wait(2.0);
    LostClock& clock = *LostClock::instance;
    rt().SendPause(true);
    rt().SendPause(false);
    Wait(1.0);
    ASSERT_TRUE(DumpOf("panels")["setting"]);
    const int left = clock.TimePause;
    Reach(9, 10);
    Wait(0.6);
    ASSERT_TRUE(Open());
    Tap("setting-close");
    Wait(1.0);
    ASSERT_FALSE(DumpOf("panels")["setting"]);
    EXPECT_FALSE(Shown(&clock.gameObject())) << "the countdown stays away under the panel";
    Wait(12.0);
    EXPECT_FALSE(Shown(G()._ContinuePanel.get())) << "it does not run out under the panel";
    Tap("congrat-nothanks");
    Wait(0.1);
    EXPECT_FALSE(Open());
    EXPECT_TRUE(Shown(clock.Clockojb)) << "back, the column is still full";
    EXPECT_EQ(clock.TimeText->text, std::to_string(left));
}

// A column that fills while the panel is up, or whose countdown had not shown yet when the panel
// came, gets its countdown when the panel closes: with its clock, so the seconds can be seen.
TEST_F(Congratulation, ACountdownThatStartsAsThePanelClosesShowsItsClock) {
    struct Case {
        const char* what;
        bool fillFirst;  // the column filled (and its countdown armed) just before the panel came
    } cases[] = {{"filled while the panel is up", false}, {"armed just before it came", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearBoard();
        G().StartCheckLost();
        Wait(0.5);
        auto fill = [this] {
            Stack(0, {20, 19, 18, 17, 16, 15, 14});
            G().StartCheckLost();  // as the last ball's landing does
        };
        if (c.fillFirst) fill();
        Reach(9, 10);
        if (!c.fillFirst) fill();
        Wait(1.0);
        ASSERT_TRUE(Open());
        Tap("congrat-nothanks");
        Wait(1.0);
        ASSERT_FALSE(Open());
        LostClock& clock = *LostClock::instance;
        EXPECT_TRUE(Shown(clock.Clockojb)) << "the clock shows with the warning";
        EXPECT_GE(clock.TimePause, 8) << "a whole countdown";
    }
}

TEST_F(Congratulation, ItsContinueClosesThePanelOnlyWhenTheInterstitialHasClosed) {
    rt().store().SetInt("OpenAdsOnAwake", 1);  // the first interstitial of a run may show at once
    sdk.interstitialReady = true;
    Reach(7, 8);
    Wait(0.6);
    Tap("congrat-continue");
    ASSERT_EQ(sdk.Showing(), Ads::Kind::Interstitial);
    EXPECT_TRUE(G()._CheckADS);
    EXPECT_TRUE(Open());
    sdk.Close();
    EXPECT_FALSE(Open());
    EXPECT_FALSE(G()._CheckADS);
}
