#include "app/session.h"

#include <cmath>

#include "layout/layout.h"
#include "platform/files.h"

Session::Session(SessionOptions options) {
    if (options.services) services_ = std::make_unique<ScopedServices>(*options.services);
    Runtime::Options ro;
    ro.dataDir = options.dataDir.empty() ? Files::DefaultDataDir() : options.dataDir;
    ro.cacheDir = Files::Join(ro.dataDir, "cache");
    ro.seed = options.seed;
    ro.headless = options.headless;
    ro.screenW = options.screenW;
    ro.screenH = options.screenH;
    ro.audio = std::move(options.audio);
    ro.clock = std::move(options.clock);
    Layout::options().fpsOverlay = options.fpsOverlay;
    rt_ = std::make_unique<Runtime>(std::move(ro));
    Layout::RegisterScreens(*rt_);
}

Session::~Session() = default;

void Session::Start() {
    started_ = true;
    rt_->screens.Load(Layout::kScreenLoading);
}

void Session::StartGamePlay() {
    started_ = true;
    rt_->screens.Load(Layout::kScreenGamePlay);
}

void Session::Frame(double dt) {
    rt_->Frame(dt);
}

void Session::Advance(double seconds) {
    // Whole frames only; a remainder carries over so waits of any length add up exactly.
    debt_ += seconds;
    while (debt_ >= kFrame - 1e-9) {
        rt_->Frame(kFrame);
        debt_ -= kFrame;
    }
}
