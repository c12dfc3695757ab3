// Helpers for benchmarks that measure a figure of the game and the bare limit it stands on in the
// same run: both are timed on the thread's CPU clock, in alternating rounds, so a busy machine
// slows them alike and their ratio can be read anywhere.
#pragma once

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>

class b2World;
class Session;

namespace Bench {

inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Sums of one side's rounds.
struct Side {
    double seconds = 0;
    long long count = 0;
    double Each() const { return count > 0 ? seconds / static_cast<double>(count) : 0; }
    template <class Fn>
    void Time(long long n, Fn&& fn) {
        const double t0 = ThreadSeconds();
        for (long long i = 0; i < n; ++i)
            fn();
        seconds += ThreadSeconds() - t0;
        count += n;
    }
};

// Every side-by-side benchmark reports `over_goal`: its figure over what its goal allows (1 or less
// is met). bench/side-by-side prints the rows and, with --check, fails when one is over 2.

// `game` and `bare` per call in microseconds and their ratio, the goal a ratio of at most `goal`.
void Report(benchmark::State& state, const Side& game, const Side& bare, double goal);
// The same, the goal at most `limitUs` per call of the game side whatever the bare one costs.
void ReportAbsolute(benchmark::State& state, const Side& game, const Side& bare, double limitUs);
// A figure with no bare side, its goal a bound from above or, `atLeast`, from below.
void ReportFigure(benchmark::State& state, const char* name, double figure, double goal, bool atLeast);

// A Box2D world with the same bodies, fixtures and joints as `source`, in the same order and
// state (positions, speeds, sleeping): stepping it is the bare engine's cost for that board.
std::unique_ptr<b2World> CloneWorld(b2World& source);
void StepBare(b2World& world);

// A session over a fresh temporary folder, at the play screen with `ballsPerColumn` balls of
// distinct numbers in every column (nothing merges by itself), the highest a game reaches, settled.
struct Board {
    explicit Board(int ballsPerColumn, const char* what = "board");
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;
    Session& session() { return *session_; }
    std::string dir;
    std::unique_ptr<Session> session_;
};

}  // namespace Bench
