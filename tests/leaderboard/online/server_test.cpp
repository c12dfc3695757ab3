// The leaderboard against a real tumbloo-server: the first run's registration and a best at game
// over under the same identity, a full list that refuses a score below its lowest and takes one
// that reaches it, and the cache file that each transaction leaves.
#include <gtest/gtest.h>

#include "board/gamecontroll.h"
#include "leaderboard/bridgeleaderboard.h"
#include "leaderboard/characterdata.h"
#include "online.h"

namespace {

using KorvanePlay::Bridge::BridgeLeaderBoard;
using Online::json;

class OnlineLeaderboard : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string first;
        // The leaderboard's own rules: these games' scores are not verified by replay.
        ASSERT_TRUE(server_.Start({"--data-dir", serverDir_.path.string(), "--verify", "off"}, &first))
            << first;
    }
    json List() { return Online::ReadList(server_.port()); }
    json EntryOf(const std::string& id) {
        for (auto& e : List())
            if (e.value("ID", "") == id) return e;
        return nullptr;
    }
    std::optional<std::vector<Userss>> Cache() {
        auto data = CacheFile::Load(dir_.File("TumblooData.fun"));
        if (!data) return std::nullopt;
        return LeaderBoardList::Read(data->LeaderBoardCampain);
    }
    // Stored values before the game starts.
    void Prepare(Session& s, bool named) {
        auto& store = s.rt().store();
        store.SetString("tut", "tut");
        store.SetString("myCountry", "FR-France");
        if (named) {
            store.SetString("isFirstRunLeaderBoard", "true");
            store.SetString("MyName", "Ann");
            store.SetString("RandomName", "Ann");
        }
    }

    ServerTest::TempDir serverDir_;
    ServerTest::ServerProcess server_;
    TempDir dir_;
};

TEST_F(OnlineLeaderboard, TheFirstRunRegistersWithOneAndAGameOverBestReplacesIt) {
    Online::Game game(server_.port(), dir_);
    Session& s = game.Run();
    Prepare(s, false);
    s.StartGamePlay();
    ASSERT_TRUE(game.Pump());
    const std::string id = s.rt().store().GetString("mUserID");
    const std::string name = s.rt().store().GetString("MyName");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(List(), json::array({{{"c", "FR-France"}, {"n", name}, {"s", 1}, {"ID", id}}}));
    ASSERT_TRUE(Cache());
    EXPECT_EQ(Cache()->size(), 1u);

    s.Advance(3.5);
    Gamecontroll::instance->Score = 40;
    Gamecontroll::instance->GameOverFull();
    ASSERT_TRUE(game.Pump());
    EXPECT_EQ(List().size(), 1u);
    EXPECT_EQ(EntryOf(id)["s"], 40);
    EXPECT_EQ(Cache()->front().s, 40);
    EXPECT_EQ(Cache()->front().ID, id);

    // Another run on the same installation keeps the identity and sends nothing new.
    Session& again = game.Run();
    again.StartGamePlay();
    ASSERT_TRUE(game.Pump());
    again.Advance(2);
    ASSERT_TRUE(game.Pump());
    EXPECT_EQ(again.rt().store().GetString("mUserID"), id);
    EXPECT_EQ(List().size(), 1u);
    EXPECT_EQ(EntryOf(id)["s"], 40);
}

TEST_F(OnlineLeaderboard, AFullListRefusesBelowItsLowestAndTakesAScoreThatReachesIt) {
    // Fifty other players, 40 to 89; the first 40 is the one that makes room.
    std::vector<std::string> others;
    for (int i = 0; i < 50; ++i)
        others.push_back(Online::SeedPlayer(server_.port(), "P" + std::to_string(i), "DE-Germany", 40 + i));
    ASSERT_EQ(List().size(), 50u);
    const json before = List();

    Online::Game game(server_.port(), dir_);
    Session& s = game.Run();
    Prepare(s, true);
    s.StartGamePlay();
    s.Advance(0.5);
    BridgeLeaderBoard::instance->AddScore(true, 39);
    ASSERT_TRUE(game.Pump());
    EXPECT_EQ(List(), before) << "39 does not enter a list whose lowest is 40";
    ASSERT_TRUE(Cache());
    EXPECT_EQ(Cache()->size(), 50u) << "the refused transaction still brings the list into the cache";
    EXPECT_FALSE(s.rt().store().HasKey("LeaderBoardPending"));

    s.Advance(601);  // the refresh gate opens again
    BridgeLeaderBoard::instance->AddScore(true, 40);
    ASSERT_TRUE(game.Pump());
    const std::string id = s.rt().store().GetString("mUserID");
    EXPECT_EQ(List().size(), 50u);
    EXPECT_EQ(EntryOf(id)["s"], 40);
    EXPECT_TRUE(EntryOf(others[0]).is_null()) << "the first entry of 40 made room";
    EXPECT_EQ(EntryOf(others[1])["s"], 41);
    EXPECT_EQ(Cache()->size(), 50u);
}

}  // namespace
