/*
 * Lets the autoplay bot play seeded games and checks after each of its steps that the board is
 * still one the game can be in. Each case gets its own data directory and Session. The checker
 * reads the live board through the singletons, then compares it with the board file on disk, and
 * answers with an empty string or a problem that ends the loop. One checker serves one session
 * from start to end, because it adds up time between calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "app/autoplay.h"
#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "board/savedboard.h"
#include "layout/layout.h"
#include "platform/files.h"
#include "player/datacontroll.h"
#include "skills/itemcontroller.h"
#include "support/fixture.h"

namespace {
// Checks the board's invariants after every frame; the first failure names the seed and frame.
class Invariants {
  public:
    Invariants(Runtime& rt, uint32_t seed) : rt_(rt), seed_(seed) {}

    // Must run once per frame: busy_ grows by the frame's deltaTime at a call, so a second call in
    // the same frame would count that time twice.
    std::string Check() {
        Gamecontroll* g = Gamecontroll::instance.get();
        PoolBall* pool = PoolBall::poolball.get();
        if (!g || !pool) return "";
        std::string where =
            " (seed " + std::to_string(seed_) + ", frame " + std::to_string(rt_.time.frameCount) + ")";
        // A ball lost from both lists, or sitting in both, changes the sum: with a size of 40, 12
        // lent and 28 idle pass, 12 and 29 do not.
        if (pool->BallActive.size() + pool->BallNotActive.size() != static_cast<size_t>(pool->size))
            return "pool lists do not add up to its size" + where;
        // Shared by all columns, so a ball listed in two of them is caught too; the loop over the
        // loans uses it to skip balls that have a column.
        std::set<const Object*> listed;
        for (size_t c = 0; c < g->Colum.size(); ++c) {
            Columcontroll& col = g->ColumAt(static_cast<int>(c));
            if (col.Count() > g->maxBall + 1) return "a column holds more than maxBall + 1 balls" + where;
            for (auto& b : col.Balllist) {
                if (!b || !b->activeInHierarchy()) {
                    std::string detail;
                    if (b) {
                        const Ball& x = *b->GetComponent<Ball>();
                        detail = " [ball " + std::to_string(x.IDBall) + " col " + std::to_string(x.IDColum) +
                                 " in column " + std::to_string(c) +
                                 " panels:" + (g->_GameOverPanel->activeSelf() ? " gameover" : "") +
                                 (g->_ContinuePanel->activeSelf() ? " continue" : "") + "]";
                    }
                    return "a Balllist holds an inactive ball" + detail + where;
                }
                if (!listed.insert(b.get()).second) return "a ball is listed twice" + where;
                const Ball& ball = *b->GetComponent<Ball>();
                Body* body = b->GetComponent<Body>();
                // A falling ball, or one with its collider off, may be away from the line. Without
                // a Body this is false, which keeps the next condition from using a null pointer.
                bool resting = body && std::abs(body->velocity().y) < 1 &&
                               b->GetComponent<BoxCollider>()->colliderEnabled();
                if (resting && body->simulated() && std::abs(b->position().x - col.spaw.x) > 0.01f)
                    return "a resting ball is off its column's line" + where;
                if (b->position().y < -640 - 1) return "a ball is below its column's floor" + where;
                (void)ball;
            }
        }
        for (auto& b : pool->BallActive) {
            if (!b) return "an empty loan" + where;
            if (b->position().y > 960) return "a ball is above the top of the screen" + where;
            if (listed.count(b.get())) continue;
            bool lifted = g->BallChoise.get() == b.get();
            // Any one of three signs is enough: the collider is off, the body is out of the
            // simulation, or a skill is removing the ball.
            bool leaving = !b->GetComponent<BoxCollider>()->colliderEnabled() ||
                           !b->GetComponent<Body>()->simulated() ||
                           (Itemcontroller::instance && Itemcontroller::instance->Removing(*b));
            if (!lifted && !leaving) return "a lent ball is in no column, not lifted and not leaving" + where;
        }
        // The flags come back to idle within 1 s of a move.
        bool moving = (g->BallChoise && !g->Choise) || !g->canmove;
        // One idle frame resets the sum, so only an unbroken stretch counts. At 60 frames a
        // second, 60 busy frames add up to 1.0 and pass, 61 give about 1.017 and fail; the 1e-3
        // absorbs rounding.
        busy_ = moving ? busy_ + rt_.time.deltaTime : 0;
        if (busy_ > 1.0 + 1e-3) return "a move left the flags busy for more than 1 s" + where;
        // The board file after the frame is the board as it stands between two steps, and always
        // a board the game can be in.
        if (DataControll::instance && !DataControll::instance->boardHeld() && pool->lent > 0) {
            DataControll::instance->WaitForBoardFile();
            auto text = Files::ReadAll(Paths::DataFile(SavedBoard::kFileName));
            if (!text) return "no board file" + where;
            std::string err;
            auto saved = SavedBoard::Read(*text, &err);
            if (!err.empty()) return "the board file does not parse: " + err + where;
            // The saved board must obey the limits even while the board is unsettled; the match
            // with the live board is asked for only once BoardSettled() holds.
            std::string problem = SavedBoard::Problem(saved, {static_cast<int>(g->Colum.size()), g->maxBall});
            if (!problem.empty()) return "the board file holds an impossible board: " + problem + where;
            if (DataControll::BoardSettled() && saved != DataControll::BoardPicture())
                return "the board file does not match the board" + where;
        }
        return "";
    }

  private:
    Runtime& rt_;
    uint32_t seed_;
    double busy_ = 0;
};
}  // namespace

TEST(SoakTest, AutoplayKeepsTheBoardConsistentEveryFrame) {
    struct Case {
        uint32_t seed;
        AutoPlayer::Strategy strategy;
        int games;
        bool skills = false;  // the three skills unlocked: the bot uses them when a column is full
    };
    // The extra seeds added below alternate strategies, and one in three has the skills: 5 is
    // Greedy with skills, 6 Random, 7 Greedy, 8 Random with skills.
    std::vector<Case> cases = {{1, AutoPlayer::Strategy::Greedy, 4},
                               {2, AutoPlayer::Strategy::Random, 3},
                               {3, AutoPlayer::Strategy::Greedy, 4},
                               {4, AutoPlayer::Strategy::Random, 3},
                               // A ball lifted in the frame it touched an equal ball was merged away
                               // while held; the drop then put the pooled ball back in a column.
                               {45, AutoPlayer::Strategy::Greedy, 3},
                               {167, AutoPlayer::Strategy::Greedy, 3},
                               {7, AutoPlayer::Strategy::Greedy, 3, true},
                               {8, AutoPlayer::Strategy::Random, 3, true}};
    // A longer soak on a developer's machine: TUMBLOO_SOAK_SEEDS=50 adds seeds 5 to 54.
    if (const char* extra = std::getenv("TUMBLOO_SOAK_SEEDS"))
        for (int i = 0; i < std::atoi(extra); ++i)
            cases.push_back({static_cast<uint32_t>(5 + i),
                             i % 2 ? AutoPlayer::Strategy::Random : AutoPlayer::Strategy::Greedy, 3,
                             i % 3 == 0});
    for (const auto& c : cases) {
        TempDir dir;
        SessionOptions o;
        o.dataDir = dir.path();
        o.seed = c.seed;
        Session session(std::move(o));
        // Stored before Start(), so the play screen finds the skills unlocked when it is made.
        if (c.skills)
            for (const char* key : {"tut1skill", "tut2skill", "tut3skill"})
                session.rt().store().SetInt(key, 1);
        session.Start();
        AutoPlayer bot(session, c.strategy, c.seed);
        bot.maxGameSeconds = 900;
        Invariants inv(session.rt(), c.seed);
        std::string failure;
        long frames = 0;
        // The cap of 216,000 frames, an hour at 60 a second, ends a run in which the bot gets
        // stuck; the check on finished() below then fails.
        while (!bot.finished(c.games) && failure.empty() && frames < 60L * 60 * 60) {
            bot.Step();
            failure = inv.Check();
            ++frames;
        }
        std::string rerun =
            "tumbloo --headless --seed " + std::to_string(c.seed) + " --autoplay " + std::to_string(c.games);
        if (c.skills)
            rerun =
                "(a script of 'set tut1skill int 1' .. 'set tut3skill int 1' run first on the same "
                "--data-dir) " +
                rerun;
        EXPECT_EQ(failure, "") << "rerun: " << rerun;
        EXPECT_TRUE(bot.finished(c.games))
            << "seed " << c.seed << " played " << bot.games().size() << " games";
        // Without this, a bot that never pressed a skill would let these cases pass while testing
        // nothing about skills.
        if (c.skills) {
            int used = 0;
            for (const auto& g : bot.games())
                used += g.skills;
            EXPECT_GT(used, 0) << "seed " << c.seed << ": the bot never used a skill";
        }
    }
}
