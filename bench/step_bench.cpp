// One game step (a frame without drawing) of a full board, moving and idle, beside a bare Box2D
// step of the same bodies; and the bot's real play in multiples of real time.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include "app/autoplay.h"
#include "app/session.h"
#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "platform/physics.h"
#include "side_by_side.h"

namespace {
using Bench::Side;

// Throws every ball of the board up: each falls back onto its column.
void ThrowBalls() {
    for (Object* c : Gamecontroll::instance->Colum)
        for (auto& b : c->GetComponent<Columcontroll>()->Balllist)
            b->GetComponent<Body>()->SetVelocity({0, 600});
}

// A bare Box2D step of a full board thrown up, on this thread's clock, in microseconds: how fast
// the machine is at this moment.
double BareMovingStepUs() {
    Bench::Board board(7, "bare-step");
    Side engine;
    for (int round = 0; round < 5; ++round) {
        ThrowBalls();
        auto bare = Bench::CloneWorld(board.session().rt().physics.engine());
        engine.Time(90, [&] { Bench::StepBare(*bare); });
    }
    return engine.Each() * 1e6;
}

// Nothing moves: every ball rests in its column.
void BM_StepIdleFullBoard(benchmark::State& state) {
    Bench::Board board(7, "idle");
    Session& s = board.session();
    auto bare = Bench::CloneWorld(s.rt().physics.engine());
    for (int i = 0; i < 30; ++i)
        Bench::StepBare(*bare);
    Side game, engine;
    for (auto _ : state) {
        game.Time(60, [&] { s.Frame(); });
        engine.Time(60, [&] { Bench::StepBare(*bare); });
    }
    Bench::Report(state, game, engine, 2.5);
}
BENCHMARK(BM_StepIdleFullBoard)->Unit(benchmark::kMillisecond);

// Every ball of a full board is thrown up and falls back onto its column. The bare world is a
// copy of the game's taken right after the throw and stepped as many times: no two balls merge,
// so both move the same bodies the same way.
void BM_StepFullBoardMoving(benchmark::State& state) {
    Bench::Board board(7, "moving");
    Session& s = board.session();
    Side game, engine;
    for (auto _ : state) {
        ThrowBalls();
        auto bare = Bench::CloneWorld(s.rt().physics.engine());
        game.Time(90, [&] { s.Frame(); });
        engine.Time(90, [&] { Bench::StepBare(*bare); });
    }
    Bench::Report(state, game, engine, 3.0);
}
BENCHMARK(BM_StepFullBoardMoving)->Unit(benchmark::kMillisecond);

// The greedy bot plays whole games, tapping as a player does, with no waiting on timers: simulated
// seconds per second of this thread's time. `bare_us` is a bare step of the moving full board
// taken right after, in the same process, which bench/side-by-side scales its guard by.
void BM_AutoplayRealPlay(benchmark::State& state) {
    Side play;
    double sim = 0;
    {
        Bench::Board board(0, "autoplay");
        Session& s = board.session();
        AutoPlayer bot(s, AutoPlayer::Strategy::Greedy, 9);
        const double simStart = s.rt().time.time;
        for (auto _ : state)
            play.Time(600, [&] { bot.Step(); });
        sim = s.rt().time.time - simStart;
    }
    Bench::ReportFigure(state, "times_real_time", play.seconds > 0 ? sim / play.seconds : 0, 2500, true);
    state.counters["frame_us"] = play.Each() * 1e6;
    state.counters["bare_us"] = BareMovingStepUs();
}
// A fixed length (about a second): each run starts a new game, so a run sized by the time asked
// for would weigh the opening deal more in a brief run than in a long one.
BENCHMARK(BM_AutoplayRealPlay)->Iterations(150)->Unit(benchmark::kMillisecond);
}  // namespace
