// The store and the facade over the scripted services: the first run's registration, a best at game
// over in real time or only in the cache, the refresh gate, bests kept while they cannot go out,
// identities, and scores that are never written.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "board/gamecontroll.h"
#include "leaderboard/leaderboard_fixture.h"
#include "platform/files.h"
#include "platform/log.h"

namespace {

using KorvanePlay::Bridge::BridgeLeaderBoard;
constexpr const char* kMe = "scripted-player";  // the scripted database's identity

// Adds nothing to the fixture; KilledBest derives from it so that it can call Facade::SetUp itself
// on each side of the fork.
class Facade : public LeaderboardFixture {};

TEST_F(Facade, TheFirstRunsNameRegistersThePlayerWithOneAndOnlyOnce) {
    StartGame();
    Settle();
    const std::string name = Text("MyName");
    EXPECT_TRUE(std::regex_match(name, std::regex("Player[0-9]{6}"))) << name;
    EXPECT_EQ(Text("isFirstRunLeaderBoard"), "true");
    EXPECT_EQ(Text("mUserID"), kMe);
    // The registration enters the placeholder score 1, and without a social id the entry has no f
    // key. Key order does not matter, since nlohmann::json objects compare by content.
    EXPECT_EQ(Shared(), json::array({{{"c", "FR-France"}, {"n", name}, {"s", 1}, {"ID", kMe}}}));
    ASSERT_TRUE(Cached());
    EXPECT_EQ(CachedScore(kMe), 1) << "the cache file is made by the transaction";
    EXPECT_FALSE(Has("DateTimeRefreshLeaderBoard")) << "the registration does not use up the gate";

    // Counting PUTs across the restart catches a second registration even if it would leave the
    // list looking the same.
    const size_t writes = Writes();
    Restart();
    StartGame();
    Settle();
    EXPECT_EQ(Text("MyName"), name);
    EXPECT_EQ(Writes(), writes) << "a known player is not registered again";
}

TEST_F(Facade, ABestAtGameOverReplacesThePlaceholderUnderTheSameId) {
    StartGame();
    Settle();
    Gamecontroll::instance->Score = 40;
    Gamecontroll::instance->GameOverFull();
    Settle();
    EXPECT_EQ(Stored("hightestscore"), 40);
    EXPECT_EQ(Shared().size(), 1u);
    EXPECT_EQ(SharedScore(kMe), 40);
    EXPECT_EQ(CachedScore(kMe), 40);
    EXPECT_FALSE(Has("LeaderBoardPending"));
    EXPECT_TRUE(Has("DateTimeRefreshLeaderBoard"));
    ASSERT_FALSE(services_.analytics.events.empty());
    EXPECT_EQ(services_.analytics.events.back().name, "leaderboard");
    EXPECT_EQ(services_.analytics.events.back().parameters,
              (std::map<std::string, std::string>{{"realtime", "1"}}));
    EXPECT_EQ(Door().myInfo.score, 40);
    EXPECT_EQ(Door().myInfo.ID, kMe);
}

// The refresh time is 600 s, counted from the transaction that sent 40. The waits add up to about
// 0.25 + 300 + 0.25 + 295 = 595.5 s with the gate still closed, then 605.5 s with it open.
// Meanwhile 55 lives in the cache and in LeaderBoardPending.
TEST_F(Facade, ABestInsideTheRefreshTimeGoesToTheCacheAndLaterToTheList) {
    StartGame();
    Settle();
    Door().AddScore(true, 40);
    Settle();
    Wait(300);
    Door().AddScore(true, 55);
    Settle();
    EXPECT_EQ(SharedScore(kMe), 40) << "five minutes later: only the cache";
    EXPECT_EQ(CachedScore(kMe), 55);
    EXPECT_EQ(Stored("LeaderBoardPending"), 55);
    Wait(295);
    EXPECT_EQ(SharedScore(kMe), 40);
    Wait(10);
    EXPECT_EQ(SharedScore(kMe), 55) << "the kept best goes out once the gate opens";
    EXPECT_FALSE(Has("LeaderBoardPending"));
}

TEST_F(Facade, ABestMadeOfflineWaitsAlsoOverARestart) {
    StartGame();
    Settle();
    services_.SetOnline(false);
    Door().AddScore(true, 40);
    Settle();
    EXPECT_EQ(SharedScore(kMe), 1);
    EXPECT_EQ(Stored("LeaderBoardPending"), 40);
    EXPECT_FALSE(Has("DateTimeRefreshLeaderBoard"));

    // Restarting while still offline means that the 40 sent later has to come from what was
    // stored, not from memory.
    Restart();
    StartGame();
    Wait(3);
    EXPECT_EQ(SharedScore(kMe), 1);
    services_.SetOnline(true);
    Wait(2);
    EXPECT_EQ(SharedScore(kMe), 40);
    EXPECT_FALSE(Has("LeaderBoardPending"));
}

TEST_F(Facade, AFailedTransactionKeepsTheBestAndTheGate) {
    StartGame();
    Settle();
    services_.db.refuseWrites = "refused for the test";
    Door().AddScore(true, 40);
    Settle();
    EXPECT_EQ(SharedScore(kMe), 1);
    EXPECT_FALSE(Has("DateTimeRefreshLeaderBoard"));
    EXPECT_EQ(Stored("LeaderBoardPending"), 40);
    EXPECT_EQ(CachedScore(kMe), 1) << "a failed transaction leaves the cache";

    services_.db.refuseWrites.clear();
    // Brackets the retry delay without fixing it: no retry has landed about 20 s after the
    // failure, and one has by about 35 s (0.25 + 20 + 15).
    Wait(20);
    EXPECT_EQ(SharedScore(kMe), 1) << "the next try waits a while";
    Wait(15);
    EXPECT_EQ(SharedScore(kMe), 40);
    EXPECT_TRUE(Has("DateTimeRefreshLeaderBoard"));
}

TEST_F(Facade, WithoutANameTheBestWaitsForIt) {
    // With the first-run flag already set and no MyName stored, StartGame gives no random name, so
    // the player stays nameless until SetMyName.
    rt().store().SetString("isFirstRunLeaderBoard", "true");
    StartGame();
    Door().AddScore(true, 40);
    Settle();
    EXPECT_TRUE(Shared().is_null()) << "no name, nothing sent";
    EXPECT_EQ(Stored("LeaderBoardPending"), 40);
    ASSERT_TRUE(Door().SetMyName("Ann"));
    Wait(2);
    EXPECT_EQ(Shared(), json::array({{{"c", "FR-France"}, {"n", "Ann"}, {"s", 40}, {"ID", kMe}}}));
}

TEST_F(Facade, TheRegistrationRacingARealBestNeverLeavesThePlaceholder) {
    rt().store().SetString("isFirstRunLeaderBoard", "true");
    StartGame();
    // The name's first push and a best in the same frame: both transactions run.
    ASSERT_TRUE(Door().SetMyName("Ann"));
    // A Settle between these two calls would let the registration finish before the best is sent.
    // Whichever transaction lands last, 40 must stand: 1 after 40 changes nothing, and 40 after 1
    // replaces it.
    Door().AddScore(true, 40);
    Settle();
    EXPECT_EQ(SharedScore(kMe), 40);
    EXPECT_EQ(Shared().size(), 1u);
}

TEST_F(Facade, AfterARealBestTheFirstPushHasNothingToDo) {
    Named("Ann");  // a name from before, and no cache yet
    StartGame();
    Door().AddScore(true, 70);
    Settle();
    const size_t writes = Writes();
    // AddToShared writes when a name changes, even for a lower score, so a placeholder sent under
    // Bob would raise the write count.
    ASSERT_TRUE(Door().SetMyName("Bob"));
    Settle();
    EXPECT_EQ(Writes(), writes) << "no placeholder after a real best";
    EXPECT_EQ(SharedScore(kMe), 70);
}

// The stored time has to lie more than 600 s from now in either direction: 600 is closed, 601
// open. A missing or unreadable value opens the gate, so a broken setting cannot block refreshes
// for good.
TEST_F(Facade, TheGateOpensMoreThanTheRefreshTimeAwayEitherWay) {
    Named("Ann");
    StartGame();
    std::tm t{};
    t.tm_year = 2027 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 1;
    t.tm_hour = 9;
    t.tm_isdst = -1;
    const auto now = std::chrono::system_clock::from_time_t(std::mktime(&t));
    // Writes a time as the store keeps it, day first and in local time, to match the mktime above.
    // With now at 09:00:00, stored(-601) ends in 08:49:59.
    auto stored = [&](int seconds) {
        std::time_t tt = std::chrono::system_clock::to_time_t(now + std::chrono::seconds(seconds));
        std::tm lt{};
        localtime_r(&tt, &lt);
        char buf[32];
        std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &lt);
        return std::string(buf);
    };
    struct Case {
        const char* what;
        std::optional<std::string> value;
        bool open;
    } cases[] = {
        {"never refreshed", std::nullopt, true},
        {"just now", stored(0), false},
        {"600 s ago", stored(-600), false},
        {"601 s ago", stored(-601), true},
        {"599 s ahead", stored(599), false},
        {"a clock set back by 601 s", stored(601), true},
        {"another format", "2027-03-01 09:00:00", true},
        {"no such month", "01/13/2027 09:00:00", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        session().SetWallClock(now);
        if (c.value)
            rt().store().SetString("DateTimeRefreshLeaderBoard", *c.value);
        else
            rt().store().DeleteKey("DateTimeRefreshLeaderBoard");
        EXPECT_EQ(Door().isAllowRefreshLeaderBoard(), c.open);
        EXPECT_EQ(Has("DateTimeRefreshLeaderBoard"), c.value.has_value()) << "looking stores nothing";
    }
}

TEST_F(Facade, AScoreOfZeroIsNeverWritten) {
    StartGame();
    Settle();
    const size_t writes = Writes();
    const auto cache = Files::ReadAll(CachePath());
    Door().AddScore(true, 0);
    // Starts empty, so the check for Invalid also proves that the callback ran. The zero goes in
    // by three doors: the facade, the real-time call and the cache-only call.
    std::optional<KorvaneLeaderBoard::Outcome> outcome;
    Store().AddScoreRealTime(0, [&](KorvaneLeaderBoard::Outcome o, int64_t) { outcome = o; });
    Store().AddScoreNoRealTime(0);
    Settle();
    EXPECT_EQ(outcome, KorvaneLeaderBoard::Outcome::Invalid);
    EXPECT_EQ(Writes(), writes);
    EXPECT_EQ(Files::ReadAll(CachePath()), cache);
    EXPECT_FALSE(Has("LeaderBoardPending"));
    EXPECT_TRUE(Log::Contains("invalid level or empty."));
}

TEST_F(Facade, ADamagedCacheCountsAsMissingAndTheNextTransactionWritesItAgain) {
    // The length 9 is given because the bytes start with a zero; built from the pointer alone, the
    // string would be empty.
    ASSERT_TRUE(Files::WriteAtomic(CachePath(), std::string("\x00\x01garbage", 9)));
    Named("Ann");
    // Offline, no transaction can replace the damaged file before the read below has met it.
    services_.SetOnline(false);
    StartGame();
    bool called = false;
    Store().GetLeaderBoardNoRealTime([&](const std::vector<Userss>&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_FALSE(Store().isExistData);
    EXPECT_TRUE(Log::Contains("counts as missing"));

    services_.SetOnline(true);
    Door().AddScore(true, 12);
    Settle();
    EXPECT_EQ(CachedScore(kMe), 12);
    Store().GetLeaderBoardNoRealTime([&](const std::vector<Userss>& list) { called = list.size() == 1; });
    EXPECT_TRUE(called);
}

TEST_F(Facade, TheListKnowsThePlayerByTheServersIdentity) {
    Named("Ann");
    // A stale stored id gives way to the one the database reports, so the score lands under kMe
    // and no entry appears under the old id.
    rt().store().SetString("mUserID", "an-old-id");
    StartGame();
    Door().AddScore(true, 9);
    Settle();
    EXPECT_EQ(Text("mUserID"), kMe);
    EXPECT_EQ(SharedScore(kMe), 9);
    EXPECT_EQ(SharedScore("an-old-id"), std::nullopt);
}

TEST_F(Facade, AFullListTheScoreDoesNotReachLeavesItAndStillRefreshesTheCache) {
    // Fifty entries fill the list, with scores from 40 to 89, so 39 falls one short of the lowest.
    json full = json::array();
    for (int i = 0; i < 50; ++i)
        full.push_back({{"c", "DE-Germany"},
                        {"n", "P" + std::to_string(i)},
                        {"s", 40 + i},
                        {"ID", "o" + std::to_string(i)}});
    services_.db.Write("LeaderBoard", full);
    Named("Ann");
    StartGame();
    Door().AddScore(true, 39);
    Settle();
    EXPECT_EQ(Shared(), full);
    ASSERT_TRUE(Cached());
    EXPECT_EQ(Cached()->size(), 50u) << "the cache takes the list as it is";
    EXPECT_EQ(CachedScore(kMe), std::nullopt);
    EXPECT_FALSE(Has("LeaderBoardPending")) << "an answered refusal settles the best";
    EXPECT_TRUE(Log::Contains("TransactionResult.Abort() "));
}

// The game is killed right after the first, second or a later write of a new best reached the
// settings file: a best it counts as handed over to the leaderboard is still waiting to go out
// after the restart.
class KilledBest : public Facade, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {}  // the game is made in the child: the parent has no threads when it forks
};

// The child dies on a write and leaves its settings file in the folder the parent shares; the
// parent then starts a game over it. The parent's scripted database has seen none of the child's
// calls and is online, so 40 can reach its list only through a best that survived on disk.
TEST_P(KilledBest, NeverCountsABestAsHandedOverThatNeverWentOut) {
    // The fast style runs the block in a plain fork that shares the fixture already built here;
    // the threadsafe style would start the test program again with another fixture.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            Facade::SetUp();
            Named("Ann");
            StartGame();
            Settle();
            services_.SetOnline(false);  // it waits; what the child sent would die with it
            SettingsFaults::KillAfterWrites(GetParam());
            Door().AddScore(true, 40);
            rt().store().SetInt("after", 1);
            rt().store().SetInt("after", 2);
            _exit(0);
        },
        ::testing::ExitedWithCode(137), "");
    Facade::SetUp();
    StartGame();
    Wait(2);
    // Both sides may be false: a kill before the best was recorded loses it, which is allowed.
    // What fails is a best marked as submitted but absent from the list, or the reverse.
    EXPECT_EQ(Stored("LeaderBoardSubmitted") == 40, SharedScore(kMe) == 40)
        << "a best on the list is one the game knows it handed over";
}
// Each value is the write after which the child is killed. The two extra writes of "after" keep
// the higher counts reachable, since a child that got to _exit(0) would fail the exit code check.
INSTANTIATE_TEST_SUITE_P(Facade, KilledBest, ::testing::Values(1, 2, 3, 4));

}  // namespace
