// The shop: a purchase's two settings writes as one step against two plain writes, and drawing a
// frame with the shop's theme table open (clipped to its scroll view) into a software surface.
#include <benchmark/benchmark.h>

#include "app/session.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/store.h"
#include "support/fixture.h"
#include "themes/shoppanel.h"

namespace {

// Arg 0: the balance and the unlock record written one after the other; 1: as one step.
void BM_PurchaseWrites(benchmark::State& state) {
    TempDir dir;
    auto store = SettingsStore::Open(dir.File("settings.db"));
    const bool step = state.range(0) == 1;
    float balance = 1e6f;
    for (auto _ : state) {
        balance -= 1;
        auto writes = [&] {
            store->SetFloat("diamon", balance);
            store->SetString("ThemeCho", balance > 0 ? "ThemeChobuyed" : "");
            store->DeleteKey("ThemeCho");  // so the next round writes it again
        };
        if (step)
            store->Atomically(writes);
        else
            writes();
    }
}
BENCHMARK(BM_PurchaseWrites)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DrawShopOpen(benchmark::State& state) {
    TempDir dir;
    SessionOptions o;
    o.dataDir = dir.path();
    Session session(std::move(o));
    session.rt().store().SetString("tut", "tut");
    session.StartGamePlay();
    session.Advance(3.5);
    ShopPanel::instance->OpenShop();
    session.Advance(1.0);
    std::string error;
    auto renderer = SdlRenderer::CreateSoftware(&error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    renderer->Present(session.rt().BuildFrame());  // the first frame rasterises every picture
    size_t commands = 0;
    for (auto _ : state) {
        DrawList frame = session.rt().BuildFrame();
        renderer->Present(frame);
        commands = frame.commands.size();
    }
    state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_DrawShopOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
