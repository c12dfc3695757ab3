// The continue offer bought with diamonds when no rewarded video can be shown.
#include <gtest/gtest.h>

#include <unistd.h>

#include "board/savedboard.h"
#include "platform/files.h"
#include "platform/store.h"
#include "player/datacontroll.h"
#include "screens/continuepanel.h"
#include "screens/panels.h"

namespace {
class ContinueForDiamonds : public Panels {
  protected:
    // Leaves the column full until the countdown has run out. A failed ASSERT returns from this
    // helper alone, and the calling test goes on.
    void RunOutIntoTheOffer() {
        FillColumn();
        Wait(10.0);
        ASSERT_TRUE(Shown(G()._ContinuePanel.get()));
    }
};

// The game is started in a child that is killed while buying the continue: the parent has no game
// (no threads) when it forks.
class KilledContinue : public ContinueForDiamonds {
  protected:
    // Replaces Panels::SetUp without calling BoardFixture::SetUp, so the parent starts no game.
    // Begin takes that step in the child, once the advertising SDK has been set here.
    void SetUp() override { services_.ads = &sdk; }
    void Begin() {
        sdk.rewardedAvailable = false;
        BoardFixture::SetUp();
        // 150 covers the price of 100 that applies when none is stored and leaves 50, the balance
        // the parent looks for.
        rt().store().SetFloat("diamon", 150);
        RunOutIntoTheOffer();
    }
};
}  // namespace

TEST_F(ContinueForDiamonds, TheButtonIsThereOnlyWithoutAVideoAndWorksOnlyWhenTheBalanceCovers) {
    struct Case {
        bool video;
        float balance;
        int price;  // stored; < 0: none stored
        bool shown, usable;
    } cases[] = {
        {true, 500, -1, false, false},  //
        {false, 99, -1, true, false},   // the price reads 100 when none is stored
        {false, 100, -1, true, true},   //
        {false, 40, 30, true, true},    //
        {false, 40, 50, true, false},
    };
    sdk.rewardedAvailable = false;
    // The offer is opened once and stays up through the cases, so the panel has to pick up a
    // changed video, balance or price while it is showing. The short wait in the loop gives it
    // frames for that.
    RunOutIntoTheOffer();
    for (const Case& c : cases) {
        SCOPED_TRACE("video " + std::to_string(c.video) + ", balance " + std::to_string(c.balance) +
                     ", price " + std::to_string(c.price));
        sdk.rewardedAvailable = c.video;
        rt().store().SetFloat("diamon", c.balance);
        if (c.price < 0)
            rt().store().DeleteKey("continuediamonprice");
        else
            rt().store().SetInt("continuediamonprice", c.price);
        Wait(0.1);
        EXPECT_EQ(Shown("continue-diamonds"), c.shown);
        EXPECT_EQ(Usable("watch"), c.video) << "the video button is greyed without a video";
        if (!c.shown) continue;
        EXPECT_EQ(Usable("continue-diamonds"), c.usable);
        EXPECT_EQ(ContinuePanel::instance->DiamondsPrice->text, std::to_string(c.price < 0 ? 100 : c.price));
        // A tap on a usable button would buy the continue and close the offer that the remaining
        // cases need.
        if (c.usable) continue;
        Tap("continue-diamonds");
        Wait(0.1);
        EXPECT_TRUE(Shown(G()._ContinuePanel.get())) << "a balance that does not cover it buys nothing";
        EXPECT_FLOAT_EQ(Balance(), c.balance);
    }
}

TEST_F(ContinueForDiamonds, BuyingTheContinueClearsAboveTheThirdRowAndTheNextRunOutEndsTheGame) {
    rt().store().SetFloat("diamon", 150);
    RunOutIntoTheOffer();
    Tap("continue-diamonds");
    EXPECT_FALSE(Shown(G()._ContinuePanel.get()));
    EXPECT_FALSE(G().lost);
    Wait(0.5);
    EXPECT_EQ(Columns()[0], (std::vector<int>{20, 19, 18})) << "the balls placed fourth or higher go";
    SettleCount();
    EXPECT_FLOAT_EQ(Balance(), 50);
    EXPECT_EQ(Rewards(), 0) << "no video was watched";
    EXPECT_EQ(rt().store().GetInt("themmechoshop"), 0);
    EXPECT_EQ(rt().store().GetString("firstlost"), "true") << "the offer is used for this game";

    // Three balls on the three left, and one dropped from column 1, bring the column to seven
    // again. Their numbers all differ, so nothing merges.
    Stack(0, {10, 9, 8});
    Stack(1, {4});
    Move(1, 0, 1.0);
    ASSERT_EQ(Columns()[0].size(), 7u);
    // The same wait as in RunOutIntoTheOffer, but that helper cannot serve here: it asserts the
    // offer, which this game has used up.
    Wait(10.0);
    EXPECT_FALSE(Shown(G()._ContinuePanel.get()));
    EXPECT_TRUE(Shown(G()._GameOverPanel.get()));
}

TEST_F(KilledContinue, NeverTakesTheDiamondsForAContinueThatDoesNotCome) {
    // The fast style forks and runs the statement in the child straight away, without starting the
    // test program again, so the parent must have no other threads at this point.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The child must exit with 137 during the tap. If it lives through the purchase, _exit(0)
    // gives another code and the test fails.
    EXPECT_EXIT(
        {
            Begin();
            DataControll::instance
                ->WaitForBoardFile();            // the offer stood for a while: the full board is on disk
            SettingsFaults::KillAfterWrites(1);  // right after the price is stored
            Tap("continue-diamonds");
            _exit(0);
        },
        ::testing::ExitedWithCode(137), "");
    // Opens the store in the parent over the files the child left, so the balance read next is
    // what was stored when the child died.
    Make();
    ASSERT_FLOAT_EQ(Balance(), 50) << "the price was stored";
    auto text = Files::ReadAll(dir_.File(SavedBoard::kFileName));
    ASSERT_TRUE(text);
    int above = 0;
    // With the price gone, the file must already lack the balls above row 3. A full board here
    // would mean the diamonds were spent and the continue lost.
    for (const DataBall& b : SavedBoard::Read(*text))
        above += b.IDrow > 3 ? 1 : 0;
    EXPECT_EQ(above, 0) << "the saved board still holds the balls the continue took away";
}
