// Scores and ball numbers at the ends of their range: they stop there, never wrap round.
#include <gtest/gtest.h>

#include <climits>

#include "board/ball.h"
#include "board/gamecontroll.h"
#include "board/savedboard.h"
#include "support/fixture.h"
#include "themes/stylecontroll.h"

namespace {
class Limits : public BoardFixture {};
}  // namespace

TEST_F(Limits, TheScoreStopsAtItsLargestValue) {
    struct Case {
        const char* name;
        int score;
        bool combo;  // the merge is the second of a combo and pays twice
    } cases[] = {{"one merge", INT_MAX - 2, false}, {"a combo's second merge", INT_MAX - 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBoard();
        G().Score = c.score;
        if (c.combo) G().Combovalue = 1;
        Stack(0, {3});
        Stack(1, {3});
        Move(1, 0);
        EXPECT_EQ(Columns()[0], (std::vector<int>{4}));
        EXPECT_EQ(G().Score, INT_MAX);
        EXPECT_EQ(rt().store().GetInt("score"), INT_MAX);
        if (c.combo) {
            EXPECT_EQ(rt().store().GetInt("hightestscore"), INT_MAX) << "the combo stores the best score";
        }
    }
}

TEST_F(Limits, BallNumbersStopAtTheLargestTheGameReaches) {
    const int top = SavedBoard::kMaxBallNumber;
    Stack(0, {top});
    Stack(1, {top});
    Move(1, 0);
    EXPECT_EQ(Columns()[0], (std::vector<int>{top})) << "two of the largest make the largest";
    G().AddBall(INT_MIN);  // refused, no arithmetic on it
    G().AddBall(INT_MAX);
    EXPECT_EQ(G().MaxBallID, top);
    // Any number is drawn with one of the twenty looks.
    auto& style = *Stylecontroll::instance;
    for (int n : {INT_MIN, -1, 0, INT_MAX}) {
        Object* o = PlaceBall(2, 1);
        Ball& b = *o->GetComponent<Ball>();
        b.IDBall = n;
        b.ChangeColor();
        long long k = ((static_cast<long long>(n) - 1) % 20 + 20) % 20 + 1;
        EXPECT_EQ(b.BallImage->sprite, style.BallSprite.at(static_cast<int>(k))) << n;
    }
}

TEST_F(GameFixture, ANegativeStoredScoreStartsFromZero) {
    Make();
    MarkTutorialDone();
    rt().store().SetInt("score", -50);
    rt().store().SetString("Playagain", "true");
    StartGame(0.1);
    EXPECT_EQ(G().Score, 0);
}
