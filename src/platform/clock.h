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
