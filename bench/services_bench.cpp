// What sharing a screenshot costs: the frame-thread part (the screen drawn offscreen and read back)
// and the worker's part (PNG encoding); and reading a settings document.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/session.h"
#include "platform/picture.h"
#include "platform/sdl/sdl_renderer.h"
#include "services/filedata.h"
#include "services/servicecontroller.h"

namespace {
// A session in its own temporary folder, played 3.5 s into a game so that there is a screen to
// draw. The folder is emptied before the session opens its store, so nothing left by an earlier
// process with the same id is read. The renderer is null when it cannot be made, so each user
// checks it first.
struct Screen {
    Screen() {
        dir = (std::filesystem::temp_directory_path() / ("tumbloo-bench-share-" + std::to_string(::getpid())))
                  .string();
        std::filesystem::remove_all(dir);
        SessionOptions o;
        o.dataDir = dir;
        session = std::make_unique<Session>(std::move(o));
        session->rt().store().SetString("tut", "tut");
        session->StartGamePlay();
        session->Advance(3.5);
        std::string error;
        renderer = SdlRenderer::CreateSoftware(&error);
    }
    ~Screen() {
        // The session goes first, so that it no longer uses the folder when that is deleted.
        session.reset();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    std::unique_ptr<Session> session;
    std::unique_ptr<SdlRenderer> renderer;
};

void BM_ShareCaptureOnTheFrame(benchmark::State& state) {
    Screen s;
    if (!s.renderer) return state.SkipWithError("no software renderer");
    Pixels shot;
    for (auto _ : state) {
        // BuildFrame is inside the loop, so its cost counts as part of the capture; the same
        // Pixels is passed every round.
        s.renderer->Capture(s.session->rt().BuildFrame(), &shot, nullptr);
        benchmark::DoNotOptimize(shot.argb.data());
    }
}
BENCHMARK(BM_ShareCaptureOnTheFrame)->Unit(benchmark::kMillisecond);

void BM_ShareEncodeOnTheWorker(benchmark::State& state) {
    Screen s;
    if (!s.renderer) return state.SkipWithError("no software renderer");
    Pixels shot;
    // Captured once, before timing starts: the loop then encodes the same pixels each round, and
    // png_bytes is the size of that one picture.
    s.renderer->Capture(s.session->rt().BuildFrame(), &shot, nullptr);
    size_t bytes = 0;
    for (auto _ : state)
        bytes = Picture::EncodePng(shot)->size();
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ShareEncodeOnTheWorker)->Unit(benchmark::kMillisecond);

void BM_SettingsDocumentParse(benchmark::State& state) {
    std::string text = KorvanePlayMobileAds::ServiceController::BuiltInJsonData();
    std::string error;
    for (auto _ : state)
        benchmark::DoNotOptimize(KorvanePlayMobileAds::FileData::Parse(text, &error));
}
BENCHMARK(BM_SettingsDocumentParse)->Unit(benchmark::kMicrosecond);
}  // namespace
