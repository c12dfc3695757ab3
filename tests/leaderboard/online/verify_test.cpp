// The leaderboard against a tumbloo-server that verifies scores: a best the bot earned goes out
// with its game's log and reaches the list; a score raised by hand does not, and waits.
#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "board/gamecontroll.h"
#include "leaderboard/bridgeleaderboard.h"
#include "online.h"

namespace {

using Online::json;

// A named installation past its tutorial, recording its games as the executable does.
Session& Installation(Online::Game& game, const std::string& name) {
    game.recordReplays = true;
    Session& s = game.Run();
    auto& store = s.rt().store();
    store.SetString("tut", "tut");
    store.SetString("myCountry", "FR-France");
    store.SetString("isFirstRunLeaderBoard", "true");
    store.SetString("MyName", name);
    store.SetString("RandomName", name);
    return s;
}

TEST(OnlineVerify, AnEarnedBestReachesTheListAndARaisedOneDoesNot) {
    ServerTest::TempDir serverDir;
    ServerTest::ServerProcess server;
    std::string first;
    ASSERT_TRUE(server.Start({"--data-dir", serverDir.path.string()}, &first)) << first;
    auto entryOf = [&](const std::string& id) {
        for (auto& e : Online::ReadList(server.port()))
            if (e.value("ID", "") == id) return e;
        return json();
    };

    // One installation at a time: a session is the process's only game.
    TempDir honestDir;
    auto honest = std::make_unique<Online::Game>(server.port(), honestDir);
    Session& s = Installation(*honest, "Ann");
    s.StartGamePlay();
    AutoPlayer bot(s, AutoPlayer::Strategy::Greedy, 5);
    while (!bot.finished(1))
        bot.Step();
    const int score = bot.games()[0].score;
    ASSERT_GT(score, 1);
    s.Advance(0.1);
    ASSERT_TRUE(honest->Pump());
    const std::string id = s.rt().store().GetString("mUserID");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(entryOf(id)["s"], score);
    EXPECT_FALSE(s.rt().store().HasKey("LeaderBoardPending"));
    honest.reset();

    TempDir forgedDir;
    Online::Game forged(server.port(), forgedDir);
    Session& f = Installation(forged, "Bob");
    f.StartGamePlay();
    f.Advance(1);
    Gamecontroll::instance->Score = score + 1;
    Gamecontroll::instance->GameOverFull();
    f.Advance(0.1);
    ASSERT_TRUE(forged.Pump());
    const std::string forgedId = f.rt().store().GetString("mUserID");
    ASSERT_FALSE(forgedId.empty()) << "the log went out under an identity";
    EXPECT_TRUE(entryOf(forgedId).is_null()) << "a score no replay reaches is not on the list";
    EXPECT_EQ(f.rt().store().GetInt("LeaderBoardPending"), score + 1) << "it waits for a later try";
    EXPECT_EQ(entryOf(id)["s"], score);
}

}  // namespace
