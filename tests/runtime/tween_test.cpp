/*
 * Checks how tweens move and scale objects, run in sequence and end, and what a handle or the loss
 * of the target does to them. The fixture's runtime drives them, so a tween advances by itself
 * only while Frames runs, and durations turn into frame counts: 0.1 s is 6 frames. Several tests
 * look once partway, where the value must lie between its ends, and again past the end, where it
 * must equal the target exactly.
 */
#include <gtest/gtest.h>

#include "platform/runtime.h"

namespace {
struct Tw : ::testing::Test {
    Runtime rt{Runtime::Options{}};
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            rt.Frame(1.0 / 60.0);
    }
};
}  // namespace

TEST_F(Tw, MoveReachesItsTargetExactlyAndCallsCompleteOnce) {
    Object& o = NewObject("o");
    int done = 0;
    Tweens::Move(o, {100, 50, 0}, 0.1f).OnComplete([&] { ++done; });
    Frames(3);
    EXPECT_GT(o.position().x, 0);
    EXPECT_LT(o.position().x, 100);
    Frames(10);
    EXPECT_EQ(o.position(), Vec3(100, 50, 0));
    EXPECT_EQ(done, 1);
}

TEST_F(Tw, DelayedTweenStartsFromWhereTheTargetIsWhenItBegins) {
    Object& o = NewObject("o");
    // The delay is 12 frames. Six and then seven frames put the first check about one frame into
    // the move, which by then runs from -50 to 10.
    Tweens::LocalMove(o, {10, 0, 0}, 0.1f).SetDelay(0.2f);
    Frames(6);
    o.SetLocalPosition({-50, 0, 0});  // moved during the delay
    Frames(7);
    float mid = o.localPosition().x;
    EXPECT_GT(mid, -50);
    EXPECT_LT(mid, 10);
    Frames(10);
    EXPECT_EQ(o.localPosition().x, 10);
}

TEST_F(Tw, CompleteJumpsToTheEndKillStopsSilently) {
    Object& a = NewObject("a");
    Object& b = NewObject("b");
    int doneA = 0, doneB = 0;
    TweenRef ta = Tweens::Scale(a, 2.0f, 5.0f).OnComplete([&] { ++doneA; });
    TweenRef tb = Tweens::Scale(b, 2.0f, 5.0f).OnComplete([&] { ++doneB; });
    Frames(2);
    // Complete sets the end value and runs the callback within the call, without waiting for
    // another frame.
    ta.Complete();
    tb.Kill();
    EXPECT_EQ(a.localScale().x, 2.0f);
    EXPECT_EQ(doneA, 1);
    EXPECT_FALSE(tb.IsActive());
    // The tween's 5 s are 300 frames, so 400 would have finished b and run its callback had it
    // lived on.
    Frames(400);
    EXPECT_EQ(doneB, 0);
    EXPECT_LT(b.localScale().x, 2.0f);
}

TEST_F(Tw, ATweenDiesWithItsTarget) {
    Object& o = NewObject("o");
    int done = 0;
    TweenRef t = Tweens::Move(o, {1, 1, 0}, 0.5f).OnComplete([&] { ++done; });
    Destroy(o);
    Frames(60);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(done, 0);
}

TEST_F(Tw, SequencePlaysAppendedStepsInOrderWithIntervals) {
    Object& o = NewObject("o");
    std::vector<std::string> log;
    TweenRef seq = Tweens::Sequence(&o);
    // The move takes 6 frames and the interval 12, so the callback falls on frame 18. Adding 0.5
    // before the cut to int rounds to the nearest frame; a sum slightly under 18 would otherwise
    // read 17.
    seq.Append(Tweens::LocalMove(o, {100, 0, 0}, 0.1f).OnComplete([&] { log.push_back("move"); }))
        .AppendInterval(0.2f)
        .AppendCallback([&] { log.push_back("cb at " + std::to_string(int(Time::time() * 60 + 0.5))); })
        .OnComplete([&] { log.push_back("done"); });
    Frames(60);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "move");
    EXPECT_EQ(log[1], "cb at 18");  // 0.1 + 0.2 s of tween time, counted from the first step
    EXPECT_EQ(log[2], "done");
}

TEST_F(Tw, UiAnimationRestartsFromItsBeginningAndPlaysBackwardsFromWhereItIs) {
    Object& o = NewObject("panel");
    UiAnimation a;
    a.id = "slide";
    a.property = UiAnimation::Property::LocalMove;
    a.from = {0, -500, 0};
    a.to = {0, 0, 0};
    a.duration = 0.5f;
    a.delay = 0.1f;
    a.startAtFrom = true;
    RegisterAnimation(o, a);
    EXPECT_EQ(o.localPosition().y, -500);
    RestartAnimation("slide");
    Frames(6);  // still in its delay
    EXPECT_EQ(o.localPosition().y, -500);
    Frames(40);
    EXPECT_EQ(o.localPosition().y, 0);
    // With a duration of 30 frames, 15 leave the panel partway, and 30 more are enough to bring it
    // back to its from position.
    PlayAnimationBackwards("slide");
    Frames(15);
    float y = o.localPosition().y;
    EXPECT_LT(y, 0);
    EXPECT_GT(y, -500);
    Frames(30);
    EXPECT_EQ(o.localPosition().y, -500);
}
