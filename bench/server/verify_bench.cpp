// POST /verify as the server answers it (App::Handle in process): a whole game of the bot read,
// handed to a verify-worker process, played to its end and its score stored.
#include <benchmark/benchmark.h>

#include "../botgame.h"
#include "server_support.h"
#include "tumbloo_types/replaylog.h"

namespace {

void BM_VerifyBotGame(benchmark::State& state) {
    static const std::string log = RecordBotGame(11);
    ServerTest::TempDir dir;
    ServerTest::FakeClock clock;
    Server::Options options;
    options.requestsPerSecond = 1e12;
    auto app = ServerTest::MakeApp(Server::OpenSqlite(dir.path.string()), dir.path.string(), &clock, options);
    auto token = ServerTest::SignIn(*app).second;
    for (auto _ : state) {
        auto r = app->Handle(ServerTest::Req("POST", "/verify", log, token));
        if (r.status != 200) {
            state.SkipWithError(("not verified: " + r.body).c_str());
            return;
        }
    }
    state.counters["log_kB"] = static_cast<double>(log.size()) / 1000.0;
    // The game time verified per second of waiting.
    std::string error;
    if (auto read = ReplayLog::Parse(log, &error)) {
        int64_t frames = 0;
        for (const auto& seg : read->segments)
            frames += seg.end.frame - seg.start.frame;
        state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(frames) / 60.0,
                                                           benchmark::Counter::kIsIterationInvariantRate);
    }
}
// The worker is another process: the wall time is what the player waits for.
BENCHMARK(BM_VerifyBotGame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
