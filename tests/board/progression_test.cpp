/*
 * Checks what moves a game forward: how many rows a deal brings and which numbers it draws, when
 * small numbers retire, and what merges, combos and falling chains pay. The dealing and
 * congratulation rules are static functions tested from tables without a running game. The other
 * tests set the controller's fields or stack balls, act through taps and moves, and read back
 * score, store and panels once game time has passed. The last groups cover sound, debug keys,
 * event logging, rewarded videos and the score bar of a resumed game.
 */
#include <gtest/gtest.h>

#include <climits>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "platform/analytics.h"
#include "platform/files.h"
#include "platform/localservices.h"
#include "player/diamonmanager.h"
#include "screens/informationgameplay.h"
#include "services/bridgecontroller.h"
#include "support/fixture.h"
#include "themes/audiocontroll.h"
#include "themes/settingpanel.h"

namespace {
int Count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

using Play = BoardFixture;
}  // namespace

// ---- dealing ----

TEST(DealRulesTest, RowsFromHowFullTheColumnsAre) {
    struct Case {
        std::vector<int> counts;
        int rows;
    } cases[] = {
        {{0, 0, 0, 0, 0}, 3}, {{4, 4, 4, 0, 0}, 1}, {{7, 5, 4, 3, 3}, 1}, {{3, 3, 3, 0, 0}, 2},
        {{4, 4, 3, 3, 3}, 2}, {{4, 4, 3, 3, 2}, 3}, {{2, 2, 2, 2, 2}, 3},
    };
    // In these cases three columns decide. Three holding 4 or more give one row, and three holding
    // exactly 3 give two. {4, 4, 3, 3, 2} has just two of each kind and gives three rows, although
    // four of its columns hold at least 3.
    for (const auto& c : cases)
        EXPECT_EQ(Gamecontroll::RowsFor(c.counts), c.rows) << ::testing::PrintToString(c.counts);
}

// The switch lies between a highest number of 15 and 16. Up to 15 a filling draw stays in the
// lower half of the pool; from 16 on, filling or not, about two draws in three come from the upper
// half. For 13 entries the halves meet at index 13 / 2 = 6.
TEST(DealRulesTest, NumberRuleDrawsFromTheRightHalfOfThePool) {
    struct Case {
        int n;
        bool fills;
        int maxBallID;
        int lo, hi;         // every index must land in [lo, hi)
        double upperShare;  // share of indices >= n/2, or < 0 when not checked
    } cases[] = {
        {13, true, 0, 0, 6, 0.0},     {13, false, 15, 0, 13, -1},  {13, true, 15, 0, 6, 0.0},
        {13, false, 16, 0, 13, 0.67}, {13, true, 20, 0, 13, 0.67}, {1, true, 3, 0, 1, -1},
    };
    for (const auto& c : cases) {
        // The fixed seed gives the same draws on each run. With 6000 of them the share strays by
        // roughly 0.006, so a tolerance of 0.03 leaves ample room.
        Random r(99);
        int upper = 0;
        const int draws = 6000;
        for (int i = 0; i < draws; ++i) {
            // A pool of one has an empty lower half, since 1 / 2 is 0, and must still give index
            // 0.
            int idx = Gamecontroll::PickIndex(c.n, c.fills, c.maxBallID, r);
            ASSERT_GE(idx, c.lo);
            ASSERT_LT(idx, std::max(c.hi, c.lo + 1));
            if (idx >= c.n / 2) ++upper;
        }
        if (c.upperShare >= 0) {
            EXPECT_NEAR(double(upper) / draws, c.upperShare, 0.03) << "n " << c.n << " max " << c.maxBallID;
        }
    }
}

TEST_F(Play, DealControlDealsThreeRowsAndBlocksLiftingMeanwhile) {
    // Taken before the tap, so that balls lent during the set-up do not count as dealt.
    int lentBefore = PoolBall::poolball->lent;
    Tap("deal");
    EXPECT_TRUE(G().DrawActive);
    auto dealt = [&] { return PoolBall::poolball->lent - lentBefore; };
    // An empty board gets three rows, 0.5 s apart. The checks at 0.3, 0.8 and 1.3 s fall between
    // them, after the five frames a row takes.
    Wait(0.3);
    EXPECT_EQ(dealt(), 5) << "first row at once, a column per frame";
    Wait(0.5);
    EXPECT_EQ(dealt(), 10);
    Wait(0.5);
    EXPECT_EQ(dealt(), 15);
    EXPECT_TRUE(G().DrawActive);
    Wait(2.0);
    EXPECT_FALSE(G().DrawActive) << "picking comes back 3 s after a three-row deal";
    EXPECT_EQ(Count(Sounds(), "Draw"), 1);
}

TEST_F(Play, DealRespectsTheSettingsPanelAndAMoveInProgress) {
    SettingPanel::instance->_Onsetting = true;
    Tap("deal");
    Wait(1.5);
    EXPECT_EQ(Columns(), (std::vector<std::vector<int>>(5))) << "the panel is on screen: nothing dealt";
    EXPECT_FALSE(G()._CheckADS);
    SettingPanel::instance->_Onsetting = false;
    // The lifted 9 is what blocks the deal. Column 1 is the one to look at, because a deal would
    // have reached it within a few frames.
    Stack(0, {9});
    Tap("column-0");  // a move is in progress
    Tap("deal");
    Wait(0.8);
    EXPECT_EQ(Columns()[1].size(), 0u);
}

TEST_F(Play, AFullBoardDealsNothing) {
    // The numbers run from 100 to 146 without a repeat, so none of the 35 balls merge and the
    // columns stay at seven.
    for (int c = 0; c < 5; ++c)
        for (int i = 0; i < 7; ++i)
            PlaceBall(c, 100 + c * 10 + i);
    Wait(1.5);
    // The count is taken after the balls have settled. With no row to deal, DrawActive must still
    // end up false, or lifting would stay blocked.
    int before = static_cast<int>(PoolBall::poolball->BallActive.size());
    Tap("deal");
    Wait(3.5);
    EXPECT_EQ(static_cast<int>(PoolBall::poolball->BallActive.size()), before);
    EXPECT_FALSE(G().DrawActive);
}

TEST_F(Play, RetirementRemovesSmallNumbersAndAnOddOneGetsAFixBall) {
    // The highest number, 20, lies 3 above this threshold of 17, which agrees with the 3 expected
    // in IDballdelete.
    rt().store().SetInt("levelconditional", 17);
    G().MaxBallID = 20;
    G().numberValue = {1, 2, 3, 0, 1, 2, 3, 4, 5, 6};
    Stack(2, {1, 9});  // one lone 1 on the board
    Tap("deal");
    EXPECT_EQ(G().IDballdelete, 3);
    // The map holds how many balls of each retiring number lie on the board: one 1 and no 2. A
    // single 1 could not find a partner once 1 is no longer dealt, so _needfix asks for another.
    EXPECT_EQ(G().IDballdeleteDic, (std::map<int, int>{{1, 1}, {2, 0}}));
    EXPECT_TRUE(G()._needfix);
    Wait(0.1);
    // 1, 2 and 3 lose one each, 0 its only one; the fix ball takes one more 1 at the end of the deal.
    EXPECT_EQ(G().numberValue, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    Wait(1.9);  // three rows 0.5 s apart, each a frame per column, then the fix ball
    EXPECT_EQ(G().numberValue, (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_FALSE(G()._needfix);
    // The fix ball is placed after the dealt rows, so it is the last in the active list.
    Ball& fix = *PoolBall::poolball->BallActive.back()->GetComponent<Ball>();
    EXPECT_EQ(fix.IDBall, 1);
    EXPECT_EQ(fix.IDColum, 0) << "on the first column that is not full";
}

TEST_F(Play, BelowTheThresholdTheRetirementCheckChangesNothing) {
    G().MaxBallID = 10;
    G().numberValue = {1, 2, 3};
    // Called directly, without a deal, so nothing else can touch the pool before the comparison.
    G().CheckDeleteBall();
    EXPECT_EQ(G().IDballdelete, 1);
    EXPECT_TRUE(G().IDballdeleteDic.empty());
    EXPECT_EQ(G().numberValue, (std::vector<int>{1, 2, 3}));
}

// ---- progression ----

TEST(ProgressionRulesTest, CongratulationFlag) {
    struct Case {
        int previous, id;
        bool flag;
    } cases[] = {{0, 7, true},
                 {10, 11, true},
                 {11, 12, false},
                 {12, 16, true},
                 {16, 19, false},
                 {19, 20, false},
                 {-3, -1, false},
                 {-3, 1, true},
                 {0, INT_MAX, true},
                 {INT_MIN, INT_MIN, false},
                 {INT_MAX, INT_MAX, false}};
    for (const auto& c : cases)
        EXPECT_EQ(Gamecontroll::CongratulationFlag(c.previous, c.id), c.flag) << c.previous << " -> " << c.id;
}

TEST_F(Play, NewHighestNumbersGrowThePoolOpenTheCongratulationAndReportLevels) {
    auto& events = services_.analytics;
    auto& attribution = services_.attribution;
    G().numberValue = {1, 2, 3};
    G().AddBall(5);
    EXPECT_EQ(G().numberValue, (std::vector<int>{1, 2, 3})) << "2 is already in the pool";
    // 5 brings in 5 - 3 = 2 if the pool lacks it, even though 5 is no longer a new highest. It
    // goes to the end, so the pool is not kept sorted.
    G().numberValue = {1, 3};
    G().AddBall(5);
    EXPECT_EQ(G().numberValue, (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(rt().store().GetInt("level"), 5);
    EXPECT_FALSE(G()._CongratulationPanel->activeSelf()) << "5 is below 7: no congratulation";
    G().AddBall(7);
    EXPECT_EQ(G().MaxBallID, 7);
    EXPECT_TRUE(G()._CongratulationPanel->activeSelf());
    Wait(0.6);                // its buttons grow in
    Tap("congrat-nothanks");  // the first congratulation of a game comes with a gift
    Wait(0.1);
    EXPECT_FALSE(G()._CongratulationPanel->activeSelf());
    events.events.clear();  // the start-up's app-open event aside
    // Starting from 13 makes both 14 and 15 new highest numbers, yet just the 15 is reported.
    G().MaxBallID = 13;
    G().AddBall(14);
    G().AddBall(15);
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0].name, "Level15");
    ASSERT_EQ(attribution.events.size(), 1u);
    EXPECT_EQ(rt().store().GetInt("bestlevel"), 15);
    EXPECT_EQ(InformationGamePlay::instance->Leveltext->text, "15");
}

TEST_F(Play, ThreeMergesInARowPayTheComboOnTopOfTheirNumbers) {
    Stack(0, {3});
    Stack(1, {3});
    Stack(2, {4});
    Stack(3, {5});
    Move(0, 1);
    EXPECT_EQ(G().Score, 4);
    EXPECT_EQ(Count(Sounds(), "Combo1"), 0);
    Move(1, 2);
    // The first merge pays its new number, 4. From the second on the number pays twice: 5 + 5
    // makes 14, then 6 + 6 makes 26, which is also stored as the best score.
    EXPECT_EQ(G().Score, 4 + 5 + 5);
    EXPECT_EQ(G().combovalue->text, "1");
    EXPECT_EQ(Count(Sounds(), "Combo1"), 1);
    Move(2, 3);
    EXPECT_EQ(G().Score, 4 + 10 + 12);
    EXPECT_EQ(G().combovalue->text, "2");
    EXPECT_TRUE(G().combotext->gameObject().activeSelf());
    Wait(1.0);
    EXPECT_FALSE(G().combotext->gameObject().activeSelf()) << "the label shows for 1 s";
    EXPECT_EQ(rt().store().GetInt("hightestscore"), 26);
}

TEST_F(Play, ABreakingDropEndsTheCombo) {
    Stack(0, {3});
    Stack(1, {3});
    Stack(2, {8});
    Move(0, 1);
    // One merge already counts as 1 without a bonus; the next merge in a row would be the first to
    // pay double.
    EXPECT_EQ(G().Combovalue, 1);
    Move(1, 2);  // a 4 onto an 8 in another column
    EXPECT_EQ(G().Combovalue, 0);
}

// The drop makes a 4, and the chain then counts three falls: 4 on 4, 5 on 5 and 6 on 6. The
// three-second wait lets the whole chain finish before the column is read.
TEST_F(Play, AFallingChainOfThreePaysADiamondAndRaisesTheLastBallByTwo) {
    Stack(0, {6, 5, 4, 3});
    Stack(1, {3});
    G().MaxBallID = 20;  // no congratulation, and so no gift, on the way
    float diamondsBefore = rt().store().GetFloat("diamon");
    Move(1, 0, 3.0);
    EXPECT_EQ(Columns()[0], (std::vector<int>{9})) << "3+3 lands as 4, falls through 5, 6 to 7, then +2";
    EXPECT_FLOAT_EQ(rt().store().GetFloat("diamon"), diamondsBefore + 1);
    EXPECT_EQ(DiamonManager::instance->diamonaddinfor->text, "+1");
    // The counter has to be back at 0, or the next chain would start with these falls included.
    EXPECT_EQ(G().BallDownCombovalue, 0);
}

// One ball fewer than above: the 4 falls onto 4 and the 5 onto 5, giving 6, and two falls add 1 to
// make 7. That is one short of a diamond.
TEST_F(Play, AFallingChainOfTwoRaisesByOneAndPaysNothing) {
    Stack(0, {5, 4, 3});
    Stack(1, {3});
    G().MaxBallID = 20;  // no congratulation, and so no gift, on the way
    Move(1, 0, 3.0);
    EXPECT_EQ(Columns()[0], (std::vector<int>{7}));
    EXPECT_FLOAT_EQ(rt().store().GetFloat("diamon"), 0);
}

// ---- sound and services ----

TEST_F(Play, NoEffectPlaysWhileSoundIsOffOrUnset) {
    for (const char* value : {"", "false"}) {
        rt().store().SetString("soundvalue", value);
        // A lift, a drop and a merge in one move give several effects the chance to be heard.
        Stack(0, {2});
        Stack(1, {2});
        Move(0, 1);
        EXPECT_TRUE(Sounds().empty()) << "soundvalue '" << value << "'";
        ClearBoard();
    }
}

TEST_F(Play, MusicPicksEveryTrackAndAContinueWithMusicOffStaysSilent) {
    auto& audio = *AudioControll::instance;
    ASSERT_GE(audio.MusicBG.size(), 3u);
    std::set<const AudioClip*> picked;
    // The choice is random, so it is repeated: with three evenly picked tracks, the chance that 60
    // picks miss a given one is about 3 in 100 billion.
    for (int i = 0; i < 60; ++i) {
        audio.ChangeMusic();
        picked.insert(AudioBG::instance->Music->clip.get());
    }
    EXPECT_EQ(picked.size(), audio.MusicBG.size());
    rt().store().SetString("musicvalue", "false");
    // Music is started first, so that the silence checked below comes from ChangeMusicContinue and
    // not from a player that was idle anyway.
    AudioBG::instance->Music->Play();
    audio.ChangeMusicContinue();
    EXPECT_FALSE(AudioBG::instance->Music->IsPlaying());
}

TEST_F(Play, KeypadEnterClearsTheStoreOnlyWithDebugKeys) {
    rt().store().SetInt("hightestscore", 500);
    // The key is queued, so one frame has to pass before the game has handled it.
    auto press = [&] {
        InputEvent e{InputEvent::Type::Key, {}};
        e.key = Key::KeypadEnter;
        rt().Queue(e);
        Wait(1.0 / 60);
    };
    press();
    EXPECT_EQ(rt().store().GetInt("hightestscore"), 500);
    KorvanePlay::Bridge::BridgeController::debugKeys() = true;
    press();
    // The switch is shared by the whole process and is put back at once, before the checks, so
    // that later tests do not run with debug keys on.
    KorvanePlay::Bridge::BridgeController::debugKeys() = false;
    EXPECT_TRUE(rt().store().All().empty());
    EXPECT_EQ(KorvanePlay::Bridge::BridgeController::instance->levelconditional(), 0);
}

TEST_F(Play, AnalyticsEventsAreAppendedAsJsonLines) {
    auto& bridge = *KorvanePlay::Bridge::BridgeController::instance;
    auto names = [&](const char* file) {
        std::vector<std::string> out;
        // A file that does not exist reads as no lines, and the comparison of names then fails. A
        // line that is not valid JSON makes parse throw, which also fails the test.
        std::istringstream in(Files::ReadAll(dir_.File(file)).value_or(""));
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            out.push_back(j["name"]);
            // 19 characters is the length of a date and a time to the second: 10 + 1 + 8.
            EXPECT_EQ(j["time"].get<std::string>().size(), 19u);
        }
        return out;
    };
    {
        // The game's own services for a while, as the executable runs them.
        LocalServices::Options o;
        o.dataDir = dir_.path();
        // Declared before the ScopedServices that uses it, so at the closing brace the former
        // services return first and this object is destroyed after that.
        LocalServices local(o);
        ScopedServices use(local);
        bridge.TrackingDataGame("Reward");
        bridge.TrackingDataGame("Checkclickerror");
    }
    for (const char* file : {"analytics.jsonl", "attribution.jsonl"})
        EXPECT_EQ(names(file), (std::vector<std::string>{"Reward", "Checkclickerror"})) << file;
    // The test's own seam is back once the local one is gone.
    services_.analytics.events.clear();  // the start-up's app-open event aside
    bridge.TrackingDataGame("Level20");
    ASSERT_EQ(services_.analytics.events.size(), 1u);
    EXPECT_EQ(services_.analytics.events[0].name, "Level20");
    // Still two lines: Level20 went to the test's recorder and not to the file.
    EXPECT_EQ(names("analytics.jsonl").size(), 2u);
}

// The counters are read straight after the call, so the close action has to run before
// ShowRewardedAd returns. A caller that clears its waiting state there is released even when no
// video comes.
TEST_F(Play, ARewardedVideoThatIsNotAvailableRunsOnlyItsCloseAction) {
    int rewarded = 0, closed = 0;
    bool shown = KorvanePlay::Bridge::BridgeController::instance->ShowRewardedAd([&] { ++rewarded; },
                                                                                 [&] { ++closed; });
    EXPECT_FALSE(shown);
    EXPECT_EQ(rewarded, 0);
    EXPECT_EQ(closed, 1);
}

TEST_F(GameFixture, AResumedGameShowsItsSavedScoreAtOnce) {
    Make();
    MarkTutorialDone();
    // The store is filled before the start, and the bar is read without a further wait, so the
    // saved numbers must be there before a ball moves.
    rt().store().SetInt("score", 1234);
    rt().store().SetInt("hightestscore", 5000);
    rt().store().SetInt("level", 9);
    rt().store().SetString("Playagain", "true");
    StartGame();
    auto& bar = *InformationGamePlay::instance;
    EXPECT_EQ(bar.Score->text, "1234");
    EXPECT_EQ(bar.HightestScoreText->text, "5000");
    EXPECT_EQ(bar.Leveltext->text, "9");
}
