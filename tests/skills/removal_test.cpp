// What each skill takes off a prepared board, where the highest ball ends, and the removal effect
// the three share.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/log.h"
#include "skills_fixture.h"

namespace {
struct TakeCase {
    const char* name;
    int skill;
    Board before;
    Board after;
    // Where the highest ball stands afterwards (column, row from 1); -1 when the board is empty.
    int highestColumn;
    int highestRow;
    bool spent;  // the use was spent (a use that takes nothing is kept)
};
void PrintTo(const TakeCase& c, std::ostream* os) {
    *os << c.name;
}

// The highest ball by the skills' rule: board order, bottom first, the first of equal numbers.
Object* Highest() {
    Object* best = nullptr;
    int id = 0;
    for (Object* c : Gamecontroll::instance->Colum)
        for (auto& b : c->GetComponent<Columcontroll>()->Balllist)
            if (!best || b->GetComponent<Ball>()->IDBall > id)
                best = b.get(), id = b->GetComponent<Ball>()->IDBall;
    return best;
}

class WhatASkillTakes : public SkillsFixture, public ::testing::WithParamInterface<TakeCase> {};
}  // namespace

TEST_P(WhatASkillTakes, TheRightBallsGoAndTheHighestStays) {
    const TakeCase& c = GetParam();
    Lay(c.before);
    ASSERT_EQ(Columns(), Five(c.before)) << "the prepared board did not settle as laid";
    Object* highest = Highest();
    Press(c.skill);
    Wait(2.0);  // the 1.2 s effect and the fall of what was above the doomed balls
    EXPECT_EQ(Columns(), Five(c.after));
    // Rows are renumbered from the bottom, and the pool has every doomed ball back.
    Board rows = Rows();
    size_t left = 0;
    for (auto& col : rows) {
        for (size_t r = 0; r < col.size(); ++r)
            EXPECT_EQ(col[r], static_cast<int>(r) + 1);
        left += col.size();
    }
    EXPECT_EQ(PoolBall::poolball->BallActive.size(), left);
    EXPECT_EQ(SavedBoard(), Five(c.after)) << "the saved board is the board";
    if (c.highestColumn >= 0) {
        ASSERT_TRUE(highest && highest->activeInHierarchy());
        const Ball& h = *highest->GetComponent<Ball>();
        EXPECT_EQ(h.IDColum, c.highestColumn);
        EXPECT_EQ(h.IDrow, c.highestRow);
        EXPECT_TRUE(G().ColumAt(c.highestColumn).Holds(*highest));
    }
    const char* spentKey[] = {"", "itemsp1", "itemsp2", "itemsp3"};
    EXPECT_EQ(rt().store().GetString(spentKey[c.skill]), c.spent ? "True" : "");
    EXPECT_EQ(Balance(), 0.0f) << "a free use costs nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Skills, WhatASkillTakes,
    ::testing::Values(
        // Skill 1: the tallest column, the first of equal heights.
        TakeCase{"FirstOfTwoTallestColumnsIsEmptied",
                 1,
                 {{1, 2, 3}, {4, 5, 6, 7, 8}, {6, 5, 4, 3, 2}, {12, 8}},
                 {{1, 2, 3}, {}, {6, 5, 4, 3, 2}, {12, 8}},
                 3,
                 1,
                 true},
        TakeCase{
            "HighestInTheMiddleDropsToTheBottom", 1, {{2}, {3, 12, 4, 5}, {1}}, {{2}, {12}, {1}}, 1, 1, true},
        TakeCase{"SingleBallsTheFirstNonEmptyGoes", 1, {{}, {4}, {9}, {3}}, {{}, {}, {9}, {3}}, 2, 1, true},
        TakeCase{"SingleBallTallestIsTheHighest", 1, {{9}, {4}, {3}}, {{9}, {4}, {3}}, 0, 1, false},
        // Skill 2: the top two balls of every column.
        TakeCase{
            "TopTwoOfEveryColumn", 2, {{12, 2, 3, 4}, {5, 6}, {7}, {}}, {{12, 2}, {}, {}, {}}, 0, 1, true},
        TakeCase{"HighestOnTopFallsOntoRowThree", 2, {{1, 2, 3, 4, 12}}, {{1, 2, 3, 12}}, 0, 4, true},
        TakeCase{"OfEqualHighestTheFirstFoundStays", 2, {{3, 12}, {4, 12}}, {{12}, {}}, 0, 1, true},
        // Skill 3: all but the bottom ball.
        TakeCase{
            "OnlyTheBottomRowStays", 3, {{12, 1, 2, 3, 4, 5}, {6, 7, 8}, {9}}, {{12}, {6}, {9}}, 0, 1, true},
        TakeCase{"HighestInRowFourLandsOnTheBottomBall", 3, {{1, 2, 3, 12, 4, 5}}, {{1, 12}}, 0, 2, true},
        TakeCase{"NothingAboveTheBottomRowKeepsTheUse", 3, {{4}, {}, {9}}, {{4}, {}, {9}}, 2, 1, false},
        // A board of one ball: every skill takes nothing and spends nothing.
        TakeCase{"OneBallSkill1", 1, {{}, {}, {7}}, {{}, {}, {7}}, 2, 1, false},
        TakeCase{"OneBallSkill2", 2, {{}, {}, {7}}, {{}, {}, {7}}, 2, 1, false},
        TakeCase{"OneBallSkill3", 3, {{}, {}, {7}}, {{}, {}, {7}}, 2, 1, false},
        TakeCase{"EmptyBoard", 1, {}, {}, -1, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkillsFixture, Skill1LeavesTheHighestBallRestingUntilTheDoomedBallsGo) {
    Lay({{}, {3, 12, 4, 5}});
    Object* high = G().ColumAt(1).Balllist[1].get();
    const float restY = high->position().y;
    Press(1);
    Wait(1.0);
    EXPECT_NEAR(high->position().y, restY, 2.0f) << "it stands on the fading balls";
    Wait(1.0);
    EXPECT_LT(high->position().y, restY - 100) << "it fell once they went";
    EXPECT_EQ(Columns()[1], (std::vector<int>{12}));
}

TEST_F(SkillsFixture, TheRemovalFadesStretchesThenReturnsTheBallsWithABurstAndASound) {
    Lay({{9, 1, 2, 3}});
    Object* top = G().ColumAt(0).Balllist[3].get();
    Object* below = G().ColumAt(0).Balllist[1].get();
    const float belowY = below->position().y;
    Sounds();
    Press(2);
    // Skills 2 and 3: the doomed balls touch nothing at once.
    EXPECT_FALSE(top->GetComponent<BoxCollider>()->colliderEnabled());
    EXPECT_FALSE(top->GetComponent<Body>()->simulated());
    EXPECT_TRUE(Items().Removing(*top));
    Wait(0.5);
    const Color half = top->GetComponent<Image>()->color;
    EXPECT_GT(half.g, 0.2f) << "half way to the doomed colour";
    EXPECT_LT(half.g, 1.0f);
    Wait(0.6);
    const Color& doomed = top->GetComponent<Image>()->color;
    EXPECT_NEAR(doomed.r, 1.0f, 0.01f);
    EXPECT_NEAR(doomed.g, 0.2f, 0.01f);
    EXPECT_NEAR(doomed.b, 0.4f, 0.01f);
    Wait(0.05);
    EXPECT_GT(top->localScale().y, top->localScale().x) << "it stretches upward before it goes";
    EXPECT_TRUE(top->activeInHierarchy());
    Wait(0.2);
    EXPECT_FALSE(top->activeInHierarchy()) << "back in the pool after 1.2 s";
    EXPECT_FALSE(Items().Removing(*top));
    EXPECT_EQ(top->localScale().y, 1.0f);
    EXPECT_TRUE(top->GetComponent<BoxCollider>()->colliderEnabled()) << "it is lent again as a whole ball";
    EXPECT_NEAR(below->position().y, belowY, 2.0f) << "the balls kept do not move";
    auto sounds = Sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "No"), sounds.end());
}

TEST_F(SkillsFixture, ASkillThatEmptiesTheFullColumnTakesTheCountdownAway) {
    Lay({{1, 2, 3, 4, 5, 6, 7}, {9}});
    G().StartCheckLost();  // as the deal that filled it would
    ASSERT_TRUE(G().lost);
    Wait(1.0);
    ASSERT_TRUE(Panels()["countdown"].get<bool>());
    Press(1);
    Wait(0.2);
    EXPECT_FALSE(G().lost);
    EXPECT_FALSE(Panels()["countdown"].get<bool>());
    Wait(12);
    EXPECT_FALSE(Panels()["continue"].get<bool>()) << "the countdown does not run out later";
}

TEST_F(SkillsFixture, NoRowIsDealtOntoTheBallsSkill1IsTakingAway) {
    // Two columns above three balls: the deal deals three rows.
    Lay({{1, 2, 3, 4, 5, 6, 7}, {20, 2}, {2, 1, 4, 1}, {2, 3, 1, 2, 4}, {2, 3}});
    G().numberValue = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Press(1);
    const Board emptied = Columns();
    Wait(0.1);
    // Rows dealt onto the fading balls would stand above the spawn point and push each other out
    // of order: the column's list would no longer say which ball is on top.
    Tap("deal");
    Wait(0.8);
    EXPECT_EQ(Columns(), emptied) << "the deal waits for the fading balls to go";
    Wait(0.5);
    Tap("deal");
    Wait(5.0);
    const auto& list = G().ColumAt(0).Balllist;
    EXPECT_EQ(list.size(), 3u);
    for (size_t k = 1; k < list.size(); ++k)
        EXPECT_GT(list[k]->position().y, list[k - 1]->position().y) << "ball " << k << " is out of order";
}

TEST_F(SkillsFixture, ADealTappedWhileSkill3sBallsFadeWaitsForThemToComeBackToThePool) {
    // Thirty balls, of which skill 3 takes twenty-five: the pool keeps six, the deal needs fifteen.
    Lay({{9, 2, 1, 2, 1, 2}, {1, 2, 1, 2, 1, 2}, {2, 1, 2, 1, 2, 1}, {1, 2, 1, 2, 1, 2}, {2, 1, 2, 1, 2, 1}});
    G().numberValue = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Log::ClearRecent();
    Press(3);
    const Board kept = Columns();
    ASSERT_EQ(kept, (Board{{9}, {1}, {2}, {1}, {2}}));
    Wait(0.1);
    Tap("deal");
    Wait(0.8);
    EXPECT_EQ(Columns(), kept) << "no rows with gaps: the deal waits for the fading balls";
    Wait(0.5);
    const int before = PoolBall::poolball->lent;
    Tap("deal");
    Wait(0.05);
    Wait(1.2);  // three rows, half a second apart
    EXPECT_EQ(PoolBall::poolball->lent - before, 15) << "three whole rows";
    for (const auto& l : Log::Recent())
        EXPECT_NE(l.level, Log::Level::Error) << l.text;
}
