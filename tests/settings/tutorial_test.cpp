// The first launch's walkthrough, played by script on the real executable and in process; the skill
// unlocks and their claim popups.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "board/gamecontroll.h"
#include "platform/sdl/sdl_renderer.h"
#include "screens/congratulationpanel.h"
#include "screens/tutorialpanel.h"
#include "support/fixture.h"
#include "themes/settingpanel.h"

namespace {
using json = nlohmann::json;
using Board = std::vector<std::vector<int>>;

ExeResult RunScript(const TempDir& work, const std::string& dataDir, const std::string& script) {
    std::string path = work.File("script.txt");
    std::ofstream(path) << script;
    return RunExe({"--headless", "--ads", "off", "--data-dir", dataDir, "--seed", "5", "--script", path},
                  work.path());
}
}  // namespace

TEST(Walkthrough, AFreshInstallIsLedThroughALiftADropAMergeAndADealOnce) {
    TempDir work, data;
    ExeResult r = RunScript(work, data.path(),
                            "wait 2.5\n"
                            "dump\n"
                            // Taps beside the hint's target do nothing.
                            "tap column-1\ntap deal\ntap settings\nwait 0.5\n"
                            "dump\n"
                            // The second tap comes while the ball is still rising: asked again.
                            "tap tut-1\ntap tut-2\nwait 0.4\n"
                            "dump\n"
                            "tap tut-2\nwait 1\n"
                            "dump\n"
                            "tap tut-3\nwait 0.4\n"
                            "dump\n"
                            "tap tut-4\nwait 1.2\n"
                            "dump\n"
                            "tap tut-deal\nwait 4\n"
                            "dump\n");
    ASSERT_EQ(r.code, 0) << r.err;
    auto d = DumpLines(r.out);
    ASSERT_EQ(d.size(), 7u) << r.out;
    struct Step {
        const char* what;
        int hint;
        Board columns;
        json lifted;
    } steps[] = {
        {"the opening board with the first hint", 1, {{1}, {1}, {3}, {2}, {3}}, nullptr},
        {"taps beside the target change nothing", 1, {{1}, {1}, {3}, {2}, {3}}, nullptr},
        {"the 1 is up; a drop too early is asked again", 2, {{}, {1}, {3}, {2}, {3}}, 1},
        {"the 1s merged into 2", 3, {{}, {2}, {3}, {2}, {3}}, nullptr},
        {"the 3 is up", 4, {{}, {2}, {}, {2}, {3}}, 3},
        {"the 3s merged into 4", 5, {{}, {2}, {}, {2}, {4}}, nullptr},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].what);
        EXPECT_EQ(d[i]["tutorial"]["hint"], steps[i].hint);
        EXPECT_EQ(d[i]["columns"].get<Board>(), steps[i].columns);
        EXPECT_EQ(d[i]["lifted"], steps[i].lifted);
        EXPECT_EQ(d[i]["panels"]["setting"], false);
    }
    const json& dealt = d[6];
    EXPECT_EQ(dealt["tutorial"]["hint"], 0);
    size_t balls = 0;
    for (auto& col : dealt["columns"])
        balls += col.size();
    EXPECT_GT(balls, 3u) << "the deal brought new rows";
    EXPECT_EQ(dealt["store"]["vibrate"], "True") << "the walkthrough switches vibration on";

    ExeResult again = RunScript(work, data.path(), "wait 3\ndump\n");
    ASSERT_EQ(again.code, 0) << again.err;
    auto d2 = DumpLines(again.out);
    ASSERT_EQ(d2.size(), 1u);
    EXPECT_EQ(d2[0]["tutorial"]["hint"], 0) << "a second launch shows no hint";
    EXPECT_EQ(d2[0]["columns"], dealt["columns"]) << "it goes on with the game the first one left";
}

// Nothing records how far the walkthrough went: closed half-way, the next launch goes on with the
// board as it was (the lifted ball back in its column) and no hint.
TEST(Walkthrough, ClosedHalfWayItIsNotShownAgain) {
    TempDir work, data;
    ExeResult r = RunScript(work, data.path(), "wait 2.5\ntap tut-1\nwait 0.4\ndump\n");
    ASSERT_EQ(r.code, 0) << r.err;
    auto d = DumpLines(r.out);
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0]["tutorial"]["hint"], 2);
    ASSERT_EQ(d[0]["lifted"], 1);

    ExeResult again = RunScript(work, data.path(), "wait 3\ndump\n");
    ASSERT_EQ(again.code, 0) << again.err;
    auto d2 = DumpLines(again.out);
    ASSERT_EQ(d2.size(), 1u);
    EXPECT_EQ(d2[0]["tutorial"]["hint"], 0);
    EXPECT_EQ(d2[0]["columns"].get<Board>(), (Board{{1}, {1}, {3}, {2}, {3}}));
    EXPECT_EQ(d2[0]["lifted"], nullptr);
}

namespace {
class Tutorial : public BoardFixture {
  protected:
    TutorialPanel& T() { return *TutorialPanel::instance; }
    bool SkillShown(int k) { return rt().scene.Find("skill-" + std::to_string(k))->activeSelf(); }
    // Lets a congratulation for `value` come and go as a player would: a merge of two balls one
    // below it, then the panel's own close.
    void ReachAndClose(int value) {
        Stack(0, {value - 1});
        Stack(1, {value - 1});
        Move(1, 0, 1.5);
        ASSERT_EQ(Columns()[0], (std::vector<int>{value}));
        Tap(CongratulationPanel::instance->giftShown() ? "congrat-nothanks" : "congrat-continue");
        Wait(0.5);
    }
};
}  // namespace

TEST_F(Tutorial, APausedHintLiesUnderThePausePanel) {
    Restart();
    rt().store().DeleteAll();
    StartGame(2.5);
    ASSERT_EQ(T().HintShown(), 1);
    rt().SendPause(true);
    rt().SendPause(false);
    Wait(0.6);
    ASSERT_TRUE(SettingPanel::instance->_active);
    Tap("setting-close");  // over the hint, the panel takes the tap
    Wait(0.8);
    EXPECT_FALSE(SettingPanel::instance->_active);
    EXPECT_EQ(T().HintShown(), 1) << "the walkthrough waits where it was";
    Tap("tut-1");
    EXPECT_EQ(T().HintShown(), 2);
}

// Each hint's button takes a tap anywhere on its target (the whole column, or the deal button), and
// nothing else on the screen takes one while the hint is up; its message leaves the target and the
// hud's controls in view.
TEST_F(Tutorial, EachHintTakesTapsAnywhereOnItsTargetAndNowhereElseAndHidesNoControl) {
    Restart();
    rt().store().DeleteAll();
    StartGame(2.5);
    const char* targets[] = {"column-0", "column-1", "column-2", "column-4", "deal"};
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE("hint " + std::to_string(n));
        ASSERT_EQ(T().HintShown(), n);
        const std::string name = "tut-" + std::to_string(n);
        Object* button = rt().scene.Find(name);
        const Rect t = rt().scene.Find(targets[n - 1])->WorldRect();
        for (float fx : {-0.49f, 0.0f, 0.49f})
            for (float fy : {-0.49f, 0.0f, 0.49f}) {
                Vec2 p{t.center.x + fx * t.size.x, t.center.y + fy * t.size.y};
                EXPECT_EQ(UiInput::PressTarget(rt().scene, p), button)
                    << targets[n - 1] << " at " << p.x << ", " << p.y;
            }
        for (float x = -530; x <= 530; x += 20)
            for (float y = -950; y <= 950; y += 20) {
                Object* hit = UiInput::PressTarget(rt().scene, {x, y});
                EXPECT_TRUE(hit == nullptr || hit == button)
                    << hit->name << " takes a tap at " << x << ", " << y;
            }
        // Its message covers neither the target nor the hud's controls.
        const Rect message = rt().scene.Find("tut-message-" + std::to_string(n))->WorldRect();
        auto overlap = [&message](const Rect& r) {
            return std::abs(message.center.x - r.center.x) * 2 < message.size.x + r.size.x &&
                   std::abs(message.center.y - r.center.y) * 2 < message.size.y + r.size.y;
        };
        EXPECT_FALSE(overlap(t)) << "the message covers " << targets[n - 1];
        const Object* hud = rt().scene.Find("layer-hud");
        rt().scene.ForEachActiveComponent([&](Component& c) {
            if (!dynamic_cast<Button*>(&c)) return;
            const Object& o = c.gameObject();
            const Object* p = &o;
            while (p && p != hud)
                p = p->Parent();
            if (p) {
                EXPECT_FALSE(overlap(o.WorldRect())) << "the message covers " << o.name;
            }
        });
        Tap(name);
        Wait(n == 1 || n == 3 ? 0.4 : 1.2);  // a lift rises, a drop lands and merges
    }
    EXPECT_EQ(T().HintShown(), 0);
    EXPECT_TRUE(G().DrawActive) << "the last one dealt";
}

// A hint dims the screen around its target evenly: at no window size does a line show brighter or
// darker where parts of the dimming meet.
TEST_F(Tutorial, AHintsDimmingShowsNoSeamAtAnyWindowSize) {
    Restart();
    rt().store().DeleteAll();
    StartGame(2.5);
    std::string error;
    auto renderer = SdlRenderer::CreateSoftware(&error);
    ASSERT_TRUE(renderer) << error;
    const std::pair<int, int> sizes[] = {{540, 960},  {432, 768}, {360, 640},  {320, 480}, {480, 1040},
                                         {720, 1280}, {800, 900}, {1024, 768}, {1366, 768}};
    const char* layers[] = {"layer-scenery", "layer-hud", "layer-band", "layer-balls", "layer-top"};
    const double settle[] = {0.4, 1, 0.4, 1.2};
    for (int n = 1; n <= 5; ++n) {
        ASSERT_EQ(T().HintShown(), n);
        // The hint alone over the canvas's plain colour.
        for (const char* layer : layers)
            rt().scene.Find(layer)->SetActive(false);
        for (auto [w, h] : sizes) {
            rt().screenW = w;
            rt().screenH = h;
            Pixels px;
            ASSERT_TRUE(renderer->RenderToPixels(rt().BuildFrame(), &px, &error)) << error;
            const CanvasView v = rt().view();
            // A row near the canvas's top crosses the dimming beside and above the target.
            const int y = static_cast<int>(v.ToPixels({0, 900}).y);
            const int x0 = static_cast<int>(std::ceil(v.offsetX)) + 1;
            const int x1 = static_cast<int>(std::floor(v.offsetX + 1080 * v.scale)) - 2;
            int other = 0;
            for (int x = x0; x <= x1; ++x)
                other += px.argb[size_t(y) * w + x] != px.argb[size_t(y) * w + x0];
            EXPECT_EQ(other, 0) << "hint " << n << " at " << w << "x" << h;
        }
        for (const char* layer : layers)
            rt().scene.Find(layer)->SetActive(true);
        rt().screenW = 540;
        rt().screenH = 960;
        if (n == 5) break;
        Tap("tut-" + std::to_string(n));
        Wait(settle[n - 1]);
    }
}

TEST_F(Tutorial, AHintsHandBobsUnlessMotionIsReduced) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "moving");
        Restart();
        rt().store().DeleteAll();
        rt().store().SetString("reducemotion", reduced ? "True" : "False");
        StartGame(2.5);
        ASSERT_EQ(T().HintShown(), 1);
        Object* hand = rt().scene.Find("tut-hand-icon-1");
        float lowest = 1e9f, highest = -1e9f;
        for (int f = 0; f < 60; ++f) {
            Wait(1.0 / 60);
            lowest = std::min(lowest, hand->localPosition().y);
            highest = std::max(highest, hand->localPosition().y);
        }
        if (reduced)
            EXPECT_EQ(highest - lowest, 0) << "held still";
        else
            EXPECT_GT(highest - lowest, 10) << "it points by bobbing";
    }
}

TEST_F(Tutorial, SkillsUnlockOneAtATimeInOrder) {
    struct Case {
        std::vector<int> before;  // skills unlocked before
        int value;
        int claim;               // popup shown after the check (0: none)
        std::vector<int> after;  // skills unlocked after
    } cases[] = {
        {{}, 9, 0, {}},
        {{}, 10, 1, {1}},
        {{}, 15, 1, {1}},
        {{}, 19, 1, {1}},
        {{}, 20, 1, {1}},
        {{1}, 9, 0, {1}},
        {{1}, 10, 0, {1}},
        {{1}, 15, 2, {1, 2}},
        {{1}, 19, 2, {1, 2}},
        {{1}, 20, 2, {1, 2}},
        {{1, 2}, 15, 0, {1, 2}},
        {{1, 2}, 19, 0, {1, 2}},
        {{1, 2}, 20, 0, {1, 2, 3}},
        {{1, 2, 3}, 20, 0, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.before) + " then " + std::to_string(c.value));
        Restart();
        rt().store().DeleteAll();
        MarkTutorialDone();
        for (int k : c.before)
            rt().store().SetInt("tut" + std::to_string(k) + "skill", 1);
        StartGame(0.5);
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(SkillShown(k), std::count(c.before.begin(), c.before.end(), k) == 1) << "skill " << k;
        T().CheckTut(c.value);
        EXPECT_EQ(T().ClaimShown(), c.claim);
        std::vector<int> after;
        for (int k = 1; k <= 3; ++k)
            if (rt().store().GetInt("tut" + std::to_string(k) + "skill") == 1) after.push_back(k);
        EXPECT_EQ(after, c.after);
        bool third = c.after.size() == 3 && c.before.size() < 3;
        EXPECT_EQ(SkillShown(3), c.after.size() == 3) << "skill 3 needs no claim: its button shows at once";
        EXPECT_EQ(rt().store().GetInt("tutskill") == 1, third);
        EXPECT_EQ(rt().store().GetString("itemsp3") == "True", third) << "its first press offers the video";
    }
}

TEST_F(Tutorial, ReachingTwentyAtOnceStillTakesThreeChecks) {
    for (int expected : {1, 2}) {
        T().CheckTut(20);
        EXPECT_EQ(T().ClaimShown(), expected);
        EXPECT_FALSE(SkillShown(expected)) << "shown by its claim";
        Tap("claim-" + std::to_string(expected));
        EXPECT_EQ(T().ClaimShown(), 0);
        EXPECT_TRUE(SkillShown(expected));
    }
    EXPECT_FALSE(SkillShown(3));
    T().CheckTut(20);
    EXPECT_TRUE(SkillShown(3));
    EXPECT_TRUE(T()._Tutruned);
}

TEST_F(Tutorial, TheFirstCongratulationsOfTenAndFifteenOfferSkillsUsableAtOnce) {
    ReachAndClose(8);
    EXPECT_EQ(T().ClaimShown(), 0) << "below 10 nothing unlocks";
    struct Unlock {
        int value, skill;
        Board board;  // where the skill is tried straight after its claim (a free first use)
        Board after;
    } unlocks[] = {
        // The tallest column goes; the highest ball survives it.
        {10, 1, {{}, {2}, {}, {4, 5, 6}, {}}, {{}, {2}, {}, {6}, {}}},
        // Two off every column; the highest ball lies below the top two.
        {15, 2, {{9, 7, 8}, {}, {3, 4}, {}, {5}}, {{9}, {}, {}, {}, {}}},
    };
    for (const auto& u : unlocks) {
        SCOPED_TRACE("skill " + std::to_string(u.skill));
        ClearBoard();
        ReachAndClose(u.value);
        ASSERT_EQ(T().ClaimShown(), u.skill);
        Tap("claim-" + std::to_string(u.skill));
        ASSERT_TRUE(SkillShown(u.skill));
        ClearBoard();
        for (int k = 0; k < 5; ++k)
            if (!u.board[k].empty()) Stack(k, u.board[k]);
        Tap("skill-" + std::to_string(u.skill));  // without a new game
        Wait(1.6);
        EXPECT_EQ(Columns(), u.after);
    }
}
