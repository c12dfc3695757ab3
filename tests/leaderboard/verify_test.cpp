// A new best goes to the server's verifier with its game's log before the transaction runs; while
// the server cannot be reached or is busy, the log and the best wait together, also over a restart.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/gamecontroll.h"
#include "leaderboard/leaderboard_fixture.h"
#include "platform/files.h"
#include "tumbloo_types/replaylog.h"

namespace {

constexpr const char* kMe = "scripted-player";

class VerifyFirst : public LeaderboardFixture {
  protected:
    void SetUp() override {
        LeaderboardFixture::SetUp();
        Named("Ann");
        Recording();
    }
    // A session over the same folder that keeps replay logs, as the executable does.
    Session& Recording() {
        session_.reset();
        SessionOptions o;
        o.services = &services_;
        o.dataDir = dir_.path();
        o.seed = 7;
        o.recordReplays = true;
        session_ = std::make_unique<Session>(std::move(o));
        return *session_;
    }
    // A game that ends at `score`, a new best.
    void LoseAt(int score) {
        StartGame(1);
        Gamecontroll::instance->Score = score;
        Gamecontroll::instance->GameOverFull();
    }
    std::string LogFile() { return dir_.File("LeaderBoardPending.replay"); }
    // Where the first verification and the first leaderboard write are among the calls.
    long At(const std::string& call) {
        auto& c = services_.db.calls;
        return std::find(c.begin(), c.end(), call) - c.begin();
    }
};

TEST_F(VerifyFirst, TheGamesLogIsVerifiedBeforeTheTransaction) {
    LoseAt(40);
    Settle();
    ASSERT_EQ(services_.db.verified.size(), 1u);
    EXPECT_LT(At("VERIFY"), At("GET LeaderBoard"));
    EXPECT_EQ(SharedScore(kMe), 40);
    // What went out is the whole game to its end: the score it claims is the best.
    std::string error;
    auto log = ReplayLog::Parse(services_.db.verified[0], &error);
    ASSERT_TRUE(log) << error << "\n" << services_.db.verified[0];
    const auto& last = log->segments.back();
    EXPECT_EQ(last.end.score, 40);
    EXPECT_FALSE(log->segments.front().start.resumed);
    for (const auto& r : last.records)
        EXPECT_LE(r.frame, last.end.frame) << "an input past the end the log states";
    EXPECT_FALSE(Files::Exists(LogFile()));
    EXPECT_FALSE(Has("LeaderBoardPending"));

    // A game that sets no best sends nothing.
    Restart();
    Recording();
    LoseAt(10);
    Settle();
    EXPECT_EQ(services_.db.verified.size(), 1u);
}

TEST_F(VerifyFirst, ABestSentAfterItsGameEndedGoesOutWithThatGamesLog) {
    StartGame(1);
    Gamecontroll::instance->Score = 40;
    Wait(0.1);
    // The game ends into the next one (as a continue offer that runs out does) before the best goes.
    Gamecontroll::instance->Restart();
    Wait(1);
    Door().AddScore(true, 40);
    Settle();
    ASSERT_EQ(services_.db.verified.size(), 1u);
    std::string error;
    auto log = ReplayLog::Parse(services_.db.verified[0], &error);
    ASSERT_TRUE(log) << error;
    EXPECT_EQ(log->segments.back().end.score, 40) << "the log of the game that set it, not the next one";
    EXPECT_EQ(SharedScore(kMe), 40);
}

struct Waiting {
    const char* name;
    bool offline;   // the server cannot be reached at game over (then the game is closed)
    int refuse;     // the verifier's answer meanwhile
    double before;  // seconds after which nothing has gone out yet
    double after;   // and by which it has
};
class VerifyWaits : public VerifyFirst, public ::testing::WithParamInterface<Waiting> {};

TEST_P(VerifyWaits, UntilTheServerAnswersTheLogAndTheBestWaitTogether) {
    const Waiting& c = GetParam();
    services_.SetOnline(!c.offline);
    services_.db.refuseVerify = c.refuse;
    LoseAt(40);
    Settle();
    EXPECT_TRUE(Files::Exists(LogFile()));
    EXPECT_EQ(Stored("LeaderBoardPending"), 40);
    EXPECT_EQ(At("PUT LeaderBoard"), static_cast<long>(services_.db.calls.size()))
        << "no transaction before the log is verified";
    if (c.offline) {
        Restart();
        Recording();
        StartGame();
        services_.SetOnline(true);
    }
    services_.db.refuseVerify = 0;
    Wait(c.before);
    EXPECT_FALSE(SharedScore(kMe));
    Wait(c.after - c.before);
    EXPECT_EQ(SharedScore(kMe), 40);
    EXPECT_LT(At("VERIFY"), At("PUT LeaderBoard"));
    EXPECT_FALSE(Files::Exists(LogFile()));
    EXPECT_FALSE(Has("LeaderBoardPending"));
}

INSTANTIATE_TEST_SUITE_P(Leaderboard, VerifyWaits,
                         ::testing::Values(Waiting{"offline_over_a_restart", true, 0, 0, 3},
                                           Waiting{"verifiers_busy", false, 503, 20, 35},
                                           Waiting{"identity_forgotten", false, 401, 20, 35}),
                         [](const auto& info) { return std::string(info.param.name); });

// A best kept pending goes out when the gate opens, which may be during the next game; a higher best
// that game sets while the server still plays the first log keeps its own log.
TEST_F(VerifyFirst, ABestSetWhileAnEarlierLogIsVerifiedKeepsItsOwnLog) {
    services_.db.holdVerify = true;
    LoseAt(40);
    Settle();
    ASSERT_EQ(services_.db.verified.size(), 1u);
    Gamecontroll::instance->Restart();
    Wait(1);
    Gamecontroll::instance->Score = 55;
    Gamecontroll::instance->GameOverFull();
    Settle();
    EXPECT_EQ(Stored("LeaderBoardPending"), 55);
    services_.db.holdVerify = false;
    services_.db.ReleaseVerify();
    Settle();
    EXPECT_EQ(SharedScore(kMe), 40);
    EXPECT_TRUE(Files::Exists(LogFile())) << "the log of 55 waits with it";
    Wait(610);
    ASSERT_EQ(services_.db.verified.size(), 2u) << "55 goes out with its own game's log";
    std::string error;
    auto log = ReplayLog::Parse(services_.db.verified[1], &error);
    ASSERT_TRUE(log) << error;
    EXPECT_EQ(log->segments.back().end.score, 55);
    EXPECT_EQ(SharedScore(kMe), 55);
    EXPECT_FALSE(Has("LeaderBoardPending"));
}

TEST_F(VerifyFirst, ARefusedLogIsNotSentAgainAndTheListsRulesDecide) {
    services_.db.refuseVerify = 422;
    LoseAt(40);
    Settle();
    EXPECT_FALSE(Files::Exists(LogFile()));
    // The scripted list has no verified scores: it takes the entry, as a server with --verify off.
    EXPECT_EQ(SharedScore(kMe), 40);
    Wait(700);
    EXPECT_EQ(services_.db.verified.size(), 1u);
}

}  // namespace
