/*
 * Builds a runtime from the options and moves it on frame by frame. Without a supplied clock it
 * makes its own, a base time plus the seconds stepped since, so the game's wall time follows its
 * frames and not the machine. Single frames and longer waits both pass through Step, which looks
 * at the stop signal and clock drift before the frame and moves the clock after it.
 */
#include "app/session.h"

#include <cmath>

#include "platform/replay.h"

#include "app/replayrecorder.h"
#include "layout/layout.h"
#include "platform/files.h"

Session::Session(SessionOptions options) : systemNow([] { return std::chrono::system_clock::now(); }) {
    if (options.services) services_ = std::make_unique<ScopedServices>(*options.services);
    Runtime::Options ro;
    ro.dataDir = options.dataDir.empty() ? Files::DefaultDataDir() : options.dataDir;
    ro.cacheDir = Files::Join(ro.dataDir, "cache");
    ro.seed = options.seed;
    ro.headless = options.headless;
    ro.screenW = options.screenW;
    ro.screenH = options.screenH;
    ro.audio = std::move(options.audio);
    ro.store = std::move(options.store);
    if (!options.clock) {
        auto clock = std::make_unique<FakeClock>(systemNow());
        // The runtime takes ownership below, so this pointer is good only while `rt_` lives. It
        // stays null for a supplied clock, which the checks of `frameClock_` rely on.
        frameClock_ = clock.get();
        clockBase_ = clock->Now();
        followSystem_ = !options.headless;
        options.clock = std::move(clock);
    }
    ro.clock = std::move(options.clock);
    Layout::options().fpsOverlay = options.fpsOverlay;
    rt_ = std::make_unique<Runtime>(std::move(ro));
    Layout::RegisterScreens(*rt_);
    if (options.recordReplays) recorder_ = std::make_unique<Replay::Recorder>(*this);
}

Session::~Session() {
    // The game goes first (its last saves are written), then the log of it.
    rt_.reset();
    recorder_.reset();
}

void Session::Start() {
    started_ = true;
    rt_->screens.Load(Layout::kScreenLoading);
}

void Session::StartGamePlay() {
    started_ = true;
    rt_->screens.Load(Layout::kScreenGamePlay);
}

std::atomic<int> Session::stopSignal{0};

void Session::Step(double dt) {
    // Thrown before the frame begins, so a stop does not leave one half played.
    if (int signal = stopSignal.load()) throw Stopped{signal};
    if (followSystem_) {
        // A stall, a sleep or a changed system clock: the game reads the real time again.
        Clock::TimePoint now = systemNow();
        if (std::chrono::abs(now - frameClock_->Now()) > std::chrono::seconds(1)) SetWallClock(now);
    }
    rt_->Frame(dt);
    if (!frameClock_) return;
    clockSeconds_ += dt;
    SetFrameClock();
}

// Converted from the running total each time, so rounding to clock ticks does not pile up over
// many frames.
void Session::SetFrameClock() {
    frameClock_->Set(clockBase_ + std::chrono::duration_cast<Clock::TimePoint::duration>(
                                      std::chrono::duration<double>(clockSeconds_)));
}

bool Session::SetWallClock(Clock::TimePoint t) {
    if (!frameClock_) return false;
    clockBase_ = t;
    clockSeconds_ = 0;
    frameClock_->Set(t);
    // The journal hears of this change; RestoreWallClock puts back a base and its seconds without
    // telling it.
    Replay::Current().WallClockSet(*rt_, t);
    return true;
}

bool Session::RestoreWallClock(WallClockState state) {
    if (!frameClock_) return false;
    clockBase_ = state.base;
    clockSeconds_ = state.seconds;
    SetFrameClock();
    return true;
}

void Session::Frame(double dt) {
    Step(dt);
}

void Session::Advance(double seconds) {
    // Whole frames only; a remainder carries over so waits of any length add up exactly.
    debt_ += seconds;
    // The tolerance lets the last frame run despite rounding. At 60 frames per second, 0.04 s runs
    // two frames and leaves about 0.0067; another 0.01 s then completes the third.
    while (debt_ >= kFrame - 1e-9) {
        Step(kFrame);
        debt_ -= kFrame;
    }
}
