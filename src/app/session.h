// One running game: the runtime with the screens registered, started at the loading screen.
// Used by the executable, the headless script runner, the tests and the benchmarks.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime.h"
#include "platform/services.h"

namespace Replay {
class Recorder;
}

struct SessionOptions {
    std::string dataDir;
    uint32_t seed = 1;
    bool headless = true;
    int screenW = 540, screenH = 960;
    bool fpsOverlay = false;
    std::unique_ptr<AudioDevice> audio;  // default: recording
    // Default: a wall clock that moves with the frames, from the system time at start; in the window
    // it is set to the system time again whenever the two are more than a second apart (so a replay,
    // which sees each setting, reads the same clock frame by frame).
    std::unique_ptr<Clock> clock;
    Services* services = nullptr;  // installed for the session's life; default: what is installed
    // Keep a replay log of every game in the data folder's replays/ (the executable does).
    bool recordReplays = false;
    std::unique_ptr<SettingsStore> store;  // default: "settings.db" in the data folder
};

class Session {
  public:
    static constexpr double kFrame = 1.0 / 60.0;
    // A signal's number, set from another thread, stops every session at its next frame: Stopped is
    // thrown there, between two frames, so what unwinds finds the game whole and saves it.
    static std::atomic<int> stopSignal;
    struct Stopped {
        int signal;
    };

    explicit Session(SessionOptions options);
    ~Session();

    Runtime& rt() { return *rt_; }
    // Loads the first screen (the loader, which brings in the play screen).
    void Start();
    // Loads the play screen directly, skipping the loader.
    void StartGamePlay();
    void Frame(double dt = kFrame);
    // Runs frames of 1/60 s for `seconds` of game time.
    void Advance(double seconds);
    bool started() const { return started_; }
    // Sets the wall clock the game reads (headless only); it goes on moving with the frames,
    // in the background or not. False when the session reads another clock.
    bool SetWallClock(Clock::TimePoint t);
    // The frame clock as it stands: the time it was last set to and the frame seconds since.
    struct WallClockState {
        Clock::TimePoint base{};
        double seconds = 0;
    };
    WallClockState wallClock() const { return {clockBase_, clockSeconds_}; }
    // Puts the frame clock back where a replay log says it stood (false without a frame clock).
    bool RestoreWallClock(WallClockState state);
    // The system clock the window follows; replaceable for tests.
    std::function<Clock::TimePoint()> systemNow;

  private:
    void Step(double dt);
    void SetFrameClock();
    FakeClock* frameClock_ = nullptr;
    bool followSystem_ = false;
    Clock::TimePoint clockBase_{};
    double clockSeconds_ = 0;
    std::unique_ptr<ScopedServices> services_;
    std::unique_ptr<Runtime> rt_;
    std::unique_ptr<Replay::Recorder> recorder_;
    bool started_ = false;
    double debt_ = 0;
};
