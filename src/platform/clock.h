// The wall clock and calendar, injectable so tests set the date. Game time (seconds since the
// start, advanced by frames) is separate: see runtime.h.
#pragma once

#include <chrono>
#include <string>

class Clock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;
    virtual ~Clock() = default;
    virtual TimePoint Now() const = 0;

    // Local calendar fields of Now().
    int Year() const;
    int DayOfYear() const;  // 1..366
    int SecondsOfDay() const;
    // "yyyy-MM-dd HH:mm:ss" in local time.
    std::string Format(TimePoint t) const;
    static bool Parse(const std::string& text, TimePoint* out);
};

class SystemClock : public Clock {
  public:
    TimePoint Now() const override { return std::chrono::system_clock::now(); }
};

class FakeClock : public Clock {
  public:
    explicit FakeClock(TimePoint t = TimePoint{}) : now_(t) {}
    TimePoint Now() const override { return now_; }
    void Set(TimePoint t) { now_ = t; }
    void Advance(std::chrono::seconds s) { now_ += s; }

  private:
    TimePoint now_;
};

// Turns the wall clock into whole fixed steps of game time. Each call adds the wall seconds since
// the last one and says how many steps are due, so game time follows the wall clock whether the
// display waits for vsync or not. A long stall (a dragged window, a debugger) counts as
// `maxCatchUp` seconds at most: the game slows down for a moment instead of jumping ahead.
class FixedStepPacer {
  public:
    explicit FixedStepPacer(double step = 1.0 / 60.0, double maxCatchUp = 0.25);
    int Advance(double wallSeconds);
    // Wall seconds until the next step is due.
    double untilNextStep() const { return step_ - owed_; }
    double step() const { return step_; }

  private:
    double step_, maxCatchUp_;
    double owed_ = 0;  // wall time not yet turned into steps
};
