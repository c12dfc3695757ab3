/*
 * Tests three sources of time and chance: the clock's local calendar fields and its text form, the
 * seeded random generator, and the pacer that turns wall time into fixed game steps. The clock
 * tests depend on the process-wide TZ variable, which their fixture pins before each test and
 * restores afterwards. The random tests use fixed seeds, so even the statistical checks give the
 * same result on each run. The pacer is fed its elapsed times by hand and never reads a clock.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/random.h"

namespace {

using namespace std::chrono;

// Runs the clock tests in a fixed zone with summer time, given as a POSIX rule so no zone files are needed.
class ClockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) oldTz_ = tz;
        // In POSIX rules the sign is reversed: CET-1 lies one hour ahead of UTC. Summer time,
        // UTC+2, runs from the last Sunday in March to the last Sunday in October, when it ends at
        // 03:00 local time.
        UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
    }
    void TearDown() override {
        if (oldTz_)
            setenv("TZ", oldTz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void UseZone(const char* tz) {
        setenv("TZ", tz, 1);
        // Changing the variable is not enough by itself; tzset() makes the C library take over the
        // new zone.
        tzset();
    }
    // A UTC instant, independent of the zone under test.
    static Clock::TimePoint Utc(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
        return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
    }

    // Empty when TZ was not set, in which case TearDown() removes it again instead of setting it
    // to an empty text.
    std::optional<std::string> oldTz_;
};

TEST_F(ClockTest, CalendarFieldsAreLocal) {
    struct Case {
        Clock::TimePoint utc;
        int year, dayOfYear, secondsOfDay;
    };
    // Days count from 1. As an example, 29 February 06:07:08 UTC is 07:07:08 local, on day 31 + 29
    // = 60.
    const Case cases[] = {
        {Utc(2024, 1, 1, 0, 0, 0), 2024, 1, 3600},
        {Utc(2024, 12, 31, 23, 30, 0), 2025, 1, 1800},        // already next year locally
        {Utc(2024, 12, 30, 12, 0, 0), 2024, 365, 13 * 3600},  // leap year
        {Utc(2023, 12, 30, 23, 59, 59), 2023, 365, 3599},
        {Utc(2024, 7, 1, 21, 59, 59), 2024, 183, 86399},  // summer time, UTC+2
        {Utc(2024, 2, 29, 6, 7, 8), 2024, 60, 7 * 3600 + 7 * 60 + 8},
    };
    FakeClock clock;
    for (const auto& c : cases) {
        clock.Set(c.utc);
        SCOPED_TRACE(clock.Format(c.utc));
        EXPECT_EQ(clock.Year(), c.year);
        EXPECT_EQ(clock.DayOfYear(), c.dayOfYear);
        EXPECT_EQ(clock.SecondsOfDay(), c.secondsOfDay);
    }
}

TEST_F(ClockTest, FakeClockAdvances) {
    FakeClock clock(Utc(2024, 3, 5, 22, 59, 0));
    // 22:59 UTC is 23:59 local, so two minutes lead past local midnight to 6 March, which is day
    // 31 + 29 + 6 = 66, while the UTC date is still 5 March.
    clock.Advance(seconds{120});
    EXPECT_EQ(clock.Format(clock.Now()), "2024-03-06 00:01:00");
    EXPECT_EQ(clock.DayOfYear(), 66);
}

TEST_F(ClockTest, FormatAndParseAgree) {
    struct Case {
        Clock::TimePoint utc;
        const char* local;
    };
    // Each text has to parse back to the same instant, so no case lies between 02:00 and 03:00 on
    // 27 October 2024: those local times occur twice.
    const Case cases[] = {
        {Utc(2024, 1, 15, 9, 5, 3), "2024-01-15 10:05:03"},
        {Utc(2024, 7, 1, 12, 0, 0), "2024-07-01 14:00:00"},
        {Utc(2024, 3, 31, 1, 0, 0), "2024-03-31 03:00:00"},   // first second of summer time
        {Utc(2024, 10, 27, 2, 0, 0), "2024-10-27 03:00:00"},  // after the repeated hour
        {Utc(1969, 12, 31, 22, 59, 59), "1969-12-31 23:59:59"},
        {Utc(2200, 1, 1, 0, 0, 0), "2200-01-01 01:00:00"},
    };
    FakeClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local);
        EXPECT_EQ(clock.Format(c.utc), c.local);
        Clock::TimePoint parsed;
        ASSERT_TRUE(Clock::Parse(c.local, &parsed));
        EXPECT_EQ(parsed, c.utc);
    }
    // Sub-second parts are dropped, rounding down even before 1970.
    EXPECT_EQ(clock.Format(Utc(2024, 1, 15, 9, 5, 3) + milliseconds{999}), "2024-01-15 10:05:03");
    // This instant is 3600.5 s before 1970. Rounding down gives -3601 s, 23:59:59 local; cutting
    // off toward zero would give -3600 s and show midnight of the next day.
    EXPECT_EQ(clock.Format(Utc(1969, 12, 31, 22, 59, 59) + milliseconds{500}), "1969-12-31 23:59:59");
}

TEST_F(ClockTest, ParseRejectsMalformedText) {
    // Some of these have the right length of 19 characters but shifted separators, or a sign that
    // a lenient number parser would accept. 2100 is no leap year, being divisible by 100 but not
    // by 400.
    const char* bad[] = {
        "",
        "2024-01-15",
        "2024-01-15 10:05",
        "2024-01-15 10:05:03 ",
        " 2024-01-15 10:05:03",
        "2024-01-15T10:05:03",
        "2024/01/15 10:05:03",
        "2024-01-15 10-05-03",
        "2024-1-15 10:05:033",
        "20x4-01-15 10:05:03",
        "2024-01-15 1a:05:03",
        "2024-+1-15 10:05:03",
        "2024-00-15 10:05:03",
        "2024-13-15 10:05:03",
        "2024-01-00 10:05:03",
        "2024-01-32 10:05:03",
        "2023-02-29 10:05:03",
        "2100-02-29 10:05:03",
        "2024-04-31 10:05:03",
        "2024-01-15 24:00:00",
        "2024-01-15 10:60:00",
        "2024-01-15 10:05:60",
        // Dates a time point cannot hold.
        "2262-04-13 00:00:00",
        "9999-12-31 23:59:59",
        "1677-09-20 00:00:00",
        "0000-01-01 00:00:00",
    };
    for (const char* text : bad) {
        // A known value put in first, so that a failed Parse() that writes to its output shows up.
        Clock::TimePoint out = Utc(2000, 1, 1, 0, 0, 0);
        EXPECT_FALSE(Clock::Parse(text, &out)) << '"' << text << '"';
        EXPECT_EQ(out, Utc(2000, 1, 1, 0, 0, 0)) << "output untouched for " << text;
    }
    Clock::TimePoint out;
    EXPECT_TRUE(Clock::Parse("2024-02-29 23:59:59", &out));
    EXPECT_TRUE(Clock::Parse("2000-02-29 00:00:00", &out));
    // The limits fit a signed 64-bit count of nanoseconds from 1970, which runs out on 11 April
    // 2262: the 10th must still work, while the 13th is refused above.
    ASSERT_TRUE(Clock::Parse("2262-04-10 00:00:00", &out));
    EXPECT_EQ(FakeClock().Format(out), "2262-04-10 00:00:00") << "the last days a time point holds";
}

// Takes the generator by reference and moves it on, so a second call continues the sequence.
std::vector<uint32_t> Draws(Random& r, int n) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(r.NextU32());
    return out;
}

TEST(RandomTest, SeedDeterminesTheSequence) {
    Random a(1234), b(1234), c(1235);
    auto first = Draws(a, 100);
    EXPECT_EQ(first, Draws(b, 100));
    EXPECT_NE(first, Draws(c, 100));
    // At this point a is 100 draws into its sequence, so equality needs the whole state to be
    // reset.
    a.InitState(1234);
    EXPECT_EQ(Draws(a, 100), first) << "reseeding restarts the sequence";

    // Neighbouring and extreme seeds must not share their start.
    std::set<uint32_t> starts;
    for (uint32_t seed : {0u, 1u, 2u, 3u, 0x7fffffffu, 0x80000000u, 0xffffffffu})
        starts.insert(Random(seed).NextU32());
    EXPECT_EQ(starts.size(), 7u);
}

TEST(RandomTest, SeedZeroIsNotDegenerate) {
    Random r(0);
    std::set<uint32_t> seen;
    for (uint32_t v : Draws(r, 1000))
        seen.insert(v);
    // Among 1000 draws from 2^32 values a repeat is very unlikely, so many repeats mean a stuck or
    // very short sequence.
    EXPECT_GT(seen.size(), 990u);
}

TEST(RandomTest, IntRangeStaysInBoundsAndReachesBothEnds) {
    struct Case {
        int lo, hi;
    };
    // The upper end is exclusive: {0, 1} can only give 0. The last two cases lie at the limits of
    // int, where careless arithmetic on the ends would overflow.
    const Case cases[] = {
        {0, 1},
        {0, 2},
        {0, 6},
        {-3, 3},
        {-10, -5},
        {100, 107},
        {INT_MAX - 4, INT_MAX},
        {INT_MIN, INT_MIN + 5},
    };
    Random r(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
        std::set<int> seen;
        for (int i = 0; i < 5000; ++i) {
            int v = r.Range(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LT(v, c.hi);
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.hi - c.lo)) << "every value is reachable";
    }
    for (int i = 0; i < 5000; ++i) {
        // The span here, 2^32 - 1, does not fit in an int. Every int is at least INT_MIN, so only
        // the upper end needs a check.
        int v = r.Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
    }
}

TEST(RandomTest, EmptyIntRangeGivesTheMinimum) {
    // Equal or reversed ends give the first argument. For {INT_MAX, INT_MIN} the difference
    // overflows an int, so the ends have to be compared and not subtracted.
    const std::pair<int, int> cases[] = {{5, 5}, {5, 4}, {0, INT_MIN}, {INT_MAX, INT_MIN}, {-1, -2}};
    Random r(3);
    for (auto [lo, hi] : cases)
        EXPECT_EQ(r.Range(lo, hi), lo) << lo << ".." << hi;
}

TEST(RandomTest, IntRangeHasNoModuloBias) {
    // With a span of 3 * 2^30, a plain modulo would put half of all draws in the first third.
    Random r(99);
    // 2^32 is this span plus another 2^30. A modulo would fold that last quarter of the draws onto
    // the first third: 1/4 + 1/4 = 1/2 instead of 1/3.
    const int lo = INT_MIN, hi = 1 << 30;  // span 3 * 2^30
    const int firstThirdEnd = INT_MIN + (1 << 30);
    const int n = 60000;
    int inFirstThird = 0;
    for (int i = 0; i < n; ++i)
        inFirstThird += r.Range(lo, hi) < firstThirdEnd;
    EXPECT_NEAR(static_cast<double>(inFirstThird) / n, 1.0 / 3.0, 0.02);

    // Small spans: every face of a die about equally often.
    int counts[6] = {};
    for (int i = 0; i < n; ++i)
        ++counts[r.Range(0, 6)];
    // 10000 expected for each face, give or take 1000. Chance alone moves a count by about 91, so
    // the bound is wide for a fair generator.
    for (int c : counts)
        EXPECT_NEAR(c, n / 6, n / 60);
}

TEST(RandomTest, FloatRangeIsInclusiveAndFills) {
    struct Case {
        float a, b;
    };
    // Covers reversed ends as well as a pair whose width, 6.8e38, is more than a float can hold;
    // computing it in float would give infinity, which the isfinite check below is there to catch.
    const Case cases[] = {
        {0.0f, 1.0f}, {-2.5f, 2.5f}, {10.0f, 10.5f}, {3.0f, -3.0f}, {-3.4e38f, 3.4e38f}, {1e-6f, 2e-6f},
    };
    Random r(11);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ".." + std::to_string(c.b));
        const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        // Each starts at the opposite end, so the draws have to pull it across the range.
        float minSeen = hi, maxSeen = lo;
        for (int i = 0; i < 20000; ++i) {
            float v = r.Range(c.a, c.b);
            ASSERT_TRUE(std::isfinite(v));
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            minSeen = std::min(minSeen, v);
            maxSeen = std::max(maxSeen, v);
        }
        // Of 20000 even draws about 200 fall into the lowest hundredth, and as many into the
        // highest.
        EXPECT_LT(minSeen, lo + (hi - lo) * 0.01f);
        EXPECT_GT(maxSeen, hi - (hi - lo) * 0.01f);
    }
    EXPECT_EQ(r.Range(4.0f, 4.0f), 4.0f);
}

TEST(RandomTest, ValueCoversTheUnitInterval) {
    Random r(5);
    double sum = 0;
    int low = 0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
        low += v < 0.25f;
    }
    EXPECT_NEAR(sum / n, 0.5, 0.01);
    // The mean alone would accept a generator that always gives 0.5; the share below a quarter
    // shows that the values are spread out.
    EXPECT_NEAR(static_cast<double>(low) / n, 0.25, 0.01);
}

}  // namespace

TEST(FixedStepPacerTest, GameTimeFollowsTheWallClockInWholeStepsAndAStallIsCapped) {
    constexpr double kStep = 1.0 / 60.0;
    struct Case {
        const char* name;
        double wall;  // seconds between calls
        int calls;
        // The first four cases all add up to 10 s, which is 600 steps at 60 a second, whatever the
        // display rate. The stall is cut from 5 s to 0.25 s, which is 15 steps.
        int steps;  // in all
    } cases[] = {
        {"vsync at 60 Hz", kStep, 600, 600},
        {"no vsync, 1000 frames a second", 0.001, 10000, 600},
        {"30 Hz display", 2 * kStep, 300, 600},
        {"144 Hz display", 1.0 / 144, 1440, 600},
        {"a 5 s stall counts a quarter second", 5.0, 1, 15},
        {"a clock that went backwards", -1.0, 10, 0},
    };
    for (const auto& c : cases) {
        FixedStepPacer pacer(kStep, 0.25);
        int steps = 0, most = 0;
        for (int i = 0; i < c.calls; ++i) {
            int n = pacer.Advance(c.wall);
            steps += n;
            most = std::max(most, n);
        }
        // One step of tolerance, since the added fractions may end just below or just above a step
        // boundary.
        EXPECT_NEAR(steps, c.steps, 1) << c.name;
        EXPECT_LE(most, 15) << c.name;
        EXPECT_GT(pacer.untilNextStep(), 0) << c.name;
        // The wait stays above zero and at most one step long, even after the clock ran backwards;
        // the small extra allows for rounding.
        EXPECT_LE(pacer.untilNextStep(), kStep + 1e-12) << c.name;
    }
}
