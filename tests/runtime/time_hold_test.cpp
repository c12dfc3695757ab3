// Game time stands still while the app is in the background or an advertisement covers it.
#include <gtest/gtest.h>

#include "platform/runtime.h"

namespace {
struct Held : ::testing::Test {
    Runtime rt{Runtime::Options{}};
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            rt.Frame(1.0 / 60.0);
    }
};

// Measures passing time in two ways: steps counts how often the routine was resumed, whatever the
// time step, while seen adds up the time Update is given. A held frame that resumed the routine
// with a zero step would show in steps alone.
struct Counter : Component {
    int steps = 0;
    float seen = 0;
    void Update() override { seen += Time::deltaTime(); }
    Routine Tick() {
        while (true) {
            ++steps;
            co_await NextFrame();
        }
    }
};
}  // namespace

TEST_F(Held, RoutinesTweensPhysicsAndDeltaTimeStopWhileHeldAndGoOnAfter) {
    Object& o = NewObject("o");
    auto& c = o.AddComponent<Counter>();
    Object& ball = NewObject("ball");
    ball.AddComponent<Body>();
    ball.AddComponent<BoxCollider>();
    Object& mover = NewObject("mover");
    bool waited = false;
    struct Later {
        static Routine Run(bool* done) {
            // Half a second is 30 frames. Six run before the first hold, so the routine is still
            // waiting there, and the 30 after the last release finish it.
            co_await WaitSeconds(0.5);
            *done = true;
        }
    };
    Frames(1);
    rt.routines.Start(&c, c.Tick());
    rt.routines.Start(&c, Later::Run(&waited));
    Tweens::Move(mover, {100, 0, 0}, 1.0f).SetEase(Ease::Linear);
    Frames(6);
    // Both cases compare with these values, taken once the routines, the body and the tween are
    // under way. No frame runs between one release and the next hold, so they stay valid for the
    // second case.
    const int steps = c.steps;
    const double time = rt.time.time, wall = rt.time.unscaledTime;
    const float y = ball.position().y, x = mover.position().x;

    struct Case {
        Runtime::Hold why;
        const char* name;
    } holds[] = {{Runtime::Hold::Background, "background"}, {Runtime::Hold::Advertisement, "advertisement"}};
    for (const auto& h : holds) {
        SCOPED_TRACE(h.name);
        rt.SendPause(true, h.why);
        ASSERT_TRUE(rt.gameTimeHeld());
        const float seen = c.seen;
        Frames(120);
        EXPECT_EQ(c.steps, steps) << "no routine step, not even a next-frame one";
        EXPECT_FALSE(waited) << "two seconds of frames are no game time";
        EXPECT_EQ(ball.position().y, y) << "the body does not fall";
        EXPECT_EQ(mover.position().x, x) << "the tween stands";
        EXPECT_EQ(c.seen, seen) << "Update sees no time pass";
        EXPECT_DOUBLE_EQ(rt.time.time, time);
        rt.SendPause(false, h.why);
    }
    // Two holds of 120 frames at 1/60 s make 4 s.
    EXPECT_NEAR(rt.time.unscaledTime - wall, 4.0, 1e-6) << "the wall clock of frames ran on";
    Frames(30);
    EXPECT_TRUE(waited);
    EXPECT_GT(c.steps, steps);
    EXPECT_LT(ball.position().y, y);
    // Linear easing covers 100 units in 1 s at an even rate, so 30 frames add 50 wherever the
    // tween stood.
    EXPECT_NEAR(mover.position().x, x + 50, 1.0f);
}

TEST_F(Held, EachReasonIsReleasedOnItsOwn) {
    rt.SendPause(true, Runtime::Hold::Advertisement);
    rt.SendPause(true, Runtime::Hold::Background);
    // The later reason is released first; a single paused flag would be cleared here and let time
    // run under the advertisement.
    rt.SendPause(false, Runtime::Hold::Background);
    EXPECT_TRUE(rt.gameTimeHeld()) << "coming back from the background leaves the advertisement up";
    rt.SendPause(false, Runtime::Hold::Advertisement);
    EXPECT_FALSE(rt.gameTimeHeld());
    rt.SendPause(false);  // a resume without a pause changes nothing
    EXPECT_FALSE(rt.gameTimeHeld());
}

TEST_F(Held, APauseEventFromTheWindowHoldsGameTimeUntilTheResume) {
    Frames(1);
    double t = rt.time.time;
    rt.Queue({InputEvent::Type::Pause, {}});
    // The first of these ten frames reads the event and still adds its 1/60 s; the other nine add
    // nothing.
    Frames(10);
    EXPECT_DOUBLE_EQ(rt.time.time, t + 1.0 / 60.0) << "the frame that receives the pause still counts";
    rt.Queue({InputEvent::Type::Resume, {}});
    Frames(10);
    // The frame that reads the resume adds nothing, so ten frames give 9/60 s: a queued pause or
    // resume takes effect from the following frame.
    EXPECT_NEAR(rt.time.time, t + 1.0 / 60.0 + 9.0 / 60.0, 1e-9);
}
