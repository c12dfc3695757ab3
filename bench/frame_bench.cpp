// Frame cost of the play screen without drawing: an empty board, a half board, a full board
// with a merge chain running; and one SaveData call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/session.h"
#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "player/datacontroll.h"
#include "side_by_side.h"

namespace {
Gamecontroll& G() {
    return *Gamecontroll::instance;
}

void BM_FrameEmptyBoard(benchmark::State& state) {
    Bench::Board game(0);
    for (auto _ : state)
        game.session().Frame();
}
BENCHMARK(BM_FrameEmptyBoard);

void BM_FrameHalfBoard(benchmark::State& state) {
    Bench::Board game(4);
    for (auto _ : state)
        game.session().Frame();
}
BENCHMARK(BM_FrameHalfBoard);

// A full board where a chain of falling merges runs through column 0 again and again: its top
// four balls are reset to 4, 3, 2, 1 and a 1 is dropped on it.
void BM_FrameFullBoardMergeChain(benchmark::State& state) {
    Bench::Board game(7);
    auto& g = G();
    auto& col = g.ColumAt(0);
    int frame = 0;
    std::vector<double> times;
    times.reserve(200000);
    for (auto _ : state) {
        if (frame % 150 == 0) {
            state.PauseTiming();
            for (auto& b : col.Balllist)
                PoolBall::poolball->DeActiveBall(*b);
            col.Balllist.clear();
            for (int v : {9, 8, 7, 6, 4, 3, 2, 1}) {
                g.PlaceBall(col, v);
                game.session().Advance(0.4);
            }
            state.ResumeTiming();
        }
        auto t0 = std::chrono::steady_clock::now();
        game.session().Frame();
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        ++frame;
    }
    // The slowest frames, where the merges and saves land (the maximum also catches the scheduler).
    std::sort(times.begin(), times.end());
    auto at = [&](double q) {
        return times.empty() ? 0.0 : times[static_cast<size_t>(q * (times.size() - 1))];
    };
    state.counters["p99_frame_us"] = at(0.99);
    state.counters["p999_frame_us"] = at(0.999);
    state.counters["worst_frame_us"] = at(1.0);
}
BENCHMARK(BM_FrameFullBoardMergeChain);

// A save as a contact makes it, with the end of its frame: the board is compared with the file
// (unchanged here) and the new score and resume flag are stored.
void BM_SaveData(benchmark::State& state) {
    Bench::Board game(7);
    auto& data = *DataControll::instance;
    int i = 0;
    for (auto _ : state) {
        G().Score = ++i;
        data.SaveData();
        data.FlushBoard();
    }
}
BENCHMARK(BM_SaveData);

// The board file write of a full board (atomic replace), done by the writer thread.
void BM_BoardFileWrite(benchmark::State& state) {
    Bench::Board game(7);
    auto& data = *DataControll::instance;
    Ball& top = *G().ColumAt(0).Balllist.back()->GetComponent<Ball>();
    for (auto _ : state) {
        ++top.IDBall;  // a changed board, so every flush writes
        data.SaveDataBall();
        data.FlushBoard();
        data.WaitForBoardFile();
    }
}
BENCHMARK(BM_BoardFileWrite)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
