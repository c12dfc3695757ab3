// The game-over panel: what it shows, the level reward by either path (once per game), the next
// game a second later, a video closed early, a kill before the next game, and the rate button.
#include <gtest/gtest.h>

#include "app/dump.h"
#include "player/diamonmanager.h"
#include "screens/gameoverpanel.h"
#include "screens/panels.h"

namespace {
class GameOver : public Panels {
  protected:
    // The game ends with `level` reached and `score` scored.
    void LoseAt(int level, int score = 57) {
        rt().store().SetInt("level", level);
        G().Score = score;
        G().GameOverFull();
        Wait(0.5);
        ASSERT_TRUE(Shown(G()._GameOverPanel.get()));
    }
    GameoverPanel& Panel() { return *GameoverPanel::instance; }
};
}  // namespace

TEST_F(GameOver, ShowsTheScoreTheBestTheLevelAndTheGift) {
    rt().store().SetInt("hightestscore", 120);
    LoseAt(9, 57);
    EXPECT_EQ(DumpOf("gameover"),
              nlohmann::ordered_json::parse(
                  R"({"ScoreText":"57","hightestScoreText":"120","LevelText":"9","gift":"+ 9"})"));
    EXPECT_TRUE(Panel()._lost);
    EXPECT_FALSE(DiamonManager::instance->diamonButton->interactable) << "the counter's button is off";
    EXPECT_TRUE(Usable("gameover-collect"));
    EXPECT_TRUE(Usable("gameover-x3"));
    EXPECT_TRUE(Usable("gameover-rate"));
    EXPECT_TRUE(Usable("gameover-leaderboard"));
    EXPECT_EQ(rt().store().GetInt("hightestscore"), 120) << "a lower score leaves the best alone";
}

// Levels 3 and 7 on both paths, and a video at level 0, which has nothing to pay.
struct RewardCase {
    int level;
    bool video;
    const char* gift;   // on the panel
    int paid;           // diamonds
    const char* label;  // beside the counter; nullptr: left as it was
    double nextGameAfter;
};
class Reward : public GameOver, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(Reward, PaysOnceByOnePathAndStartsTheNextGame) {
    const RewardCase& c = GetParam();
    sdk.rewardedAvailable = true;
    LoseAt(c.level);
    EXPECT_EQ(Panel().giftShown(), c.gift);
    const float before = Balance();
    const std::string labelBefore = DiamonManager::instance->diamonaddinfor->text;
    const int loads = rt().screens.loadCount();
    Ref<GameoverPanel> panel(&Panel());

    Tap(c.video ? "gameover-x3" : "gameover-collect");
    if (c.video) {
        EXPECT_TRUE(G()._CheckADS) << "the app pause under the video is the advertisement's";
        WatchVideo();
        EXPECT_FALSE(G()._CheckADS);
    }
    EXPECT_EQ(DumpOf("diamonaddinfor"), c.label ? c.label : labelBefore);
    EXPECT_EQ(Panel().giftShown(), c.gift);
    EXPECT_FALSE(Usable("gameover-collect")) << "a game pays its reward once";
    EXPECT_FALSE(Usable("gameover-x3"));
    // The other button does nothing now: no second payment, no second video.
    const int shows = sdk.Count("ShowRewardedVideo");
    if (c.nextGameAfter > 0) Tap(c.video ? "gameover-collect" : "gameover-x3");
    EXPECT_EQ(sdk.Count("ShowRewardedVideo"), shows);
    EXPECT_EQ(Rewards(), c.video ? 1 : 0);
    EXPECT_EQ(rt().store().GetInt("themmechoshop"), c.video ? 1 : 0) << "videos count toward video themes";

    if (c.nextGameAfter > 0) {
        Wait(c.nextGameAfter - 0.1);
        EXPECT_EQ(rt().screens.loadCount(), loads) << "the panel stays for a second";
    }
    Wait(0.3);
    EXPECT_EQ(rt().screens.loadCount(), loads + 1) << "the next game";
    Wait(0.5);
    EXPECT_FALSE(panel) << "a new play screen";
    EXPECT_FLOAT_EQ(Balance(), before + static_cast<float>(c.paid));
    EXPECT_EQ(rt().store().GetString("firstlost"), "false");
    EXPECT_EQ(rt().store().GetInt("level"), 0);
    EXPECT_FALSE(Shown(G()._GameOverPanel.get()));
}
INSTANTIATE_TEST_SUITE_P(GameOver, Reward,
                         ::testing::Values(RewardCase{3, false, "+ 0", 0, nullptr, 1.0},
                                           RewardCase{3, true, "+ 0", 9, "+9", 1.0},
                                           RewardCase{7, false, "+ 7", 7, "+7", 1.0},
                                           RewardCase{7, true, "+ 7", 21, "+21", 1.0},
                                           RewardCase{0, true, "+ 0", 0, "+0", 0.0}));

TEST_F(GameOver, AVideoClosedEarlyOrMissingPaysNothingAndLeavesThePanelAsItWas) {
    LoseAt(7);
    const float before = Balance();
    const int loads = rt().screens.loadCount();
    for (bool available : {true, false}) {
        sdk.rewardedAvailable = available;
        Tap("gameover-x3");
        if (available) {
            EXPECT_TRUE(G()._CheckADS);
            sdk.Close();  // before the end
        }
        EXPECT_FALSE(G()._CheckADS) << (available ? "closed early" : "no video");
        Wait(2.0);
        EXPECT_EQ(rt().screens.loadCount(), loads);
        EXPECT_FLOAT_EQ(Balance(), before);
        EXPECT_EQ(Panel().giftShown(), "+ 7");
        EXPECT_TRUE(Usable("gameover-collect"));
        EXPECT_TRUE(Usable("gameover-x3"));
    }
    EXPECT_EQ(Rewards(), 0);
    Tap("gameover-collect");
    SettleCount();
    EXPECT_FLOAT_EQ(Balance(), before + 7) << "the plain reward is still there to take";
}

TEST_F(GameOver, AGameClosedBetweenThePaymentAndTheNextGameKeepsItAndDoesNotPayAgain) {
    rt().store().SetString("firstlost", "true");
    FillColumn();  // a lost board: it would come back with the saved game
    rt().store().SetInt("level", 7);
    Wait(10.5);
    ASSERT_TRUE(Shown(G()._GameOverPanel.get()));
    const float before = Balance();
    Tap("gameover-collect");
    Wait(0.5);  // the app goes before the next game loads

    Restart();
    StartGame(3.5);
    SettleCount();
    EXPECT_FLOAT_EQ(Balance(), before + 7) << "the payment stays";
    EXPECT_EQ(rt().store().GetString("firstlost"), "false") << "a fresh game";
    for (auto& column : Columns())
        for (int v : column)
            EXPECT_LT(v, 15) << "dealt from the start, not the lost board";
    Wait(12.0);
    EXPECT_FALSE(Shown(G()._GameOverPanel.get())) << "the lost game does not come back to pay again";
    EXPECT_FLOAT_EQ(Balance(), before + 7);
}

TEST_F(GameOver, RateOpensTheRatePromptOnceThenTheDevelopersPage) {
    struct Case {
        int rateStored;
        const char* rateAfter;  // the game's own mark
    } cases[] = {{0, "rated"}, {1, ""}};
    LoseAt(7);
    for (const Case& c : cases) {
        rt().store().SetInt("Rate", c.rateStored);
        rt().store().SetString("rate", "");
        services_.urls.opened.clear();
        Tap("gameover-rate");
        // The first time the rate prompt (which stores the mark), then the developer's page.
        EXPECT_EQ(Dump::State()["panels"]["rate"], c.rateStored == 0) << "Rate " << c.rateStored;
        EXPECT_EQ(services_.urls.opened.size(), c.rateStored == 0 ? 0u : 1u) << "Rate " << c.rateStored;
        EXPECT_EQ(rt().store().GetInt("Rate"), 1);
        EXPECT_EQ(rt().store().GetString("rate"), c.rateAfter) << "Rate " << c.rateStored;
        if (c.rateStored == 0) Tap("rate-nothanks");
    }
    EXPECT_TRUE(Shown(G()._GameOverPanel.get()));
}
