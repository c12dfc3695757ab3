/*
 * The physics tests here drop boxes onto a fixed floor, advance the runtime in fixed steps and
 * compare where the boxes end up with heights worked out from the collider sizes. Floor and Box
 * build the objects, nothing moves until Frames is called, and the tests then read position and
 * velocity back through the objects. The canvas test is pure arithmetic on a window size. The last
 * test feeds presses and releases straight to rt.ui, without running a frame, and counts the
 * clicks that arrive.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/runtime.h"

namespace {
struct World : ::testing::Test {
    Runtime rt{Runtime::Options{}};
    // Each step is exactly a sixtieth of a second, independent of the real clock, so Frames(120)
    // is two simulated seconds and the results do not depend on how fast the machine runs.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            rt.Frame(1.0 / 60.0);
    }
    // The floor gets a collider but no Body, so it stays put while boxes land on it. The collider
    // is 20 high and centred on y, so its top is y + 10: a floor at -500 carries things at -490.
    Object& Floor(float y) {
        Object& f = NewObject("floor");
        f.SetPosition({0, y, 0});
        f.tag = "floor";
        f.AddComponent<BoxCollider>().SetSize({400, 20});
        return f;
    }
    // Boxes are 100 on a side, so one resting on a surface has its centre 50 above it. On a floor
    // at -500 that is -440, the height many checks below rely on.
    Object& Box(const std::string& name, Vec2 at) {
        Object& o = NewObject(name);
        o.SetPosition(at);
        o.AddComponent<BoxCollider>().SetSize({100, 100});
        auto& b = o.AddComponent<Body>();
        b.SetGravityScale(8);
        // With x and rotation frozen a box can only move vertically, which is why the resting
        // heights can be computed exactly from the sizes and x can be compared without a physics
        // tolerance.
        b.SetConstraints(FreezePositionX | FreezeRotation);
        return o;
    }
};

// Keeps the name of the other object for each contact that begins. A list rather than a set, so a
// contact reported twice or in the wrong order makes the comparison fail.
struct Contacts : Component {
    std::vector<std::string> seen;
    void OnCollisionEnter2D(const Collision2D& c) override { seen.push_back(c.gameObject->name); }
};
}  // namespace

TEST_F(World, FrozenBoxesStackOnTheFloorWithoutDriftingSideways) {
    Floor(-500);
    Object& a = Box("a", {37, 0});
    Object& b = Box("b", {37, 300});
    Frames(180);
    EXPECT_FLOAT_EQ(a.position().x, 37);
    EXPECT_FLOAT_EQ(b.position().x, 37);
    EXPECT_NEAR(a.position().y, -500 + 10 + 50, 2.0);
    // The second box stands on the first: floor top -490, plus 100 for the lower box, plus half
    // its own height gives -340. The tolerance is wider than for the lower box.
    EXPECT_NEAR(b.position().y, -500 + 10 + 150, 3.0);
}

TEST_F(World, ContactBeginsAreDeliveredToBothObjectsOnce) {
    Floor(-500);
    Object& a = Box("a", {0, -300});
    auto& ca = a.AddComponent<Contacts>();
    Object& b = Box("b", {0, 0});
    auto& cb = b.AddComponent<Contacts>();
    Frames(120);
    // Box a starts with 140 units to fall and b with 340 before it would reach a's starting top,
    // so a meets the floor first and b afterwards. b never touches the floor and hears only of a.
    EXPECT_EQ(ca.seen, (std::vector<std::string>{"floor", "b"}));
    EXPECT_EQ(cb.seen, (std::vector<std::string>{"a"}));
}

TEST_F(World, MovingAnObjectByCodeTeleportsItsBodyAndDropsItsSpeed) {
    Floor(-500);
    Object& a = Box("a", {0, 400});
    Frames(20);
    // Proves the box is already fast before the move; without this the speed check after the
    // teleport could pass for a box that had hardly fallen.
    ASSERT_LT(a.GetComponent<Body>()->velocity().y, -1000);
    a.SetPosition({100, 300, 0});
    Frames(1);
    EXPECT_FLOAT_EQ(a.position().x, 100);
    EXPECT_GT(a.GetComponent<Body>()->velocity().y, -200) << "only one step of gravity since the teleport";
}

TEST_F(World, AnUnsimulatedBodyHangsAndFallsAgainWhenSimulated) {
    Floor(-500);
    Object& a = Box("a", {0, 400});
    a.GetComponent<Body>()->SetSimulated(false);
    Frames(60);
    // Exact equality is meant: an unsimulated body must not move at all, not even by one step of
    // gravity.
    EXPECT_EQ(a.position().y, 400);
    a.GetComponent<Body>()->SetSimulated(true);
    Frames(120);
    EXPECT_NEAR(a.position().y, -440, 2.0);
}

// A world at rest skips its syncing; every kind of change made while it sleeps must still reach
// Box2D: a box (a child of `base`) rests on a floor until it sleeps, then one thing changes.
TEST_F(World, EveryChangeMadeWhileTheWorldSleepsReachesIt) {
    struct Case {
        const char* what;
        std::function<void(Object& base, Object& floor, Object& box)> change;
        float restY;            // where the box ends up; below -1000: it falls through
        float reaches = -1e9f;  // the highest it gets on the way
    };
    const std::vector<Case> cases = {
        {"nothing", [](Object&, Object&, Object&) {}, -440},
        {"the box's parent moves up",
         [](Object& base, Object&, Object&) {
             base.SetLocalPosition({0, 300, 0});
         },
         -440, -141},
        {"the floor grows",
         [](Object&, Object& f, Object&) {
             f.GetComponent<BoxCollider>()->SetSize({400, 220});
         },
         -340},
        {"the floor's collider is disabled",
         [](Object&, Object& f, Object&) { f.GetComponent<BoxCollider>()->enabled = false; }, -2000},
        {"the floor's collider is switched off",
         [](Object&, Object& f, Object&) { f.GetComponent<BoxCollider>()->SetEnabledCollider(false); },
         -2000},
        {"the floor is deactivated", [](Object&, Object& f, Object&) { f.SetActive(false); }, -2000},
        {"the floor is destroyed", [](Object&, Object& f, Object&) { Destroy(f); }, -2000},
        {"the box is moved up",
         [](Object&, Object&, Object& b) {
             b.SetPosition({0, 0, 0});
         },
         -440, -1},
        {"the box is pushed up",
         [](Object&, Object&, Object& b) {
             b.GetComponent<Body>()->SetVelocity({0, 3000});
         },
         -440, -300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rt.scene.Clear();
        Object& base = NewObject("base");
        Object& floor = Floor(-500);
        Object& box = Box("box", {0, -300});
        // The base is at the origin, so the box keeps its place, and the floor stays outside this
        // parent. Moving the base therefore lifts the box alone.
        box.SetParent(&base);
        Frames(150);
        // The precondition of the whole test: if the box were still awake, a change could get
        // through without anything having to wake the world.
        ASSERT_FALSE(box.GetComponent<Body>()->IsAwake()) << "the box sleeps";
        ASSERT_NEAR(box.position().y, -440, 2.0);
        c.change(base, floor, box);
        // Taken before the next frame, so a move made by code counts at its full height. Raising
        // the base by 300 puts the box at -440 + 300 = -140, which passes the limit of -141 before
        // it falls back.
        float highest = box.position().y;
        for (int i = 0; i < 120; ++i) {
            Frames(1);
            highest = std::max(highest, box.position().y);
        }
        // A restY below -1000 is only a marker for falling through; the exact value is not
        // compared, since the box is still falling when the loop ends.
        if (c.restY < -1000) {
            EXPECT_LT(box.position().y, -1000);
        } else {
            EXPECT_NEAR(box.position().y, c.restY, 3.0);
        }
        EXPECT_GE(highest, c.reaches);
    }
}

// ---- UI ----

TEST(CanvasViewTest, MatchesTheTighterSideAndCentresTheCanvas) {
    struct Case {
        int w, h;
        float scale, offX, offY;
    } cases[] = {
        {540, 960, 0.5f, 0, 0},
        {1080, 1920, 1.0f, 0, 0},
        {1080, 2340, 1.0f, 0, 210},  // taller phone: bars above and below
        {1200, 960, 0.5f, 330, 0},   // wide window: bars left and right
    };
    for (const auto& c : cases) {
        // The expected values follow from a 1080 x 1920 canvas. For 1200 x 960 the ratios are 1.11
        // and 0.5; the smaller wins, the canvas becomes 540 pixels wide, and half of the remaining
        // 660 is the offset 330.
        CanvasView v = CanvasView::Compute(c.w, c.h, nullptr);
        EXPECT_FLOAT_EQ(v.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(v.offsetX, c.offX) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(v.offsetY, c.offY) << c.w << "x" << c.h;
        Vec2 back = v.ToCanvas(v.ToPixels({123, -456}));
        EXPECT_NEAR(back.x, 123, 1e-3);
        EXPECT_NEAR(back.y, -456, 1e-3);
    }
}

TEST_F(World, TheTopmostRaycastTargetGetsThePressAndClickNeedsReleaseOnIt) {
    Object& under = NewObject("under");
    under.SetSize({300, 300});
    under.AddComponent<Image>();
    int underClicks = 0, overClicks = 0;
    under.AddComponent<Button>().AddListener([&] { ++underClicks; });
    Object& over = NewObject("over", &under);
    over.SetSize({100, 100});
    over.AddComponent<Image>();
    over.AddComponent<Button>().AddListener([&] { ++overClicks; });
    Object& ghost = NewObject("ghost", &under);  // drawn on top but not a raycast target
    ghost.SetSize({300, 300});
    ghost.AddComponent<Image>().raycastTarget = false;

    rt.ui.PointerDown(rt.scene, {0, 0});
    rt.ui.PointerUp(rt.scene, {0, 0});
    // This point lies outside the 100-wide control, which ends at 50, but inside the 300-wide
    // ones, which end at 150. The press has to pass through the ghost to reach the button under
    // it.
    rt.ui.PointerDown(rt.scene, {120, 120});
    rt.ui.PointerUp(rt.scene, {120, 120});
    rt.ui.PointerDown(rt.scene, {120, 120});
    rt.ui.PointerUp(rt.scene, {0, 0});  // released over another control: no click
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(underClicks, 1);
}
