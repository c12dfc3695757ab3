// Playing a replay log back, as the server's verifier does: a whole game of the bot, recorded by
// the game itself, opened and played to its end headless. `x_real_time` is game time played per
// second of the playing thread's CPU time (one core; the wall time is in the same line, and on a
// loaded machine it is longer).
#include <benchmark/benchmark.h>

#include "app/replayplayer.h"
#include "botgame.h"

namespace {

const std::string& BotGameLog() {
    static const std::string text = RecordBotGame(11);
    return text;
}

void BM_ReplayBotGame(benchmark::State& state) {
    const std::string& text = BotGameLog();
    std::string error;
    if (text.empty() || !Replay::Player::Open(text, false, &error)) {
        state.SkipWithError(("no log of the bot's game: " + error).c_str());
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        Replay::Player player(*Replay::Player::Open(text, false, &error));
        player.Run();
        if (player.failed()) {
            state.SkipWithError(("the replay stops: " + player.failure()).c_str());
            return;
        }
        frames = player.playedFrames();
    }
    state.counters["game_minutes"] = static_cast<double>(frames) / 3600.0;
    state.counters["log_kB"] = static_cast<double>(text.size()) / 1000.0;
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(frames) / 60.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReplayBotGame)->Unit(benchmark::kMillisecond);

}  // namespace
