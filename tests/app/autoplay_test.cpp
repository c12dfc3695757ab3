// The bot: every game it plays ends by a loss or a stated cut-off, and nothing leaves it waiting.
#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "board/gamecontroll.h"
#include "platform/scriptedservices.h"
#include "support/fixture.h"

namespace {
// The game as it runs here: the built-in test advertisements, so restarts pass interstitials and
// the continue is bought with a video.
Session& Begin(std::unique_ptr<Session>& s, const TempDir& dir, uint32_t seed, ScriptedServices& services) {
    services.localAds = true;
    SessionOptions o;
    o.services = &services;
    o.dataDir = dir.path();
    o.seed = seed;
    s = std::make_unique<Session>(std::move(o));
    s->Start();
    return *s;
}
}  // namespace

TEST(AutoPlayerTest, EveryGameEndsByALossOrACutOffAndIsARealGame) {
    struct Case {
        uint32_t seed;
        AutoPlayer::Strategy strategy;
        int games;
        double limit;  // the bot's cut-off in game seconds
    } cases[] = {
        {9, AutoPlayer::Strategy::Greedy, 6, 600},
        {4, AutoPlayer::Strategy::Random, 4, 600},
        // Cut off; interstitials have no interval, so each restart waits for one to close.
        {9, AutoPlayer::Strategy::Greedy, 3, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", limit " + std::to_string(c.limit));
        TempDir dir;
        ScriptedServices services;
        std::unique_ptr<Session> s;
        Session& session = Begin(s, dir, c.seed, services);
        if (c.limit < 60) session.rt().store().SetFloat("TimeShowAdDefault", 0);
        AutoPlayer bot(session, c.strategy, c.seed);
        bot.maxGameSeconds = c.limit;
        for (long frames = 0; !bot.finished(c.games) && frames < 60L * 60 * 60; ++frames)
            bot.Step();
        ASSERT_TRUE(bot.finished(c.games));
        if (c.limit < 60) {
            EXPECT_EQ(bot.games().front().end, "limit") << "the case is about cut-off games";
        }
        for (const auto& g : bot.games()) {
            EXPECT_TRUE(g.end == "gameover" || g.end == "limit") << g.end;
            EXPECT_GT(g.moves, 0) << "a game the bot never played is no game";
            EXPECT_LE(g.seconds, c.limit + 1) << "no game runs past the cut-off";
        }
    }
}

TEST(AutoPlayerTest, AMoveFlagLeftSetDoesNotStopTheBot) {
    TempDir dir;
    ScriptedServices services;
    std::unique_ptr<Session> s;
    Session& session = Begin(s, dir, 3, services);
    AutoPlayer bot(session, AutoPlayer::Strategy::Greedy, 3);
    session.Advance(6.0);
    ASSERT_TRUE(Gamecontroll::instance);
    Gamecontroll::instance->moveBall = true;  // as a move cut short leaves it (the deal is blocked)
    bool freed = false;
    for (int i = 0; i < 60 * 30 && !freed; ++i) {
        bot.Step();
        freed = Gamecontroll::instance && !Gamecontroll::instance->moveBall;
    }
    EXPECT_TRUE(freed) << "the bot moved a ball, which lets the deal work again";
}
