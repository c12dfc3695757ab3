// Drawing one frame of a full board into a 540 x 960 software surface; autoplay throughput; making
// the play screen's pictures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "app/autoplay.h"
#include "app/session.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "layout/layout.h"
#include "platform/sdl/sdl_renderer.h"

namespace {
// The process id in the name keeps two runs at the same time out of each other's data. Whatever an
// earlier run left under that path is deleted, so a benchmark starts without saved state. The
// folder itself is not created here.
std::string TempData(const char* what) {
    auto dir = std::filesystem::temp_directory_path() /
               (std::string("tumbloo-bench-") + what + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    return dir.string();
}

void BM_DrawFullBoard(benchmark::State& state) {
    std::string dir = TempData("draw");
    {
        SessionOptions o;
        o.dataDir = dir;
        Session session(std::move(o));
        session.rt().store().SetString("tut", "tut");
        session.StartGamePlay();
        session.Advance(3.5);
        auto& g = *Gamecontroll::instance;
        for (Object* c : g.Colum) {
            // The balls are handed back to the pool while the list still names them; clearing it
            // first would leave the loop nothing to walk.
            auto& list = c->GetComponent<Columcontroll>()->Balllist;
            for (auto& b : list)
                PoolBall::poolball->DeActiveBall(*b);
            list.clear();
        }
        // Seven rows of five make 35 balls with values from 1 to 24. Row 0 gets 1 to 5; row 4 ends
        // with 24 and then 1, as (4 * 5 + 4) % 24 is 0. Neighbours in a column differ by 5 before
        // the wrap, so no ball lands on its equal and the board stays full.
        for (int row = 0; row < 7; ++row) {
            for (int c = 0; c < 5; ++c)
                g.PlaceBall(g.ColumAt(c), 1 + (row * 5 + c) % 24);
            session.Advance(0.6);
        }
        session.Advance(1.0);
        std::string error;
        auto renderer = SdlRenderer::CreateSoftware(&error);
        if (!renderer) {
            state.SkipWithError(error.c_str());
            return;
        }
        DrawList list = session.rt().BuildFrame();
        renderer->Present(list);                      // the first frame rasterises and caches every picture
        int only = static_cast<int>(state.range(0));  // 0 all, 1 pictures only, 2 texts only
        for (auto _ : state) {
            // The list is built inside the timed loop for every argument, so its cost is part of
            // each figure.
            DrawList frame = session.rt().BuildFrame();
            // With 3 an empty list is presented, which leaves the build and the fixed cost of a
            // present.
            if (only == 3) frame.commands.clear();
            if (only == 1 || only == 2) {
                // `kind` is what gets erased, not what stays: 1 throws out the texts, 2 the
                // pictures.
                auto kind = only == 1 ? DrawCommand::Kind::Text : DrawCommand::Kind::Sprite;
                std::erase_if(frame.commands, [&](const DrawCommand& c) { return c.kind == kind; });
            }
            // With 4 nothing is presented: the build alone, to subtract from the others.
            if (only != 4) renderer->Present(frame);
            benchmark::DoNotOptimize(frame.commands.size());
        }
        // Counted from the unfiltered list made before the loop, so it does not shrink with the
        // argument.
        state.counters["commands"] = static_cast<double>(list.commands.size());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DrawFullBoard)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// Simulated seconds per wall second while the greedy bot plays.
void BM_AutoplayThroughput(benchmark::State& state) {
    std::string dir = TempData("autoplay");
    {
        SessionOptions o;
        o.dataDir = dir;
        o.seed = 9;
        Session session(std::move(o));
        session.Start();
        AutoPlayer bot(session, AutoPlayer::Strategy::Greedy, 9);
        // Read after Start, so simulated time spent before the bot's first step is not counted.
        double simStart = session.rt().time.time;
        for (auto _ : state)
            bot.Step();
        double sim = session.rt().time.time - simStart;
        state.counters["sim_seconds_per_wall_second"] = benchmark::Counter(sim, benchmark::Counter::kIsRate);
    }
    std::filesystem::remove_all(dir);
}
// With a count chosen by the library, runs would stop at different stages of the game.
BENCHMARK(BM_AutoplayThroughput)->Iterations(200000);

// Making the play screen's costly pictures, one after another, at the size a 540 x 960 window draws
// them: the work the loader's wait hands to its threads.
void BM_RasterizePlayScreenPictures(benchmark::State& state) {
    std::string dir = TempData("raster");
    {
        SessionOptions o;
        o.dataDir = dir;
        Session session(std::move(o));
        session.Start();
        const auto pictures = Layout::PlayScreenAhead().pictures;
        // One iteration makes the whole set, so the time is the sum over the pictures.
        for (auto _ : state)
            for (const auto& p : pictures) {
                if (!p.sprite) continue;  // a style without that picture
                // Half the layout size, rounded: a width of 101 gives 50.5 and so 51 pixels.
                benchmark::DoNotOptimize(p.sprite->Rasterize(static_cast<int>(std::lround(p.size.x * 0.5f)),
                                                             static_cast<int>(std::lround(p.size.y * 0.5f))));
                // Dropped at once, so that the next iteration has to make the picture again.
                p.sprite->DropRaster();
            }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RasterizePlayScreenPictures)->Unit(benchmark::kMillisecond);
}  // namespace
