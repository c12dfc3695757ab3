/*
 * These tests pin down when things happen relative to a frame: component callbacks, deferred
 * destruction, screen loads and the resumption of coroutines. Each one sets up objects or
 * routines, advances the runtime by a counted number of fixed steps, and checks a log, a reference
 * or recorded times. Many checks fail if an event comes one frame early or late.
 */
#include <gtest/gtest.h>

#include "platform/runtime.h"

namespace {
struct Bare : ::testing::Test {
    Runtime rt{Runtime::Options{}};
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            rt.Frame(1.0 / 60.0);
    }
};

// The log pointer starts out null and the callbacks use it unchecked, so it must be set before the
// first of them runs.
struct Recorder : Component {
    std::vector<std::string>* log = nullptr;
    std::string id;
    void Awake() override { log->push_back(id + ".Awake"); }
    void Start() override { log->push_back(id + ".Start"); }
    void Update() override { log->push_back(id + ".Update"); }
};
}  // namespace

TEST_F(Bare, AwakeRunsInCreationOrderAfterTheBuildThenStartBeforeFirstUpdate) {
    std::vector<std::string> log;
    rt.scene.Build([&] {
        auto& a = NewObject("a").AddComponent<Recorder>();
        // Setting log after AddComponent works because Build holds Awake back until its callback
        // has returned; "built" coming first in the log shows this.
        a.log = &log, a.id = "a";
        auto& b = NewObject("b").AddComponent<Recorder>();
        b.log = &log, b.id = "b";
        log.push_back("built");
    });
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"built", "a.Awake", "b.Awake", "a.Start", "b.Start", "a.Update",
                                             "b.Update"}));
}

TEST_F(Bare, DestroyIsDeferredAndEmptiesRefs) {
    Object& o = NewObject("o");
    Ref<Object> ref(&o);
    Destroy(o);
    EXPECT_TRUE(ref) << "destruction waits for the end of the frame";
    Frames(1);
    // The object is gone after that frame, so from here on only the reference and a lookup by name
    // may be used, not `o`.
    EXPECT_FALSE(ref);
    EXPECT_EQ(rt.scene.Find("o"), nullptr);
}

TEST_F(Bare, ScreenLoadKeepsPersistentObjectsOnly) {
    rt.screens.Register("one", [] { NewObject("screen-one"); });
    rt.screens.Register("two", [] { NewObject("screen-two"); });
    Object& keep = NewObject("keep");
    rt.scene.DontDestroyOnLoad(keep);
    rt.screens.Load("one");
    ASSERT_NE(rt.scene.Find("screen-one"), nullptr);
    // Screens can also be loaded by their position in registration order, counted from zero, so 1
    // is "two". Load finishes before it returns, hence no frame between it and the lookups.
    rt.screens.Load(1);
    EXPECT_EQ(rt.scene.Find("screen-one"), nullptr);
    EXPECT_NE(rt.scene.Find("screen-two"), nullptr);
    EXPECT_NE(rt.scene.Find("keep"), nullptr);
}

TEST_F(Bare, BackgroundLoadHoldsAtNineTenthsUntilAllowed) {
    rt.screens.Register("zero", [] {});
    rt.screens.Register("one", [] { NewObject("loaded"); });
    auto op = rt.screens.LoadAsync(1);
    op->allowSceneActivation = false;
    // Many more frames than the load needs, to show that it stays held rather than being merely
    // slow.
    Frames(20);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(rt.scene.Find("loaded"), nullptr);
    op->allowSceneActivation = true;
    Frames(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_NE(rt.scene.Find("loaded"), nullptr);
}

// ---- routines ----

namespace {
struct Worker : Component {
    std::vector<double> stamps;
    // Waits before each stamp, so the first comes after one full interval and a run leaves n
    // stamps. The coroutine reaches stamps through `this`, so the worker must outlive it; the
    // tests pass the worker to Start as its owner.
    Routine Ticks(int n, double every) {
        for (int i = 0; i < n; ++i) {
            co_await WaitSeconds(every);
            stamps.push_back(Time::time());
        }
    }
    Routine OneFrame() {
        co_await NextFrame();
        stamps.push_back(static_cast<double>(Time::frameCount()));
    }
};
}  // namespace

TEST_F(Bare, WaitSecondsResumesOnTheFrameItsTimeIsReached) {
    auto& w = NewObject("w").AddComponent<Worker>();
    Frames(1);
    rt.routines.Start(&w, w.Ticks(2, 0.5));
    Frames(70);
    ASSERT_EQ(w.stamps.size(), 2u);
    // The routine starts at time 1/60 and half a second is 30 steps, so it resumes on frame 31.
    // The tolerance is far below one step, so resuming a frame late would fail.
    EXPECT_NEAR(w.stamps[0], 1.0 / 60 + 0.5, 1e-6);
    EXPECT_NEAR(w.stamps[1], 1.0 / 60 + 1.0, 1e-6);
}

TEST_F(Bare, ZeroWaitAndNextFrameResumeOnTheFollowingFrame) {
    auto& w = NewObject("w").AddComponent<Worker>();
    Frames(3);
    rt.routines.Start(&w, w.OneFrame());
    EXPECT_TRUE(w.stamps.empty());
    Frames(1);
    ASSERT_EQ(w.stamps.size(), 1u);
    EXPECT_EQ(w.stamps[0], 4.0);
}

TEST_F(Bare, StoppedOrDeactivatedRoutinesNeverRunTheirRemainingSteps) {
    Object& o = NewObject("w");
    auto& w = o.AddComponent<Worker>();
    RoutineHandle h = rt.routines.Start(&w, w.Ticks(5, 0.1));
    // A wait of 0.1 seconds takes six steps and the second stamp would need twelve, so seven
    // frames leave exactly one.
    Frames(7);
    EXPECT_EQ(w.stamps.size(), 1u);
    rt.routines.Stop(h);
    EXPECT_FALSE(rt.routines.IsRunning(h));
    rt.routines.Start(&w, w.Ticks(5, 0.1));
    o.SetActive(false);
    Frames(60);
    EXPECT_EQ(w.stamps.size(), 1u);
    // Deactivating the owner ends its routines rather than pausing them: none is left to count.
    EXPECT_EQ(rt.routines.Count(), 0u);
}

TEST_F(Bare, StartingOnAnInactiveOwnerIsRefused) {
    Object& o = NewObject("w");
    auto& w = o.AddComponent<Worker>();
    o.SetActive(false);
    EXPECT_FALSE(rt.routines.Start(&w, w.Ticks(1, 0.1)));
}
