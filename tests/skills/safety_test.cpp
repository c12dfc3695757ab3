// A skill never corrupts the board: a press while the board is busy or covered is ignored (and acts
// once it is at rest again), and the saved board holds all the doomed balls or none at every frame.
#include <gtest/gtest.h>

#include <functional>

#include "skills_fixture.h"

namespace {
class BusyBoard;
struct BusyCase {
    const char* name;
    std::function<void(BusyBoard&)> busy;  // puts the game where a press must wait
    std::function<void(BusyBoard&)> rest;  // and back to rest
};
void PrintTo(const BusyCase& c, std::ostream* os) {
    *os << c.name;
}

class BusyBoard : public SkillsFixture, public ::testing::WithParamInterface<BusyCase> {
  public:
    using SkillsFixture::Columns;
    using SkillsFixture::rt;
    using SkillsFixture::Tap;
    using SkillsFixture::Wait;
    // Frames until `done`, at most `seconds`.
    void Until(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < seconds * 60 && !done(); ++i)
            session().Frame();
    }
    int Removing() {
        int n = 0;
        for (auto& b : PoolBall::poolball->BallActive)
            n += Items().Removing(*b);
        return n;
    }
};
}  // namespace

TEST_P(BusyBoard, APressIsIgnoredUntilTheBoardIsAtRest) {
    Lay({{9, 1, 2, 3, 4}, {3, 4}, {}, {2}, {2}});  // the merge of the 2s makes no new highest
    auto& store = rt().store();
    store.SetString("itemsp1", "True");
    store.SetInt("Item1diamonvalue", 150);
    SetBalance(1000);
    Items().CheckItem();
    GetParam().busy(*this);
    ASSERT_FALSE(Items().Ready());
    const int before = Removing();

    Items().Item1();
    Items().Item3();
    EXPECT_EQ(Removing(), before) << "no ball was doomed";
    EXPECT_FLOAT_EQ(Balance(), 1000) << "nothing was charged";
    EXPECT_EQ(store.GetInt("Item1diamonvalue"), 150);
    EXPECT_EQ(store.GetString("itemsp3"), "") << "the free use is kept";
    EXPECT_FALSE(Panels()["getitem"].get<bool>());

    GetParam().rest(*this);
    Wait(2.0);
    ASSERT_TRUE(Items().Ready());
    Items().Item3();
    EXPECT_EQ(store.GetString("itemsp3"), "True") << "at rest the same press acts";
}

INSTANTIATE_TEST_SUITE_P(
    Skills, BusyBoard,
    ::testing::Values(
        BusyCase{"DealRunning",
                 [](BusyBoard& f) {
                     f.Tap("deal");
                     f.Wait(0.1);
                     ASSERT_TRUE(Gamecontroll::instance->DrawActive);
                 },
                 [](BusyBoard& f) { f.Until([] { return !Gamecontroll::instance->DrawActive; }, 5); }},
        BusyCase{"BallLifted",
                 [](BusyBoard& f) {
                     f.Tap("column-1");
                     f.Wait(0.3);
                     ASSERT_TRUE(Gamecontroll::instance->BallChoise);
                 },
                 [](BusyBoard& f) {
                     // The lifted ball is still the player's to drop.
                     f.Tap("column-2");
                     f.Wait(1.0);
                     EXPECT_EQ(f.Columns()[2], (std::vector<int>{4}));
                     EXPECT_EQ(f.Columns()[1], (std::vector<int>{3}));
                 }},
        BusyCase{"MergeRunning",
                 [](BusyBoard& f) {
                     f.Tap("column-4");
                     f.Wait(0.2);
                     f.Tap("column-3");
                     f.Until([] { return Gamecontroll::instance->ColumAt(3).mergesRunning > 0; }, 2);
                     ASSERT_GT(Gamecontroll::instance->ColumAt(3).mergesRunning, 0);
                 },
                 [](BusyBoard& f) { f.Wait(1.0); }},
        BusyCase{"PauseMenuOpen",
                 [](BusyBoard& f) {
                     f.Tap("settings");
                     f.Wait(0.6);
                 },
                 [](BusyBoard& f) {
                     f.Tap("setting-close");
                     f.Wait(1.0);
                 }},
        BusyCase{"AdvertisementOnScreen",
                 [](BusyBoard& f) {
                     Gamecontroll::instance->_CheckADS = true;  // as every advertisement point does
                     f.rt().SendPause(true, Runtime::Hold::Advertisement);
                 },
                 [](BusyBoard& f) { f.rt().SendPause(false, Runtime::Hold::Advertisement); }},
        BusyCase{"EarlierRemovalPlaying",
                 [](BusyBoard& f) {
                     Itemcontroller::instance->Item2();
                     f.Wait(0.3);
                 },
                 [](BusyBoard& f) { f.Wait(1.0); }}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
struct StepCase {
    int skill;
    Board before;
    Board after;
};
void PrintTo(const StepCase& c, std::ostream* os) {
    *os << "skill " << c.skill;
}
class OneStep : public SkillsFixture, public ::testing::WithParamInterface<StepCase> {};
}  // namespace

// A kill can land after any frame; the board file then holds what that frame's end wrote. Once the
// press's frame is over it must hold the board without any doomed ball, through the whole effect.
TEST_P(OneStep, TheSavedBoardHoldsAllDoomedBallsOrNone) {
    const StepCase& c = GetParam();
    Lay(c.before);
    ASSERT_EQ(SavedBoard(), Five(c.before));
    Press(c.skill);
    const Board after = Five(c.after);
    EXPECT_EQ(Columns(), after) << "the doomed balls left their columns at the press";
    for (int frame = 0; frame < 90; ++frame) {
        ASSERT_EQ(SavedBoard(), after) << "frame " << frame << " after the press";
        Wait(1.0 / 60);
    }
    EXPECT_EQ(Columns(), after);
}

INSTANTIATE_TEST_SUITE_P(Skills, OneStep,
                         ::testing::Values(StepCase{1, {{1, 12, 3, 4}, {5}}, {{12}, {5}}},
                                           StepCase{2, {{1, 2, 3, 4}, {12, 5}}, {{1, 2}, {12}}},
                                           StepCase{3, {{1, 2, 3}, {4, 12, 5}}, {{1}, {4, 12}}}));

TEST_F(SkillsFixture, AGameClosedDuringTheEffectResumesWithoutTheDoomedBalls) {
    Lay({{9, 1, 2, 3}, {4, 5, 6}});
    Press(3);
    Wait(0.5);
    Restart();
    StartGame(4.0);
    EXPECT_EQ(Columns(), Five({{9}, {4}}));
    EXPECT_EQ(PoolBall::poolball->BallActive.size(), 2u);
    EXPECT_EQ(rt().store().GetString("itemsp3"), "True");
}

// The diamonds were stored at the press and the board file at the frame's end: a kill between the
// two took the price for balls that came back. The board without them is on disk first.
TEST_F(SkillsFixture, APaidUseHasTheBoardWithoutTheDoomedBallsOnDiskBeforeItCharges) {
    for (int skill : {1, 2}) {
        ClearBoard();
        Wait(0.5);
        Lay({{1, 12, 3, 4}, {5}});
        auto& store = rt().store();
        store.SetString(skill == 1 ? "itemsp1" : "itemsp2", "True");  // the free use is spent
        SetBalance(1000);
        Items().CheckItem();
        ASSERT_TRUE(Items().Ready());
        // Called between two frames: the disk now is what a kill right after the press leaves.
        skill == 1 ? Items().Item1() : Items().Item2();
        ASSERT_LT(Balance(), 1000) << "skill " << skill << " charged";
        EXPECT_EQ(SavedBoard(), Five(skill == 1 ? Board{{12}, {5}} : Board{{1, 12}})) << "skill " << skill;
        Wait(2.0);
    }
}
