// What one leaderboard transaction costs the server without sockets (App::Handle in process, SQLite in
// a temporary folder), and its parts: the read, the rules on a full list.
#include <benchmark/benchmark.h>

#include "rules.h"
#include "server_support.h"
#include "tumbloo_types/leaderboard.h"

namespace {

using nlohmann::json;

json Entry(const std::string& id, int64_t s) {
    return {{"c", "FR-France"}, {"n", "player " + id.substr(0, 8)}, {"s", s}, {"ID", id}};
}

// A full list of 50 other players, and the signed-in player `uid` on it with `score`.
json FullList(const std::string& uid, int64_t score) {
    json list = json::array();
    for (int i = 0; i < 49; ++i)
        list.push_back(Entry("p" + std::to_string(i), 1000 + i));
    list.push_back(Entry(uid, score));
    return list;
}

struct Fixture {
    ServerTest::TempDir dir;
    ServerTest::FakeClock clock;
    std::unique_ptr<Server::App> app;
    std::string uid, token;
    Fixture() {
        Server::Options options;
        options.requestsPerSecond = 1e12;
        options.verify = false;  // the list's own rules: no replayed game backs these scores
        app = ServerTest::MakeApp(Server::OpenSqlite(dir.path.string()), dir.path.string(), &clock, options);
        std::tie(uid, token) = ServerTest::SignIn(*app);
        // The other players' entries, written as they would have been, by them.
        app->store().Update(Leaderboard::kNode, [&](const Server::StoredNode&) { return FullList(uid, 0); });
    }
    Server::HttpResponse Put(const json& list, const std::string& ifMatch) {
        auto r = ServerTest::Req("PUT", "/db/LeaderBoard", list.dump(), token);
        if (!ifMatch.empty()) r.headers["if-match"] = ifMatch;
        return app->Handle(r);
    }
};

void BM_LeaderboardRules(benchmark::State& state) {
    json before = FullList("me", 500), after = FullList("me", 600);
    for (auto _ : state)
        benchmark::DoNotOptimize(Server::WriteRefusal(Leaderboard::kNode, before, after, "me"));
}
BENCHMARK(BM_LeaderboardRules);

void BM_ReadList(benchmark::State& state) {
    Fixture f;
    auto get = ServerTest::Req("GET", "/db/LeaderBoard");
    for (auto _ : state)
        benchmark::DoNotOptimize(f.app->Handle(get));
}
BENCHMARK(BM_ReadList);

// The game's transaction as the server sees it on a busy list: the read, a write with the tag that
// read gave (stale by then: another player wrote), and the retry with the tag of the 412.
void BM_Transaction(benchmark::State& state) {
    Fixture f;
    int64_t score = 1;
    auto get = ServerTest::Req("GET", "/db/LeaderBoard");
    std::string old = f.app->Handle(get).headers["ETag"];
    f.Put(FullList(f.uid, score), old);  // `old` is stale from now on
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.app->Handle(get));
        auto stale = f.Put(FullList(f.uid, ++score), old);
        auto written = f.Put(FullList(f.uid, ++score), stale.headers["ETag"]);
        if (stale.status != 412 || written.status != 200) {
            state.SkipWithError(
                (std::to_string(stale.status) + " " + std::to_string(written.status) + written.body).c_str());
            break;
        }
    }
}
BENCHMARK(BM_Transaction)->Unit(benchmark::kMicrosecond);

}  // namespace
