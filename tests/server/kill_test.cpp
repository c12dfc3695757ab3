// SIGKILL in the middle of leaderboard traffic (compare-and-set, or bests the server applies): after a
// restart the list is one the rules allow and holds every write the server had acknowledged.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <condition_variable>
#include <thread>
#include <tuple>

#include "server_support.h"

namespace {

using nlohmann::json;

// (PostgreSQL, bests applied by the server)
class KillTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(KillTest, NoAcknowledgedWriteIsLost) {
    ServerTest::TempDir dir;
    std::vector<std::string> args = {"--data-dir", dir.path.string(), "--requests-per-second",
                                     "1000000",    "--verify",        "off"};
    const auto [postgres, applied] = GetParam();
    if (postgres) {
        std::string why;
        auto url = ServerTest::FreshPostgres(applied ? "kill_applied" : "kill", &why);
        if (!url) GTEST_SKIP() << why;
        args.insert(args.end(), {"--database", *url});
    }
    auto server = std::make_unique<ServerTest::ServerProcess>();
    ASSERT_TRUE(server->Start(args));

    const int clients = 20, killAfter = 300;
    std::vector<std::unique_ptr<ServerTest::LoadClient>> players;
    for (int c = 0; c < clients; ++c) {
        players.push_back(std::make_unique<ServerTest::LoadClient>(server->port(), "p" + std::to_string(c)));
        ASSERT_TRUE(players.back()->SignIn());
    }
    std::vector<int64_t> acked(clients, 0);  // the last score each player had confirmed
    std::mutex mutex;
    std::condition_variable progress;
    int total = 0;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            int retries = 0;
            // Bounded: a player stops at its first failure (the kill) or after 1000 transactions.
            for (int64_t round = 1; round <= 1000; ++round) {
                int64_t score = round * 100 + c;
                if (!(applied ? players[c]->SubmitBest(score) : players[c]->Submit(score, &retries))) return;
                std::lock_guard lock(mutex);
                acked[c] = score;
                ++total;
                progress.notify_all();
            }
        });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(progress.wait_for(lock, std::chrono::seconds(60), [&] { return total >= killAfter; }));
    }
    EXPECT_EQ(server->Stop(SIGKILL), 128 + SIGKILL);
    for (auto& t : threads)
        t.join();
    std::vector<int64_t> confirmed;
    {
        std::lock_guard lock(mutex);
        confirmed = acked;
    }

    auto start = std::chrono::steady_clock::now();
    server = std::make_unique<ServerTest::ServerProcess>();
    ASSERT_TRUE(server->Start(args)) << "the server must start again on what the kill left";
    httplib::Client reader("127.0.0.1", server->port());
    auto got = reader.Get("/db/LeaderBoard");
    ASSERT_TRUE(got);
    double restartMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    json list = json::parse(got->body);
    EXPECT_EQ(ServerTest::ListProblem(list), "");
    std::map<std::string, int64_t> stored;
    for (const auto& e : list)
        stored[e["ID"]] = e["s"];
    int lostWrites = 0;
    for (int c = 0; c < clients; ++c) {
        auto it = stored.find(players[c]->uid());
        // The one write in flight at the kill may or may not have landed; nothing older may be missing.
        int64_t inFlight = confirmed[c] == 0 ? 100 + c : confirmed[c] + 100;
        bool kept =
            it == stored.end() ? confirmed[c] == 0 : it->second == confirmed[c] || it->second == inFlight;
        if (!kept) ++lostWrites;
        EXPECT_TRUE(kept) << "player " << c << " confirmed " << confirmed[c] << ", stored "
                          << (it == stored.end() ? -1 : it->second);
    }
    std::printf(
        "kill test (%s%s): %d transactions acknowledged before SIGKILL, %d lost, restart and first "
        "read %.0f ms\n",
        postgres ? "PostgreSQL" : "SQLite", applied ? ", applied" : "", total, lostWrites, restartMs);
}

INSTANTIATE_TEST_SUITE_P(Backends, KillTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Postgres" : "Sqlite") +
                                    (std::get<1>(info.param) ? "Applied" : "");
                         });

}  // namespace
