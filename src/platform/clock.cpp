#include "platform/clock.h"

#include <algorithm>

#include <cstdio>
#include <ctime>

namespace {

std::tm LocalTm(Clock::TimePoint t) {
    // floor, not a plain cast: times before 1970 must not round up into the next second.
    std::time_t secs = std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
    std::tm tm{};
    localtime_r(&secs, &tm);
    return tm;
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Reads `n` digits at `pos`; false on anything else.
bool Digits(const std::string& s, size_t pos, size_t n, int* out) {
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

}  // namespace

int Clock::Year() const {
    return LocalTm(Now()).tm_year + 1900;
}

int Clock::DayOfYear() const {
    return LocalTm(Now()).tm_yday + 1;
}

int Clock::SecondsOfDay() const {
    std::tm tm = LocalTm(Now());
    return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

std::string Clock::Format(TimePoint t) const {
    std::tm tm = LocalTm(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

bool Clock::Parse(const std::string& text, TimePoint* out) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return false;
    int year, month, day, hour, minute, second;
    if (!Digits(text, 0, 4, &year) || !Digits(text, 5, 2, &month) || !Digits(text, 8, 2, &day) ||
        !Digits(text, 11, 2, &hour) || !Digits(text, 14, 2, &minute) || !Digits(text, 17, 2, &second))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > DaysIn(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;  // let the zone decide whether summer time applies
    // tm_wday is untouched on failure, and -1 is also a valid result (one second before 1970).
    tm.tm_wday = -1;
    std::time_t secs = std::mktime(&tm);
    if (secs == static_cast<std::time_t>(-1) && tm.tm_wday == -1) return false;
    // A time point counts nanoseconds: past April 2262 (or before September 1677) it would wrap.
    using std::chrono::seconds;
    constexpr auto kLatest = std::chrono::duration_cast<seconds>(TimePoint::duration::max()).count();
    constexpr auto kEarliest = std::chrono::duration_cast<seconds>(TimePoint::duration::min()).count();
    if (secs > kLatest || secs < kEarliest) return false;
    if (out) *out = std::chrono::system_clock::from_time_t(secs);
    return true;
}

FixedStepPacer::FixedStepPacer(double step, double maxCatchUp)
    : step_(step), maxCatchUp_(std::max(maxCatchUp, step)) {}

int FixedStepPacer::Advance(double wallSeconds) {
    owed_ = std::min(owed_ + std::max(wallSeconds, 0.0), maxCatchUp_);
    // A hair of slack: a frame of exactly one step always gives one step.
    int steps = static_cast<int>((owed_ + 1e-9) / step_);
    owed_ = std::max(0.0, owed_ - steps * step_);
    return steps;
}
