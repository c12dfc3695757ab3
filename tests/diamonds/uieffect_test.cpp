#include <gtest/gtest.h>

#include "platform/log.h"

#include <vector>

#include "counter_fixture.h"
#include "screens/jumpobject.h"

namespace {
struct Scatter {
    Vec3 position;
    float scale;
};

class Fly : public CounterFixture {
  protected:
    // A small scatter rectangle around the spawn point, so the scatter moves end well within the
    // half second before the hops.
    void Narrow() {
        Vec3 spawn = FX().coinParent->position();
        FX().botLeft->SetPosition(spawn + Vec3(-40, -30));
        FX().topRight->SetPosition(spawn + Vec3(40, 30));
    }
    // The diamonds of the burst just started, in spawn order.
    std::vector<Object*> Burst() {
        std::vector<Object*> out;
        for (Object* c : FX().coinParent->Children())
            if (c->activeSelf()) out.push_back(c);
        return out;
    }
    // Starts a burst, lets the scatter finish, and reads where the diamonds came to rest.
    std::vector<Scatter> BurstAndScatter(uint32_t* nextDraw) {
        FX().SpawnCoinObj();
        *nextDraw = Rand().NextU32();
        std::vector<Ref<Object>> coins;
        for (Object* c : Burst())
            coins.push_back(c);
        Wait(0.4);
        std::vector<Scatter> out;
        for (auto& c : coins)
            if (c) out.push_back({c->position(), c->localScale().x});
        return out;
    }
};
}  // namespace

TEST_F(Fly, EveryBurstScattersFromSeed200AndLeavesTheGameDrawsAlone) {
    Begin(0);
    Narrow();
    Vec3 lo = FX().botLeft->position(), hi = FX().topRight->position();
    Random seeded(200);
    std::vector<Scatter> expected;
    for (int i = 0; i < 3; ++i) {
        float x = seeded.Range(lo.x, hi.x);
        float y = seeded.Range(lo.y, hi.y);
        float s = seeded.Range(0.75f, 1.25f);
        expected.push_back({{x, y, FX().coinParent->position().z}, s});
    }

    for (int burst = 0; burst < 2; ++burst) {
        SCOPED_TRACE(burst);
        Rand().InitState(99 + burst);  // whatever the game drew before
        for (int i = 0; i < 5; ++i)
            Rand().NextU32();
        Random untouched = Rand();
        const uint32_t dealDraw = untouched.NextU32();  // what the deal would draw with no burst
        uint32_t next = 0;
        std::vector<Scatter> got = BurstAndScatter(&next);
        EXPECT_EQ(next, dealDraw) << "a burst must not reset the deal's draws";
        ASSERT_EQ(got.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i].position.x, expected[i].position.x, 1e-3) << i;
            EXPECT_NEAR(got[i].position.y, expected[i].position.y, 1e-3) << i;
            EXPECT_FLOAT_EQ(got[i].scale, expected[i].scale) << i;
            EXPECT_GE(got[i].scale, 0.75f);
            EXPECT_LE(got[i].scale, 1.25f);
        }
        Wait(3);
    }
}

TEST_F(Fly, DiamondsBurstFromTheSpawnPointAndEndHiddenAtTheCounter) {
    Begin(0);
    FX().SpawnCoinObj();
    std::vector<Object*> coins = Burst();
    ASSERT_EQ(coins.size(), 3u);
    Vec3 spawn = FX().coinParent->position();
    for (Object* c : coins) {
        EXPECT_EQ(c->Parent(), FX().coinParent.get());
        EXPECT_NEAR(Vec3::Distance(c->position(), spawn), 0, 1e-3);
        EXPECT_EQ(c->localScale().x, 0.0f);  // they grow in
    }
    Wait(0.3);
    for (Object* c : coins) {
        Vec3 p = c->position();
        EXPECT_GE(p.x, FX().botLeft->position().x - 1e-3);
        EXPECT_LE(p.x, FX().topRight->position().x + 1e-3);
        EXPECT_GE(p.y, FX().botLeft->position().y - 1e-3);
        EXPECT_LE(p.y, FX().topRight->position().y + 1e-3);
        EXPECT_GT(c->localScale().x, 0.7f);
    }
    // The hops begin at half a second, one after another.
    Wait(0.19);
    std::vector<Vec3> beforeHops;
    for (Object* c : coins)
        beforeHops.push_back(c->position());
    Wait(0.05);
    EXPECT_NE(coins[0]->position(), beforeHops[0]) << "the first diamond hops at half a second";
    Wait(3);
    Vec3 target = FX().target->position();
    EXPECT_NEAR(Vec3::Distance(target, counter->FindChild("diamond-icon")->position()), 0, 1e-3);
    for (Object* c : coins) {
        EXPECT_FALSE(c->activeSelf());
        EXPECT_NEAR(Vec3::Distance(c->position(), target), 0, 1e-3);
        EXPECT_GT(c->GetComponent<JumpObject>()->JumpProgress, 1.0f);
    }
}

TEST_F(Fly, OverlappingBurstsEachRunToTheEnd) {
    Begin(0);
    FX().SpawnCoinObj();
    std::vector<Object*> coins = Burst();
    Wait(0.1);
    FX().SpawnCoinObj();
    std::vector<Object*> second = Burst();
    ASSERT_EQ(coins.size(), 3u);
    ASSERT_EQ(second.size(), 6u);  // the first three are still on their way
    Wait(4);
    for (Object* c : second) {
        EXPECT_FALSE(c->activeSelf());
        EXPECT_NEAR(Vec3::Distance(c->position(), FX().target->position()), 0, 1e-3);
    }
}

// More bursts than the pool has diamonds for (a collect right after a chain): a diamond taken over
// by a later burst flies with that one, and nothing is started on a hidden diamond.
TEST_F(Fly, BurstsThatShareDiamondsStartNothingOnAHiddenOne) {
    for (double gap : {0.0, 0.05, 0.1, 0.2, 0.4}) {
        SCOPED_TRACE(gap);
        Begin(0);
        Log::ClearRecent();
        for (int i = 0; i < 5; ++i) {
            FX().SpawnCoinObj();
            Wait(gap);
        }
        Wait(4);
        for (const auto& l : Log::Recent())
            EXPECT_EQ(l.level, Log::Level::Info) << l.text;
        for (Object* c : FX().coinParent->Children()) {
            EXPECT_FALSE(c->activeSelf());
            EXPECT_NEAR(Vec3::Distance(c->position(), FX().target->position()), 0, 1e-3)
                << "every one landed";
        }
        Restart();
    }
}

// A hop bulges up and to the right by its height at mid-hop; zero or negative heights fly straight.
TEST_F(Fly, HopArcsByItsHeightAndEndsAtTheDestination) {
    struct Case {
        float maxHeight;
        float midOffset;
    } cases[] = {{120, 120}, {35, 35}, {0, 0}, {-80, 0}};
    Begin(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxHeight);
        Object* hopper = nullptr;
        rt().scene.Build([&] {
            hopper = &NewObject("hopper", rt().scene.Find("Canvas"));
            hopper->AddComponent<JumpObject>();
        });
        hopper->SetPosition({-200, -100, 0});
        session().Frame();
        auto& jump = *hopper->GetComponent<JumpObject>();
        const Vec3 start = hopper->position(), dest{100, 500, 0};
        const float seconds = 1.0f;
        jump.Jump(dest, c.maxHeight, seconds);
        float bestMid = 2, offsetAtMid = 0, offsetYAtMid = 0;
        int frames = 0;
        while (hopper->activeSelf() && frames < 200) {
            float p = std::min(jump.JumpProgress, 1.0f);
            Vec3 line = Vec3::Lerp(start, dest, p);
            Vec3 off = hopper->position() - line;
            if (std::abs(p - 0.5f) < std::abs(bestMid - 0.5f)) {
                bestMid = p;
                offsetAtMid = off.x;
                offsetYAtMid = off.y;
            }
            EXPECT_GE(off.x, -1e-3) << "never bulges left or down";
            session().Frame();
            ++frames;
        }
        EXPECT_NEAR(frames, seconds * 60, 2);
        EXPECT_NEAR(offsetAtMid, c.midOffset, 0.01f * std::abs(c.maxHeight) + 1e-3);
        EXPECT_FLOAT_EQ(offsetAtMid, offsetYAtMid);
        EXPECT_FALSE(hopper->activeSelf());
        EXPECT_EQ(hopper->position(), dest);
        Destroy(*hopper);
    }
}

TEST_F(Fly, ANewJumpRestartsTheHopFromWhereTheObjectIs) {
    Begin(0);
    Object* hopper = nullptr;
    rt().scene.Build([&] {
        hopper = &NewObject("hopper", rt().scene.Find("Canvas"));
        hopper->AddComponent<JumpObject>();
    });
    session().Frame();
    auto& jump = *hopper->GetComponent<JumpObject>();
    jump.Jump({300, 0, 0}, 0, 1.0f);
    Wait(0.5);
    ASSERT_GT(jump.JumpProgress, 0.4f);
    Vec3 midway = hopper->position();
    jump.Jump({midway.x, 400, 0}, 0, 1.0f);
    EXPECT_LT(jump.JumpProgress, 0.1f);
    Wait(0.5);
    // Straight up from the midway point: the first hop no longer moves it sideways.
    EXPECT_NEAR(hopper->position().x, midway.x, 1e-3);
    EXPECT_NEAR(hopper->position().y, (midway.y + 400) / 2, 20);
    Wait(0.6);
    EXPECT_FALSE(hopper->activeSelf());
    EXPECT_EQ(hopper->position(), Vec3(midway.x, 400, 0));
}
