// Reduce motion: the same game gives the same board and score either way; what moved for show
// jumps or fades instead, on the animations' own timing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "board/ball.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "platform/ads.h"
#include "platform/particles.h"
#include "screens/congratulationpanel.h"
#include "screens/uieffect.h"
#include "skills/itemcontroller.h"
#include "support/fixture.h"

namespace {
// Plays the same game with reduced motion off and on and checks that only the show changes:
// columns, score and diamonds agree, while slides, flights and stretches become jumps and fades of
// the same length. Each game starts from an emptied data folder with a fixed seed and scripted
// ads, so two runs differ only in the stored reducemotion setting. One test compares whole
// playthroughs, one does so on the real executable, and the others look at a single effect partway
// through and after its end. Those waits are fitted to the animations' lengths and have to change
// with them.
bool Shown(const Ref<Object>& o) {
    return o && o->activeInHierarchy();
}

struct Checkpoint {
    std::vector<std::vector<int>> columns;
    int score;
    float diamonds;
    bool operator==(const Checkpoint&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Checkpoint; without it a mismatch would not print in readable form.
void PrintTo(const Checkpoint& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.columns) << " score " << c.score << " diamonds " << c.diamonds;
}

class Motion_ : public GameFixture {
  protected:
    // Can be called once per setting within a test. The old session goes before its files are
    // deleted, and the settings are written after Make, which provides the store, and before
    // StartGame.
    void Begin(bool reduced, uint32_t seed = 11) {
        session_.reset();
        for (auto& e : std::filesystem::directory_iterator(dir_.path()))
            std::filesystem::remove_all(e.path());
        // Assigned over instead of replaced, so the address given to services_.ads stays good
        // while nothing of the previous run's ad remains.
        sdk_ = Ads::ScriptedAds{};
        sdk_.rewardedAvailable = true;
        services_.ads = &sdk_;
        Make(seed);
        MarkTutorialDone();
        rt().store().SetString("soundvalue", "true");
        rt().store().SetString("reducemotion", reduced ? "True" : "False");
        rt().store().SetInt("tut1skill", 1);
        StartGame(3.5);
    }
    // Values run from the bottom up. Neighbours must differ, or the balls would merge while the
    // column is being built.
    void Stack(int col, std::vector<int> values) {
        for (int v : values) {
            PlaceBall(col, v);
            Wait(0.6);
        }
    }
    // The first tap lifts the top ball and the second drops it. The caller gives the settling time
    // because a chain needs longer than a plain move: 3 seconds against 1.
    void Move(int from, int to, double settle) {
        Tap("column-" + std::to_string(from));
        Wait(0.2);
        Tap("column-" + std::to_string(to));
        Wait(settle);
    }
    void Deal() {
        Tap("deal");
        Wait(4.0);
    }
    // 1 + 1 lands as 2 and falls through 2, 3 and 4: a chain of three, raised by two to 7 (which
    // the congratulation celebrates).
    void Chain() {
        Stack(0, {4, 3, 2, 1});
        Stack(1, {1});
        // Step by step: 1 on 1 makes 2, 2 on 2 makes 3, 3 on 3 makes 4 and 4 on 4 makes 5; the two
        // added for the chain give 7.
        Move(1, 0, 3.0);
        EXPECT_EQ(Columns()[0], (std::vector<int>{7})) << "the chain ran";
        // The panel closes by a different button when it offers a gift, and it has to be closed
        // before play goes on.
        Tap(CongratulationPanel::instance->giftShown() ? "congrat-nothanks" : "congrat-continue");
        Wait(0.5);
    }
    // Diamonds come from the store, not from the counter on screen, so an effect still running
    // does not alter the checkpoint.
    Checkpoint Now() { return {Columns(), G().Score, rt().store().GetFloat("diamon")}; }

    // Deals, skill 1's removal, a falling chain of three (it pays a diamond and sends the fly
    // effect), more deals, a column left full into the continue by video (its clearing stretches
    // the balls away), the pause panel, and a last deal.
    std::vector<Checkpoint> PlayTheScript(bool reduced) {
        Begin(reduced);
        std::vector<Checkpoint> seen;
        Deal();
        Move(0, 4, 1.0);
        Tap("skill-1");  // its removal stretches (or fades) the tallest column away
        Wait(1.6);
        EXPECT_TRUE(Itemcontroller::instance->_Item1used()) << "the skill was used";
        seen.push_back(Now());
        ClearBoard();
        Chain();
        Deal();
        Deal();
        seen.push_back(Now());
        ClearBoard();
        // No two neighbours are equal, so nothing merges and the 3 moved on top becomes the
        // seventh ball, which fills the column.
        Stack(2, {20, 19, 18, 17, 16, 15});
        Stack(3, {3});
        Move(3, 2, 1.0);
        // Waits frame by frame for at most 12 seconds, so a panel that never comes fails the check
        // below instead of hanging the test.
        for (int i = 0; i < 12 * 60 && !Shown(G()._ContinuePanel); ++i)
            Wait(1.0 / 60);
        EXPECT_TRUE(Shown(G()._ContinuePanel));
        Tap("watch");
        sdk_.Reward();
        sdk_.Close();
        Wait(1.5);
        // Of the seven balls the top four are gone and the bottom three stay.
        EXPECT_EQ(Columns()[2], (std::vector<int>{20, 19, 18})) << "the continue cleared";
        Tap("settings");
        Wait(0.6);
        Tap("setting-close");
        Wait(1.0);
        Deal();
        seen.push_back(Now());
        return seen;
    }

    Ads::ScriptedAds sdk_;
};
}  // namespace

TEST_F(Motion_, TheSameGameGivesTheSameBoardAndScoreEitherWay) {
    auto moving = PlayTheScript(false);
    auto still = PlayTheScript(true);
    EXPECT_EQ(still, moving);
    // Guards the comparison above: two runs in which the chain never paid would agree as well.
    EXPECT_GT(moving.back().diamonds, 0) << "the chain paid";
}

// The same on the real executable, from a script: deals, moves and the pause panel.
TEST(MotionScript, TheSameScriptGivesTheSameDumpsEitherWay) {
    auto play = [](const char* reduce) {
        TempDir work;
        // The stream is a temporary, so the script is flushed and closed at the end of this
        // statement, before the executable reads it.
        std::ofstream(work.File("s.txt"))
            << "set tut string tut\nset reducemotion string " << reduce
            << "\nwait 4.5\ntap column-0\nwait 0.3\ntap column-3\nwait 1\n"
               "tap deal\nwait 4\ntap settings\nwait 1\ntap setting-close\nwait 1\n"
               "tap column-1\nwait 0.3\ntap column-2\nwait 1\ntap deal\nwait 4\ndump\n";
        ExeResult r = RunExe({"--headless", "--ads", "off", "--seed", "3", "--data-dir", work.File("data"),
                              "--script", work.File("s.txt")},
                             work.path());
        EXPECT_EQ(r.code, 0) << r.err;
        auto dumps = DumpLines(r.out);
        // A run that printed no dump gives null, which the assertion on the moving run catches
        // before its keys are read.
        return dumps.empty() ? nlohmann::json() : dumps.back();
    };
    auto moving = play("False"), still = play("True");
    ASSERT_FALSE(moving.is_null());
    EXPECT_EQ(still["columns"], moving["columns"]);
    EXPECT_EQ(still["Score"], moving["Score"]);
    EXPECT_EQ(still["store"]["diamon"], moving["store"]["diamon"]);
    // Shows that the setting reached each run; otherwise two identical runs would pass. "on" here
    // means that reduced motion is on.
    EXPECT_EQ(still["setting"]["motion"], "on");
    EXPECT_EQ(moving["setting"]["motion"], "off");
}

// The settings card slides in with motion; with reduced motion it stands at its place from the
// first frame and fades in, and the animation lasts just as long.
TEST_F(Motion_, APanelJumpsAndFadesInsteadOfSliding) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "moving");
        Begin(reduced);
        Object* card = rt().scene.Find("setting-card");
        ASSERT_NE(card, nullptr);
        const float rest = -40;
        Tap("settings");
        Wait(2.0 / 60);
        auto* group = card->GetComponent<CanvasGroup>();
        if (reduced) {
            EXPECT_FLOAT_EQ(card->localPosition().y, rest);
            EXPECT_LT(group->alpha, 1.0f) << "fading in";
        } else {
            // Two frames in, the card is still more than 100 above its place at -40, that is,
            // higher than 60.
            EXPECT_GT(card->localPosition().y, rest + 100) << "still sliding in";
            EXPECT_FLOAT_EQ(group->alpha, 1.0f);
        }
        Wait(0.2);
        EXPECT_FLOAT_EQ(group->alpha, 1.0f);
        // About 0.23 seconds in, the fade is done but the animation still counts as running; by
        // about 0.63 it must have ended. Code that waits for its end thus sees the same timing
        // either way.
        EXPECT_TRUE(rt().tweens.IsAnimationRunning("setting")) << "the animation keeps its length";
        Wait(0.4);
        EXPECT_FALSE(rt().tweens.IsAnimationRunning("setting"));
        EXPECT_FLOAT_EQ(card->localPosition().y, rest);

        Tap("setting-close");
        Wait(2.0 / 60);
        if (reduced) {
            EXPECT_FLOAT_EQ(card->localPosition().y, rest);
            EXPECT_LT(group->alpha, 1.0f) << "fading out";
        } else {
            EXPECT_GT(std::abs(card->localPosition().y - rest), 10) << "on its way out";
        }
        Wait(0.6);
        EXPECT_FLOAT_EQ(card->localPosition().y, 2000) << "gone off screen either way";
    }
}

TEST_F(Motion_, DiamondsFadeAtTheCounterInsteadOfFlyingAndBurstsAreOff) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "moving");
        Begin(reduced);
        ClearBoard();
        Stack(0, {4, 3, 2, 1});
        Stack(1, {1});
        // Tapped by hand instead of through Move, whose settling wait would let the diamonds come
        // and go unseen.
        Tap("column-1");
        Wait(0.2);
        Tap("column-0");
        UIEffect& fx = *UIEffect::instance;
        bool left = false, seen = false, burst = false;
        // Looks at each of 120 frames, two seconds in all, and keeps what it saw, because the
        // effects are visible only for a while.
        for (int f = 0; f < 120; ++f) {
            Wait(1.0 / 60);
            for (Object* c : fx.coinParent->Children()) {
                // Children that are not pooled diamonds, and pooled ones lying idle, say nothing
                // about the flight.
                if (c->tag != UIEffect::kPoolTag || !c->activeInHierarchy()) continue;
                seen = true;
                left = left || Vec3::Distance(c->position(), fx.target->position()) > 1;
            }
            // Any of the pooled bursts: which one a merge takes depends on the merges before it.
            rt().scene.ForEachActiveComponent([&](Component& c) {
                if (auto* ps = dynamic_cast<ParticleSystem*>(&c); ps && ps->isPlaying()) burst = true;
            });
        }
        EXPECT_TRUE(seen) << "the chain sent diamonds";
        EXPECT_EQ(left, !reduced) << "they fly only with motion";
        EXPECT_EQ(burst, !reduced);
    }
}

TEST_F(Motion_, ARemovedBallFadesInsteadOfStretching) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "moving");
        Begin(reduced);
        Object& ball = *PoolBall::poolball->BallActive.front();
        Ball& b = *ball.GetComponent<Ball>();
        bool ended = false;
        Ball::Stretch(ball, 0.2f).OnComplete([&ended] { ended = true; });
        // Half of the 0.2 seconds: the effect shows but has not ended. The later wait brings the
        // total to 0.25, just past the end.
        Wait(0.1);
        if (reduced) {
            EXPECT_FLOAT_EQ(ball.localScale().y, 1);
            EXPECT_LT(b.BallImage->color.a, 1);
            EXPECT_LT(b.BallText->color.a, 1);
        } else {
            EXPECT_GT(ball.localScale().y, 1.2f);
            EXPECT_FLOAT_EQ(b.BallImage->color.a, 1);
        }
        EXPECT_FALSE(ended);
        Wait(0.15);
        EXPECT_TRUE(ended) << "on the same time either way";
        // Has to undo both forms, the scale and the faded image and text, so that the ball can be
        // shown again as normal.
        Ball::Unstretch(ball);
        EXPECT_FLOAT_EQ(ball.localScale().y, 1);
        EXPECT_FLOAT_EQ(b.BallImage->color.a, 1);
        EXPECT_FLOAT_EQ(b.BallText->color.a, 1);
    }
}
