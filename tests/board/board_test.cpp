/*
 * Plays a ball-merging board through taps and short waits, then checks columns, controller flags,
 * score and saved data. One tap lifts the top ball of a column and the next drops it, which ends
 * in a landing, a merge that can go on as a falling chain, or a trip back. The game is reached
 * through shared instances such as Gamecontroll and PoolBall, so it must be running first:
 * GameFixture tests call Make and StartGame themselves, while Board tests find it started. Waits
 * follow the animation times and frames of 1/60 s, so changing those times breaks the checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/objectpooler.h"
#include "board/poolball.h"
#include "platform/files.h"
#include "platform/log.h"
#include "player/datacontroll.h"
#include "support/fixture.h"
#include "themes/settingpanel.h"
#include "themes/stylecontroll.h"

namespace {

bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

class Board : public BoardFixture {
  protected:
    // A snapshot of the four flags that steer a move, compared as a whole so that a wrong
    // combination fails even when some flags are right. Now fills it by position, so both must
    // keep the same order.
    struct Flags {
        bool Choise, lifted, canmove, moveBall;
        bool operator==(const Flags&) const = default;
    };
    Flags Now() { return {G().Choise, bool(G().BallChoise), G().canmove, G().moveBall}; }
};
}  // namespace

// ---- first start ----

TEST_F(GameFixture, FirstRunDealsTheOpeningBoardEvenWithASavedGame) {
    // Make comes before StartGame so that the save below is in place when the game starts. It
    // holds a 9 in column 0, which must not show up in the opening board.
    Make();
    ASSERT_TRUE(Files::WriteAtomic(dir_.File("Datatumbloo.json"),
                                   R"({"balls":[{"IDBall":9,"IDColum":0,"IDrow":1}]})"));
    rt().store().SetString("Playagain", "true");
    StartGame();
    EXPECT_TRUE(G().DrawActive);
    Wait(0.9);
    EXPECT_EQ(Columns(), (std::vector<std::vector<int>>{{}, {}, {}, {}, {}}))
        << "the opening board waits 1 s";
    Wait(1.5);
    EXPECT_EQ(Columns(), (std::vector<std::vector<int>>{{1}, {1}, {3}, {2}, {3}}));
    EXPECT_FALSE(G().DrawActive);
    auto& store = rt().store();
    EXPECT_EQ(store.GetInt("Item1diamonvalue"), 150);
    EXPECT_EQ(store.GetInt("Item2diamonvalue"), 200);
    EXPECT_EQ(store.GetString("tut"), "tut");
    EXPECT_EQ(store.GetString("musicvalue"), "true");
    EXPECT_EQ(store.GetString("soundvalue"), "true");
    EXPECT_EQ(store.GetString("vibrate"), "True") << "the walkthrough starts";
    EXPECT_EQ(store.GetInt("levelconditional"), 17);
    EXPECT_EQ(G().IDballdelete, 1);
}

TEST_F(GameFixture, FreshInstallReadsEmptyValues) {
    Make();
    StartGame();
    auto& d = *DataControll::instance;
    EXPECT_EQ(d.hightestScore(), 0);
    EXPECT_EQ(d.Level(), 0);
    EXPECT_EQ(d.BestLevel(), 0);
    EXPECT_EQ(d.firtlost(), "");
    EXPECT_EQ(d.Rategame(), "");
    EXPECT_NE(d.PlayAgain(), "true");
}

TEST_F(GameFixture, ASecondControllerDestroysItselfAndTheFirstStays) {
    Make();
    StartGame(0.1);
    Gamecontroll* first = Gamecontroll::instance.get();
    Object& extra = NewObject("extra");
    // The whole extra object must go, not just its component, and the shared instance must still
    // point to the first controller. The wait gives the destruction time to take effect.
    extra.AddComponent<Gamecontroll>();
    Wait(0.05);
    EXPECT_EQ(Gamecontroll::instance.get(), first);
    EXPECT_EQ(rt().scene.Find("extra"), nullptr);
}

// ---- app pause ----

TEST_F(Board, PauseOpensTheSettingsPanelUnlessAnAdvertCausedIt) {
    // The flag covers one pause: the first pause uses it up, so the second opens the panel.
    G()._CheckADS = true;
    rt().SendPause(true);
    EXPECT_FALSE(G()._CheckADS);
    Wait(0.1);
    EXPECT_FALSE(SettingPanel::instance->_active) << "the pause of an advertisement opens nothing";
    rt().SendPause(true);
    Wait(0.1);
    EXPECT_TRUE(SettingPanel::instance->_active);
    rt().SendPause(false);
    rt().SendPause(true);  // already open: nothing changes
    Wait(0.6);
    EXPECT_TRUE(SettingPanel::instance->_active);
    rt().SendPause(false);  // back from the background: the panel finishes opening, then is closed
    Wait(0.6);
    Tap("setting-close");
    Wait(0.6);
    EXPECT_FALSE(SettingPanel::instance->_active);
}

// ---- lifting and dropping ----

TEST_F(Board, AMoveWalksThroughTheFlagStates) {
    Stack(0, {2});
    Stack(1, {3});
    EXPECT_EQ(Now(), (Flags{false, false, true, false})) << "idle";
    Tap("column-0");
    EXPECT_EQ(Now(), (Flags{true, true, false, true})) << "lifting";
    EXPECT_TRUE(Has(Sounds(), "Len"));
    Wait(0.15);
    EXPECT_EQ(Now(), (Flags{true, true, true, true})) << "holding";
    EXPECT_EQ(Columns()[0].size(), 0u);
    Tap("column-1");
    EXPECT_EQ(Now(), (Flags{false, true, true, true})) << "dropping onto a single higher ball keeps canmove";
    // The ball joins column 1 about 0.1 s after the tap and the column's release follows 0.2 s
    // later, so moveBall is still set at 0.12 s and cleared by 0.32 s.
    Wait(0.12);
    EXPECT_EQ(Now(), (Flags{false, false, true, true})) << "settling";
    EXPECT_EQ(Columns()[1], (std::vector<int>{3, 2}));
    Wait(0.2);
    EXPECT_EQ(Now(), (Flags{false, false, true, false})) << "idle again";
}

namespace {
// A lift right after a drop onto column 1, before that column's 0.2 s release: from another
// column, or the dropped ball itself again from column 1.
struct QuickLift {
    const char* name;
    int column;
    double after;       // seconds from the drop tap to the lift; the release comes at 0.3 s
    size_t leftBehind;  // balls the lifted column keeps
};
void PrintTo(const QuickLift& c, std::ostream* os) {
    *os << c.name;
}
class ALiftRightAfterADrop : public Board, public ::testing::WithParamInterface<QuickLift> {};
}  // namespace

TEST_P(ALiftRightAfterADrop, KeepsTheDealBlockedWhileTheBallIsHeld) {
    const QuickLift& c = GetParam();
    Stack(0, {2});
    Stack(1, {3});
    Stack(2, {5});
    Move(0, 1, c.after);                        // dropped; column 1's 0.2 s release is still to come
    Tap("column-" + std::to_string(c.column));  // a ball goes up before that release
    // With the lift at 0.22 s, the release at 0.3 s falls inside this wait. With the lift at 0.12
    // s, this wait ends at about 0.27 s and the release falls inside the one after the deal tap.
    // In both cases it must leave the held ball's flags alone.
    Wait(0.15);
    EXPECT_EQ(Now(), (Flags{true, true, true, true})) << "holding, whatever the release timer did";
    Tap("deal");
    Wait(0.1);
    EXPECT_FALSE(G().DrawActive) << "no deal while a ball is held";
    EXPECT_EQ(Columns()[static_cast<size_t>(c.column)].size(), c.leftBehind);
}

INSTANTIATE_TEST_SUITE_P(Board, ALiftRightAfterADrop,
                         ::testing::Values(QuickLift{"FromAnotherColumn", 2, 0.12, 0},
                                           QuickLift{"FromTheColumnDroppedOnto", 1, 0.22, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Board, DropRulesFromTheTopOfTheTappedColumn) {
    struct Case {
        std::vector<int> target;
        int held;
        bool accepted;
    } cases[] = {
        {{}, 9, true},                      // an empty column takes anything
        {{5}, 5, true},                     // equal
        {{5}, 3, true},                     // lower
        {{3}, 5, false},                    // higher
        {{9, 8, 7, 6, 5, 4, 3}, 2, false},  // lower, but the column is full
        {{9, 8, 7, 6, 5, 4, 3}, 3, true},   // equal on a full column
    };
    // Onto its own column: the top is then the ball that was below the lifted one.
    struct Own {
        int below, held;
        bool putBack;
    } own[] = {{5, 3, true}, {3, 5, false}};
    for (const auto& c : own) {
        SCOPED_TRACE(::testing::Message() << "own column, " << c.held << " over " << c.below);
        // Each case needs a fresh board, so the fixture is restarted by hand; the last SetUp is
        // paired with the TearDown that the test library runs.
        TearDown();
        SetUp();
        Stack(3, {c.below, c.held});
        Tap("column-3");
        Wait(0.2);
        Sounds();
        Tap("column-3");
        // Both cases end with the same column, so the error sound is what tells a put-back from a
        // refusal.
        EXPECT_EQ(Has(Sounds(), "MoveError"), !c.putBack);
        Wait(1.5);
        EXPECT_EQ(Columns()[3], (std::vector<int>{c.below, c.held}));
        EXPECT_TRUE(G().canmove);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "held " << c.held << " onto " << c.target.size() << " balls");
        TearDown();
        SetUp();
        Stack(4, {c.held});
        Stack(2, c.target);
        Tap("column-4");
        Wait(0.2);
        Tap("column-2");
        Wait(1.2);
        // Growth alone does not show acceptance, because a merge need not lengthen the column: a 5
        // dropped on {5} leaves {6}, still one ball but a different one. An empty target has no
        // contents to compare, so there growth decides.
        bool inTarget =
            Columns()[2].size() > c.target.size() || (c.target.size() && Columns()[2] != c.target);
        EXPECT_EQ(inTarget, c.accepted);
        EXPECT_EQ(Columns()[4].empty(), c.accepted) << "a refused ball goes back to its column";
        EXPECT_TRUE(G().canmove);
        EXPECT_FALSE(G().moveBall);
    }
}

TEST_F(Board, RefusedDropTravelsThereAndBackWithTheErrorSound) {
    Stack(0, {5});
    Stack(1, {3});
    Tap("column-0");
    Wait(0.2);
    Sounds();
    Tap("column-1");
    auto s = Sounds();
    EXPECT_TRUE(Has(s, "MoveError"));
    EXPECT_FALSE(G().canmove);
    Wait(5.0 / 60);  // the first tween ends on the sixth frame, the tap's own frame included
    Object* held = G().BallChoise.get();
    ASSERT_NE(held, nullptr);
    EXPECT_NEAR(held->position().x, Gamecontroll::instance->ColumAt(1).spaw.x, 1e-3)
        << "first at the tapped column";
    Wait(0.1);
    EXPECT_FALSE(G().BallChoise) << "back at its own spawn point, dropped";
    EXPECT_FALSE(G().canmove);
    // Letting go and reopening are separate steps: the ball is released at its spawn point first,
    // and canmove returns within the next 0.25 s.
    Wait(0.25);
    EXPECT_TRUE(G().canmove);
    Wait(0.6);
    EXPECT_EQ(Columns()[0], (std::vector<int>{5}));
}

TEST_F(Board, NothingIsLiftedWhileADealRunsButAHeldBallCanBeDropped) {
    Stack(0, {4});
    Stack(1, {4});
    // Set by hand to stand for a running deal. A lift is refused under it, but a drop is accepted,
    // or a ball lifted before the deal would stay held.
    G().DrawActive = true;
    Tap("column-0");
    EXPECT_FALSE(G().Choise);
    G().DrawActive = false;
    Tap("column-0");
    Wait(0.2);
    G().DrawActive = true;
    Tap("column-1");
    EXPECT_FALSE(G().Choise) << "the drop went through";
}

// ---- merges ----

TEST_F(Board, EqualBallsMergeIntoTheNextNumberAndScoreIt) {
    Stack(0, {3});
    Stack(1, {3});
    Tap("column-0");
    Wait(0.2);
    Tap("column-1");
    Wait(1.0);
    EXPECT_EQ(Columns()[1], (std::vector<int>{4}));
    EXPECT_EQ(G().Score, 4);
    EXPECT_EQ(PoolBall::poolball->BallActive.size(), 1u);
    EXPECT_TRUE(Has(Sounds(), "Hop"));
    EXPECT_EQ(rt().store().GetInt("score"), 4) << "merges save the game";
}

TEST_F(Board, ALandingMergeGoesOnAsAFallingChain) {
    // The dropped 4 merges to 5, which falls onto the 5 below and makes 6. The first merge scores
    // 5 and the second scores 6 twice, 17 in all.
    Stack(0, {5, 4});
    Stack(1, {4});
    Tap("column-1");
    Wait(0.2);
    Tap("column-0");
    // While the chain runs the column takes no taps.
    bool closed = false;
    for (int i = 0; i < 90 && !closed; ++i) {
        Wait(1.0 / 60);
        closed = !G().ColumAt(0)._canChoise;
    }
    EXPECT_TRUE(closed);
    Wait(1.5);
    EXPECT_EQ(Columns()[0], (std::vector<int>{6}));
    EXPECT_EQ(G().Score, 5 + 6 + 6) << "the falling merge is the combo's second merge: it pays twice";
    EXPECT_TRUE(G().ColumAt(0)._canChoise);
}

TEST_F(Board, AChainsNextMergeFollowsAfterTheMoveAndTheScaleUp) {
    Stack(0, {6, 5, 4});
    Stack(1, {4});
    Tap("column-1");
    Wait(0.2);
    Tap("column-0");
    std::vector<double> merges;
    long long seen = Ball::mergeCount;
    for (int i = 0; i < 120; ++i) {
        Wait(1.0 / 60);
        for (; seen < Ball::mergeCount; ++seen)
            merges.push_back(Time::time());
    }
    ASSERT_EQ(merges.size(), 3u);
    EXPECT_EQ(Columns()[0], (std::vector<int>{8})) << "7, raised by one for a falling chain of two";
    // A move and a scale-up each take G().time, hence twice that between merges. Times are sampled
    // once a frame, so an error of one and a half frames is allowed.
    for (size_t i = 1; i < merges.size(); ++i)
        EXPECT_NEAR(merges[i] - merges[i - 1], 2 * G().time, 1.5 / 60) << "merge " << i + 1;
}

TEST_F(Board, NumbersAboveTwentyReuseTheLooksButShowTheirOwnNumber) {
    Object* a = PlaceBall(0, 21);
    Object* b = PlaceBall(1, 1);
    Object* c = PlaceBall(2, 40);
    auto& style = *Stylecontroll::instance;
    // Looks repeat after twenty numbers, counted from 1: 21 looks like 1 and 40 looks like 20. A
    // plain remainder of 40 by 20 would give 0, not 20.
    EXPECT_EQ(a->GetComponent<Image>()->sprite, b->GetComponent<Image>()->sprite);
    EXPECT_EQ(c->GetComponent<Image>()->sprite, style.BallSprite.at(20));
    EXPECT_EQ(a->GetComponent<Ball>()->NumberText->text, "21");
}

TEST_F(Board, TextPositionFollowsTheStyleNumber) {
    struct Case {
        const char* key;
        Vec3 pos;
    } cases[] = {{"cho", {0, -15, 0}},
                 {"meo", {0, -15, 0}},
                 {"among", {15, 17, 0}},
                 {"ballnumber", {0, 10, 0}},
                 {"water", {0, 15, 0}}};
    Object* o = PlaceBall(0, 2);
    for (const auto& c : cases) {
        Stylecontroll::instance->ChangeStyle(c.key);
        // The style is switched while the ball is already on the board, so ChangeColor is called
        // to apply the new style's text offset to it.
        o->GetComponent<Ball>()->ChangeColor();
        EXPECT_EQ(o->GetComponent<Ball>()->BallTextTF->localPosition(), c.pos) << c.key;
    }
}

// ---- pools ----

TEST_F(Board, PoolLendsTheLongestRestingBallAndTakesItBackAtTheEnd) {
    auto& pool = *PoolBall::poolball;
    EXPECT_EQ(pool.BallNotActive.size(), 36u);
    // The pool works as a queue: balls are lent from the front and return to the back, so a ball
    // just returned waits behind those that have rested longer.
    Object* first = pool.BallNotActive.front().get();
    Object* lent = pool.GetBall({0, 0, 0});
    EXPECT_EQ(lent, first);
    EXPECT_EQ(pool.BallActive.back().get(), lent);
    pool.DeActiveBall(*lent);
    EXPECT_EQ(pool.BallNotActive.back().get(), lent);
    EXPECT_FALSE(lent->activeSelf());
    for (int i = 0; i < 36; ++i)
        ASSERT_NE(pool.GetBall({0, 0, 0}), nullptr);
    Log::ClearRecent();
    EXPECT_EQ(pool.GetBall({0, 0, 0}), nullptr) << "an empty pool lends nothing";
    EXPECT_TRUE(Log::Contains("PoolBall"));
}

TEST_F(Board, EffectPoolsHandOutInRotationAndWarnOnUnknownTags) {
    auto& fx = *ObjectPooler::Instance;
    size_t n = fx.poolDictionary.at("addball").size();
    Object* first = fx.SpawnFromPool("addball", {1, 2, 0}, {});
    // Nothing is handed back between these calls: after n spawns the rotation reaches the first
    // object again and reuses it, even if its effect is still showing.
    for (size_t i = 1; i < n; ++i)
        fx.SpawnFromPool("addball", {}, {});
    EXPECT_EQ(fx.SpawnFromPool("addball", {}, {}), first);
    for (const char* tag : {"deleteball", "diamonimage"})
        EXPECT_NE(fx.SpawnFromPool(tag, {}, {}), nullptr) << tag;
    Log::ClearRecent();
    EXPECT_EQ(fx.SpawnFromPool("sparkle", {}, {}), nullptr);
    EXPECT_TRUE(Log::Contains("Pool whit tagsparkledoesnt excist"));
}

// ---- saving ----

TEST_F(Board, EverySaveOfAFrameIsOneWriteOfTheBoardFile) {
    Stack(0, {2});
    auto& data = *DataControll::instance;
    long long before = data.boardWrites();
    // Twenty calls in one frame must cost at most one file write, and none when the board is
    // unchanged; the score reaches the store regardless.
    G().Score = 77;
    for (int i = 0; i < 20; ++i)
        data.SaveData();
    Wait(1.0 / 60);
    EXPECT_EQ(data.boardWrites(), before) << "the board did not change: the file already holds it";
    EXPECT_EQ(rt().store().GetInt("score"), 77);
    EXPECT_EQ(rt().store().GetString("Playagain"), "true");
    Object* extra = PlaceBall(3, 9);
    for (int i = 0; i < 20; ++i)
        data.SaveData();
    Wait(1.0 / 60);
    EXPECT_EQ(data.boardWrites(), before + 1) << "one write for the frame";
    PoolBall::poolball->DeActiveBall(*extra);
    G().ColumAt(3).Balllist.clear();
    Wait(1.0 / 60);
    EXPECT_EQ(data.boardWrites(), before + 2) << "a ball leaving the board is saved without any call";
    // The write may still be under way, so the file is read after it has finished.
    data.WaitForBoardFile();
    auto text = Files::ReadAll(dir_.File("Datatumbloo.json"));
    ASSERT_TRUE(text);
    auto j = nlohmann::json::parse(*text);
    ASSERT_EQ(j["balls"].size(), 1u);
    EXPECT_EQ(j["balls"][0]["IDBall"], 2);
    EXPECT_EQ(j["balls"][0]["IDColum"], 0);
    EXPECT_EQ(j["balls"][0]["IDrow"], 1);
}

TEST_F(Board, LoadingReadsTheRecordsIntoTheController) {
    DataControll::instance->WaitForBoardFile();  // the game's own writes are done with the file
    ASSERT_TRUE(Files::WriteAtomic(
        dir_.File("Datatumbloo.json"),
        R"({"balls":[{"IDBall":4,"IDColum":2,"IDrow":1},{"IDBall":7,"IDColum":2,"IDrow":2}]})"));
    G().oldballs.clear();
    DataControll::instance->LoadData();
    ASSERT_EQ(G().oldballs.size(), 2u);
    EXPECT_EQ(G().oldballs[1].IDBall, 7);
    EXPECT_EQ(G().oldballs[1].IDrow, 2);
}

// ---- physics feel ----

namespace {
// Counts contacts that begin with another ball; resting on the floor adds nothing.
struct Landings : Component {
    int balls = 0;
    void OnCollisionEnter2D(const Collision2D& c) override {
        if (c.gameObject->tag == "ball") ++balls;
    }
};
}  // namespace

TEST_F(Board, ABallFallsToAnEmptyFloorInAboutHalfASecond) {
    Object* b = PlaceBall(2, 1);
    float startY = b->position().y;
    double landed = -1;
    for (int i = 0; i < 120 && landed < 0; ++i) {
        float before = b->position().y;
        Wait(1.0 / 60);
        // Landing is taken as the first frame with almost no movement. The first four frames are
        // skipped, since a ball starting from rest barely moves there either.
        if (i > 3 && std::abs(b->position().y - before) < 0.01f) landed = (i + 1) / 60.0;
    }
    EXPECT_GT(landed, 0.35);
    EXPECT_LT(landed, 0.7);
    EXPECT_LT(b->position().y, startY);
    EXPECT_FLOAT_EQ(b->position().x, G().ColumAt(2).spaw.x);
}

TEST_F(Board, ASevenBallStackRestsStillInsideItsColumnWithOneContactPerLanding) {
    std::vector<Object*> balls;
    for (int v = 7; v >= 1; --v) {
        // The values run 14, 12 and so on down to 2: each is lower than the one below it and no
        // two are equal, so nothing merges and the stack reaches seven, a full column.
        balls.push_back(PlaceBall(0, v * 2));
        balls.back()->AddComponent<Landings>();
        Wait(0.7);
    }
    std::vector<Vec3> rest;
    for (Object* b : balls)
        rest.push_back(b->position());
    Wait(2.0);
    Rect column = G().Colum[0]->WorldRect();
    for (size_t i = 0; i < balls.size(); ++i) {
        Vec3 p = balls[i]->position();
        EXPECT_NEAR(p.y, rest[i].y, 1.0) << "ball " << i << " moved while resting";
        EXPECT_FLOAT_EQ(p.x, G().ColumAt(0).spaw.x);
        // 68 is half of the 136 spacing checked below, so these two bounds use the ball's top and
        // bottom edges.
        EXPECT_LT(p.y + 68, G().ColumAt(0).spaw.y - 60) << "below the spawn point";
        EXPECT_GT(p.y - 68, column.center.y - column.size.y / 2 - 1) << "inside the column picture";
        if (i > 0) {
            EXPECT_NEAR(p.y - balls[i - 1]->position().y, 136, 3) << "no sinking into the ball below";
        }
        int expected = (i == 0 || i + 1 == balls.size()) ? 1 : 2;  // the one below, the one above
        // The count covers the ball's own landing and that of the next ball on top of it. A higher
        // number would mean that contact was lost and made again while the stack settled.
        EXPECT_EQ(balls[i]->GetComponent<Landings>()->balls, expected) << "ball " << i;
    }
}
