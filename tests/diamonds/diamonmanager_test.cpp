/*
 * Checks the diamond balance and the number shown for it, which part ways after an add: DiamonAdd
 * puts the whole new balance in the store at once, while a one-second count moves the text towards
 * it. Tests start from a stored balance, add, wait some frames and compare Stored() with Shown().
 * An add made during a count first ends that count, so the text jumps to the earlier total before
 * it moves on. The last tests cover the button, a duplicate counter and the payout label.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "counter_fixture.h"

namespace {
using Counter = CounterFixture;
constexpr int kFps = 60;
}  // namespace

// Converting a float outside the range of int, or NAN, is undefined in C++, so such values need
// handling before the conversion: 1e12 is held at the largest int and NAN shows 0. A balance of
// -0.5 shows 0 without a minus sign.
TEST(DiamonFormatTest, WholeNumberTruncatedTowardZero) {
    struct Case {
        float balance;
        const char* shown;
    } cases[] = {{0, "0"},        {12.7f, "12"},        {12.0f, "12"},         {0.99f, "0"}, {-0.5f, "0"},
                 {-12.7f, "-12"}, {1234567, "1234567"}, {1e12f, "2147483647"}, {NAN, "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(DiamonManager::Format(c.balance), c.shown) << c.balance;
}

TEST_F(Counter, ShowsTheStoredBalanceWhenItAppears) {
    struct Case {
        bool stored;
        float balance;
        const char* shown;
    } cases[] = {{false, 0, "0"}, {true, 12.7f, "12"}, {true, 250, "250"}, {true, -3.5f, "-3"}};
    for (const auto& c : cases) {
        Begin(c.balance, c.stored);
        EXPECT_EQ(Shown(), c.shown) << c.balance;
        // The balance itself keeps its fraction; only the text is cut, so -3.5 stays -3.5 behind a
        // shown -3.
        EXPECT_FLOAT_EQ(DM().diamon(), c.stored ? c.balance : 0.0f);
        Restart();
    }
}

// The store moves every frame; the text follows at 20 Hz, not every frame.
TEST_F(Counter, AddStoresTheBalanceAtOnceAndCountsTheShownNumberOverOneSecondAt20Hz) {
    Begin(10);
    DM().DiamonAdd(1000);
    EXPECT_EQ(Stored(), 1010.0f) << "the store holds the real balance, never a number of the count";
    std::vector<int> shown;
    std::vector<int> changeFrames;
    std::string last = Shown();
    // Sixty frames for the count and twelve more to see that the text stays at its end. shown[i]
    // belongs to frame i + 1.
    for (int f = 1; f <= kFps + 12; ++f) {
        session().Frame();
        shown.push_back(std::stoi(Shown()));
        EXPECT_EQ(Stored(), 1010.0f) << "frame " << f;
        if (Shown() != last) {
            changeFrames.push_back(f);
            last = Shown();
        }
    }
    EXPECT_EQ(Shown(), "1010");
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_GE(shown[i], shown[i - 1]) << "frame " << i + 1;
    // Frame 30 is due 10 + 1000 / 2 = 510. The text may be up to three frames old, and three
    // frames of this count are worth 50, which the tolerance of 60 covers.
    EXPECT_NEAR(shown[kFps / 2 - 1], 510, 60);  // linear: half way at half a second
    EXPECT_LT(shown[kFps - 8], 1010);           // still counting shortly before the second is up
    ASSERT_GE(changeFrames.size(), 15u);
    EXPECT_LE(changeFrames.size(), 22u);
    // The count gains 50 between refreshes, so each refresh changes the text and the gaps can be
    // read from the changes. The last gap is left out because the completion writes the final
    // value without waiting for the next refresh.
    for (size_t i = 1; i + 1 < changeFrames.size(); ++i)
        EXPECT_GE(changeFrames[i] - changeFrames[i - 1], 3) << "text refreshed faster than 20 Hz";
    EXPECT_LE(changeFrames.back(), kFps + 2);  // the completion shows the final value
    // Done: nothing refreshes any more, and the text keeps the final value.
    rt().store().SetFloat("diamon", 3);
    Frames(10);
    EXPECT_EQ(Shown(), "1010");
}

TEST_F(Counter, AGameClosedMidCountKeepsTheWholeAmount) {
    Begin(40);
    DM().DiamonAdd(25);
    Wait(0.4);
    // After 0.4 seconds the count is near 40 + 25 * 0.4 = 50, so the restart really cuts it off.
    ASSERT_LT(std::stoi(Shown()), 65) << "still counting";
    Restart();
    EXPECT_EQ(rt().store().GetFloat("diamon"), 65.0f);
}

// Every add lands in full, whatever is running when it is made.
TEST_F(Counter, AddsInARowSumExactly) {
    struct Add {
        double waitBefore;
        float amount;
    };
    struct Case {
        const char* name;
        float start;
        std::vector<Add> adds;
        float end;
        const char* shown;
    } cases[] = {
        {"two +5 within a second", 0, {{0, 5}, {0.3, 5}}, 10, "10"},
        {"two +5 in the same frame", 0, {{0, 5}, {0, 5}}, 10, "10"},
        {"spend while counting up", 100, {{0, 250}, {0.5, -150}}, 200, "200"},
        {"a negative amount counts down", 100, {{0, -30}}, 70, "70"},
        {"below zero when told to", 3, {{0, -5}}, -2, "-2"},
        {"fractions are kept", 1.5f, {{0, 0.75f}, {0.1, 0.75f}}, 3, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(c.start);
        for (const Add& a : c.adds) {
            Wait(a.waitBefore);
            DM().DiamonAdd(a.amount);
        }
        // Longer than the one second of the last count. In the spending case the count towards 350
        // is ended halfway, and the text then goes down from 350 to 200.
        Wait(1.2);
        EXPECT_FLOAT_EQ(Stored(), c.end);
        EXPECT_EQ(Shown(), c.shown);
        Restart();
    }
}

TEST_F(Counter, ASecondAddFirstSnapsTheRunningCountToItsEnd) {
    Begin(0);
    DM().DiamonAdd(50);
    Wait(0.3);
    ASSERT_GT(std::stoi(Shown()), 0);
    ASSERT_LT(std::stoi(Shown()), 50);
    // Keeps hold of the first count, since RunDiamonTween refers to the new one after the next
    // add.
    TweenRef first = DM().RunDiamonTween;
    DM().DiamonAdd(50);
    EXPECT_FALSE(first.IsActive());
    EXPECT_EQ(Shown(), "50") << "the first count ends at once";
    EXPECT_EQ(Stored(), 100.0f);
    EXPECT_TRUE(DM().RunDiamonTween.IsActive());
    // The second counts on from there over its own full second.
    Wait(0.5);
    // The second count runs from 50 to 100, so half a second in it is due 75.
    EXPECT_NEAR(std::stoi(Shown()), 75, 5);
    Wait(0.6);
    EXPECT_EQ(Shown(), "100");
}

TEST_F(Counter, CompletingTheRunningCountStoresTheWholeAmount) {
    Begin(20);
    DM().DiamonAdd(30);
    Wait(0.2);
    DM().RunDiamonTween.Complete();
    EXPECT_EQ(Stored(), 50.0f);
    EXPECT_EQ(Shown(), "50");
    // A value that differs from the text, so a refresh still running and reading the store would
    // show up as 7.
    rt().store().SetFloat("diamon", 7);
    Wait(0.5);
    EXPECT_EQ(Shown(), "50") << "the refresh must stop with the count";
}

TEST_F(Counter, MidCountTheTextShowsTheCountTruncated) {
    Begin(12);
    DM().DiamonAdd(1);
    // A count from 12 to 13 passes 12.x: the text shows 12 until it is done.
    for (int f = 0; f < kFps - 6; ++f) {
        session().Frame();
        EXPECT_EQ(Shown(), "12") << "frame " << f;
    }
    Wait(0.2);
    EXPECT_EQ(Shown(), "13");
}

TEST_F(Counter, OpenButtonSwitchesOnlyTheButton) {
    Begin(40);
    int presses = 0;
    DM().diamonButton->AddListener([&] { ++presses; });
    Tap("diamonds-button");
    EXPECT_EQ(presses, 1);

    DM().DiamonAdd(60);
    Wait(0.4);
    std::string shown = Shown();
    float stored = Stored();
    DM().OpenButton(false);
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(Stored(), stored);
    Tap("diamonds-button");
    EXPECT_EQ(presses, 1);
    // With the 0.4 seconds before the button was closed this makes 1.2, so the count has passed
    // its end.
    Wait(0.8);
    EXPECT_EQ(Stored(), 100.0f) << "the count runs on behind a closed button";
    EXPECT_EQ(Shown(), "100");

    DM().OpenButton(true);
    Tap("diamonds-button");
    EXPECT_EQ(presses, 2);
}

TEST_F(Counter, ASecondCounterRemovesItselfTheFirstKeepsCounting) {
    Begin(5);
    DiamonManager* first = &DM();
    UIEffect* firstFx = &FX();
    Object* second = nullptr;
    rt().scene.Build([&] { second = &Layout::BuildDiamondCounter(*rt().scene.Find("Canvas")); });
    // Taken before the frame that removes the duplicate: the Ref turns false when its object is
    // gone, while the plain pointer would be left dangling.
    Ref<Object> secondRef(second);
    session().Frame();
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(DiamonManager::instance.get(), first);
    EXPECT_EQ(UIEffect::instance.get(), firstFx);
    DM().DiamonAdd(1);
    Wait(1.1);
    EXPECT_EQ(first->diamonText->text, "6");
}

TEST_F(Counter, AddInfoLabelComesInWithDiamonmoveAndGoesBackwards) {
    Begin(0);
    Text* info = DM().diamonaddinfor;
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->color.a, 0.0f);  // hidden until the first payout
    RestartAnimation("diamonmove");
    info->text = "+3";
    Wait(0.5);
    EXPECT_EQ(info->color.a, 1.0f);
    // A smaller y is lower on the screen.
    EXPECT_LT(info->gameObject().position().y, counter->position().y) << "the label sits under the counter";
    PlayAnimationBackwards("diamonmove");
    Wait(0.5);
    EXPECT_EQ(info->color.a, 0.0f);
    // Playing backwards hides the label through its alpha and leaves the text as it was.
    EXPECT_EQ(info->text, "+3");
}
