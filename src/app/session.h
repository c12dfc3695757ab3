// One running game: the runtime with the screens registered, started at the loading screen.
// Used by the executable, the headless script runner, the tests and the benchmarks.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime.h"
#include "platform/services.h"

struct SessionOptions {
    std::string dataDir;
    uint32_t seed = 1;
    bool headless = true;
    int screenW = 540, screenH = 960;
    bool fpsOverlay = false;
    std::unique_ptr<AudioDevice> audio;  // default: recording
    // Default: headless, a wall clock that moves with the frames (from the system time at start);
    // in the window, the system clock.
    std::unique_ptr<Clock> clock;
    Services* services = nullptr;  // installed for the session's life; default: what is installed
};

class Session {
  public:
    static constexpr double kFrame = 1.0 / 60.0;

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

  private:
    void Step(double dt);
    FakeClock* frameClock_ = nullptr;
    Clock::TimePoint clockBase_{};
    double clockSeconds_ = 0;
    std::unique_ptr<ScopedServices> services_;
    std::unique_ptr<Runtime> rt_;
    bool started_ = false;
    double debt_ = 0;
};
