// Loopback load on tumbloo-server: 50 players x 100 leaderboard transactions against a real server
// process on SQLite and on PostgreSQL, beside the same transaction run straight on the store (the
// limit the server can approach). Over HTTP either as compare-and-set (read, write with If-Match,
// retry on 412) or as the game sends a best, which the server applies (POST /leaderboard/best).
// PostgreSQL cases run when TUMBLOO_TEST_POSTGRES_FILE names a cluster (scripts/server-load does).
// TUMBLOO_SERVER_LOAD_TRANSACTIONS makes a briefer run; with TUMBLOO_SERVER_LOAD_MIN_RATIO the
// program fails when the server reaches less than that share of the bare store's transactions, and
// with TUMBLOO_SERVER_LOAD_MAX_P99_MS when the game's transaction (the applied best) has a slower p99.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>

#include "server_support.h"

namespace {

constexpr int kClients = 50;
const int kTransactions = [] {
    const char* n = std::getenv("TUMBLOO_SERVER_LOAD_TRANSACTIONS");
    return n ? std::max(2, std::atoi(n)) : 100;
}();
std::map<bool, double> bareRate;  // transactions a second on the bare store, by backend, this run
bool failed = false;

struct Figures {
    std::vector<double> latenciesMs;
    int retries = 0, failures = 0;
    double seconds = 0;
    std::string problem;  // what the final list got wrong, if anything
};

// `bare` is true for the bare store's run, whose rate the server's run of the same backend is held to;
// `applied` for the server applying the game's best, whose p99 is held to its bound.
void Report(benchmark::State& state, Figures& f, bool postgres, bool bare, bool applied = false) {
    std::sort(f.latenciesMs.begin(), f.latenciesMs.end());
    auto at = [&](double q) {
        return f.latenciesMs.empty() ? 0 : f.latenciesMs[static_cast<size_t>(q * (f.latenciesMs.size() - 1))];
    };
    double rate = f.latenciesMs.size() / f.seconds;
    state.counters["tx_per_s"] = rate;
    state.counters["p50_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["retries_412"] = f.retries;
    state.counters["failed"] = f.failures;
    if (bare) {
        bareRate[postgres] = rate;
    } else if (auto it = bareRate.find(postgres); it != bareRate.end()) {
        double ratio = rate / it->second;
        state.counters["vs_bare"] = ratio;
        const char* min = std::getenv("TUMBLOO_SERVER_LOAD_MIN_RATIO");
        if (min && ratio < std::atof(min) && f.problem.empty())
            f.problem = "the server reached " + std::to_string(ratio) + " of the bare store, below " + min;
    }
    const char* maxP99 = std::getenv("TUMBLOO_SERVER_LOAD_MAX_P99_MS");
    if (applied && maxP99 && at(0.99) > std::atof(maxP99) && f.problem.empty())
        f.problem = "the p99 of " + std::to_string(at(0.99)) + " ms is above " + maxP99 + " ms";
    if (!f.problem.empty()) {
        failed = true;
        state.SkipWithError(f.problem.c_str());
    }
}

int64_t Score(int client, int round) {
    return int64_t(round + 1) * 1000 + client;
}

// Every player's last score, exactly once, and nothing else.
std::string CheckFinal(const nlohmann::json& list) {
    if (auto p = ServerTest::ListProblem(list); !p.empty()) return p;
    if (list.size() != kClients) return "the list has " + std::to_string(list.size()) + " entries";
    std::vector<int64_t> scores;
    for (const auto& e : list)
        scores.push_back(e["s"]);
    std::sort(scores.begin(), scores.end());
    for (int c = 0; c < kClients; ++c)
        if (scores[c] != Score(c, kTransactions - 1)) return "a best score is missing: lost update";
    return "";
}

template <typename Body>
Figures RunClients(Body body) {
    Figures f;
    std::mutex mutex;
    std::vector<std::thread> threads;
    auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
            std::vector<double> mine;
            int retries = 0, failures = 0;
            body(c, mine, retries, failures);
            std::lock_guard lock(mutex);
            f.latenciesMs.insert(f.latenciesMs.end(), mine.begin(), mine.end());
            f.retries += retries;
            f.failures += failures;
        });
    for (auto& t : threads)
        t.join();
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return f;
}

double MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

std::string Database(bool postgres, benchmark::State& state) {
    if (!postgres) return "";
    std::string why;
    auto url = ServerTest::FreshPostgres("load", &why);
    if (!url) state.SkipWithError(why.c_str());
    return url.value_or("");
}

void BareStore(benchmark::State& state) {
    bool postgres = state.range(0);
    for (auto _ : state) {
        ServerTest::TempDir dir;
        std::string database = Database(postgres, state);
        if (postgres && database.empty()) return;
        auto store = Server::OpenStore(database, dir.path.string());
        Figures f = RunClients([&](int c, std::vector<double>& mine, int&, int&) {
            for (int i = 0; i < kTransactions; ++i) {
                auto t = std::chrono::steady_clock::now();
                nlohmann::json entry = {
                    {"c", "FR-France"}, {"n", "p"}, {"s", Score(c, i)}, {"ID", "u" + std::to_string(c)}};
                store->Update("LeaderBoard", [&](const Server::StoredNode& n) {
                    return ServerTest::AddScore(n.value, entry);
                });
                mine.push_back(MsSince(t));
            }
        });
        f.problem = CheckFinal(store->Get("LeaderBoard").value);
        Report(state, f, postgres, true);
    }
}

void OverHttp(benchmark::State& state) {
    bool postgres = state.range(0), applied = state.range(1);
    for (auto _ : state) {
        ServerTest::TempDir dir;
        std::string database = Database(postgres, state);
        if (postgres && database.empty()) return;
        ServerTest::ServerProcess server;
        std::vector<std::string> args = {"--data-dir", dir.path.string(), "--requests-per-second",
                                         "1000000",    "--verify",        "off"};
        if (postgres) args.insert(args.end(), {"--database", database});
        if (!server.Start(args)) {
            state.SkipWithError("the server did not start");
            return;
        }
        std::vector<std::unique_ptr<ServerTest::LoadClient>> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.push_back(
                std::make_unique<ServerTest::LoadClient>(server.port(), "p" + std::to_string(c)));
            clients.back()->SignIn();
        }
        Figures f = RunClients([&](int c, std::vector<double>& mine, int& retries, int& failures) {
            for (int i = 0; i < kTransactions; ++i) {
                auto t = std::chrono::steady_clock::now();
                if (applied ? clients[c]->SubmitBest(Score(c, i)) : clients[c]->Submit(Score(c, i), &retries))
                    mine.push_back(MsSince(t));
                else
                    ++failures;
            }
        });
        auto store = Server::OpenStore(database, dir.path.string());
        f.problem = CheckFinal(store->Get("LeaderBoard").value);
        if (f.failures) f.problem = std::to_string(f.failures) + " transactions failed";
        Report(state, f, postgres, false, applied);
    }
}

BENCHMARK(BareStore)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OverHttp)
    ->ArgNames({"postgres", "applied"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failed ? 1 : 0;  // a lost update or a server far below the bare store fails the run
}
