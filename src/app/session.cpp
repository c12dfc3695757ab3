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
    if (!options.clock && options.headless) {
        auto clock = std::make_unique<FakeClock>(std::chrono::system_clock::now());
        frameClock_ = clock.get();
        clockBase_ = clock->Now();
        options.clock = std::move(clock);
    }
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

void Session::Step(double dt) {
    rt_->Frame(dt);
    if (!frameClock_) return;
    clockSeconds_ += dt;
    frameClock_->Set(clockBase_ + std::chrono::duration_cast<Clock::TimePoint::duration>(
                                      std::chrono::duration<double>(clockSeconds_)));
}

bool Session::SetWallClock(Clock::TimePoint t) {
    if (!frameClock_) return false;
    clockBase_ = t;
    clockSeconds_ = 0;
    frameClock_->Set(t);
    return true;
}

void Session::Frame(double dt) {
    Step(dt);
}

void Session::Advance(double seconds) {
    // Whole frames only; a remainder carries over so waits of any length add up exactly.
    debt_ += seconds;
    while (debt_ >= kFrame - 1e-9) {
        Step(kFrame);
        debt_ -= kFrame;
    }
}
