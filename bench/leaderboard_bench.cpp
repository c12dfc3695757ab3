// The leaderboard's costs on the frame thread: one transaction step on a full list, the cache file
// written and read back, and opening the panel with fifty rows (building them, then drawing them).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/session.h"
#include "leaderboard/characterdata.h"
#include "leaderboard/leaderboadpanel.h"
#include "leaderboard/leaderboardlist.h"
#include "platform/sdl/sdl_renderer.h"

namespace {

// Fifty entries with distinct ids and names, scores rising from 40 to 89, and the five countries
// taken in turn.
std::vector<Userss> FullList() {
    std::vector<Userss> list;
    const char* countries[] = {"FR-France", "DE-Germany", "JP-Japan", "BR-Brazil", "US-United States"};
    for (int i = 0; i < 50; ++i)
        list.push_back({"-Nq" + std::to_string(100000 + i), "Player" + std::to_string(200000 + i),
                        countries[i % 5], "", 40 + i});
    return list;
}

// Unlike a path handed to a session, this folder must exist on return, because the benchmarks save
// the cache file straight into it.
std::string TempData(const char* what) {
    auto dir = std::filesystem::temp_directory_path() /
               (std::string("tumbloo-bench-") + what + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

void BM_TransactionStepOnAFullList(benchmark::State& state) {
    const auto shared = nlohmann::json::parse(LeaderBoardList::Write(FullList()));
    // A score of 60 falls inside the list: above the twenty entries from 40 to 59 and level with
    // the one at i = 20.
    Userss me{"me", "Ann", "FR-France", "", 60};
    for (auto _ : state) {
        // Each step gets its own copy, so it starts from the same fifty entries whatever the last
        // step did to its node. The copy is part of the measured time.
        nlohmann::json node = shared;
        benchmark::DoNotOptimize(LeaderBoardList::AddToShared(node, me, 50));
    }
}
BENCHMARK(BM_TransactionStepOnAFullList);

void BM_CacheFileSaveAndLoad(benchmark::State& state) {
    std::string dir = TempData("cache");
    // The list is serialised once, ahead of the loop, so the figure holds the save and the load
    // but not LeaderBoardList::Write.
    CharacterData data{LeaderBoardList::Write(FullList())};
    const std::string path = dir + "/TumblooData.fun";
    for (auto _ : state) {
        CacheFile::Save(data, path);
        benchmark::DoNotOptimize(CacheFile::Load(path));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CacheFileSaveAndLoad);

// Building the fifty rows (arg 0), or building them and drawing the frame (arg 1).
void BM_OpenTheLeaderboard(benchmark::State& state) {
    std::string dir = TempData("panel");
    {
        // Saved before the session is constructed on the same folder, so the fifty rows are
        // already there when it starts.
        CacheFile::Save({LeaderBoardList::Write(FullList())}, dir + "/TumblooData.fun");
        SessionOptions o;
        o.dataDir = dir;
        Session session(std::move(o));
        auto& store = session.rt().store();
        // These values go into the store before StartGamePlay, so the game finds them from its
        // first frame.
        store.SetString("tut", "tut");
        store.SetString("isFirstRunLeaderBoard", "true");
        store.SetString("MyName", "Ann");
        store.SetString("RandomName", "Ann");
        session.StartGamePlay();
        session.Advance(3.5);
        std::string error;
        // With 0 the renderer stays null, and the loop then skips both BuildFrame and the drawing.
        // The difference between the two figures is the cost of those two together.
        auto renderer = state.range(0) ? SdlRenderer::CreateSoftware(&error) : nullptr;
        Pixels pixels;
        for (auto _ : state) {
            LeaderboadPanel::instance->Open();
            session.Frame();
            if (renderer) renderer->RenderToPixels(session.rt().BuildFrame(), &pixels);
        }
    }
    // The inner scope has ended the session by now, so its folder is not removed while it is still
    // in use.
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpenTheLeaderboard)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
