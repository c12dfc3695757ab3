// Scroll views: a press that moves becomes a drag of the view instead of a click on the control
// under it, the content stays between its ends, and what is scrolled out of the viewport is
// neither drawn nor tapped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/scrollview.h"

namespace {

// Writes down the drag calls its object receives.
struct DragLog : Component {
    std::vector<std::string> calls;
    bool WantsDrag() const override { return true; }
    void OnBeginDrag(PointerEvent&) override { calls.push_back("begin"); }
    void OnDrag(PointerEvent&) override { calls.push_back("drag"); }
    void OnEndDrag(PointerEvent&) override { calls.push_back("end"); }
};

// A 780 x 200 viewport at the origin with a 1150-wide strip of five 200-wide buttons.
struct Strip : ::testing::Test {
    Runtime rt{Runtime::Options{}};
    Object* view = nullptr;
    Object* content = nullptr;
    ScrollView* scroll = nullptr;
    std::vector<int> clicks;

    void SetUp() override {
        view = &NewObject("view");
        view->SetSize({780, 200});
        view->AddComponent<Image>();
        view->AddComponent<RectMask>();
        content = &NewObject("content", view);
        content->SetSize({1150, 200});
        for (int i = 0; i < 5; ++i) {
            Object& b = NewObject("item-" + std::to_string(i), content);
            b.SetLocalPosition({-460.0f + 230.0f * static_cast<float>(i), 0, 0});
            b.SetSize({200, 200});
            b.AddComponent<Image>();
            b.AddComponent<Button>().AddListener([this, i] { clicks.push_back(i); });
        }
        scroll = &view->AddComponent<ScrollView>();
        scroll->SetContent(content);
    }
    // Presses at `from`, moves to `to` in one step and lets go there.
    void Swipe(Vec2 from, Vec2 to) {
        rt.ui.PointerDown(rt.scene, from);
        rt.ui.PointerMove(rt.scene, to);
        rt.ui.PointerUp(rt.scene, to);
    }
};

struct SwipeCase {
    float dx;
    bool clicks;  // a short wobble is still a tap
};
class Swipes : public Strip, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(Swipes, APressThatMovesFarDragsTheViewAndClicksNothing) {
    auto& log = view->AddComponent<DragLog>();
    Vec3 before = content->localPosition();
    Swipe({-45, 0}, {-45 + GetParam().dx, 0});
    if (GetParam().clicks) {
        EXPECT_EQ(clicks, std::vector<int>{1});
        EXPECT_TRUE(log.calls.empty());
        EXPECT_FLOAT_EQ(content->localPosition().x, before.x);
    } else {
        EXPECT_TRUE(clicks.empty());
        EXPECT_EQ(log.calls, (std::vector<std::string>{"begin", "drag", "end"}));
        EXPECT_FLOAT_EQ(content->localPosition().x, before.x + GetParam().dx);
    }
}
INSTANTIATE_TEST_SUITE_P(Strip, Swipes,
                         ::testing::Values(SwipeCase{-10, true}, SwipeCase{-23, true}, SwipeCase{-30, false},
                                           SwipeCase{-150, false}));

TEST_F(Strip, NormalisedPositionsPutTheEndsAtTheViewportsEdgesAndDragsStopThere) {
    struct Case {
        float position, x;
    };
    // Half the overhang of 1150 over 780 is 185.
    for (Case c : {Case{0, 185}, Case{0.5f, 0}, Case{1, -185}, Case{-2, 185}, Case{3, -185}}) {
        scroll->SetHorizontalNormalizedPosition(c.position);
        EXPECT_FLOAT_EQ(content->localPosition().x, c.x) << c.position;
    }
    scroll->SetHorizontalNormalizedPosition(0.5f);
    Swipe({0, 0}, {-600, 0});
    EXPECT_FLOAT_EQ(content->localPosition().x, -185) << "dragged past the right end";
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 1);
    EXPECT_FLOAT_EQ(content->localPosition().y, 0) << "a horizontal view does not move up and down";

    content->SetSize({700, 200});
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0) << "a content that fits cannot scroll";
}

TEST_F(Strip, WhatIsScrolledOutOfTheViewportIsNeitherTappedNorDrawn) {
    // At position 0 the strip's left end is at x = -390: items 0..2 are inside, 3 half, 4 outside.
    Object* hidden = content->FindChild("item-4");
    Vec2 at{hidden->WorldRect().center.x, 0};
    EXPECT_EQ(UiInput::HitTest(rt.scene, at), nullptr) << "an item past the viewport's edge takes no tap";
    EXPECT_EQ(UiInput::HitTest(rt.scene, {185, 0}), content->FindChild("item-2"));

    CanvasView cv = CanvasView::Compute(1080, 1920, nullptr);  // one pixel per canvas unit
    DrawList list = BuildDrawList(rt.scene, cv);
    ASSERT_EQ(list.commands.size(), 5u) << "the viewport and items 0 to 3";
    EXPECT_FALSE(list.commands[0].clipped) << "the viewport itself";
    for (size_t i = 1; i < list.commands.size(); ++i) {
        EXPECT_TRUE(list.commands[i].clipped);
        EXPECT_FLOAT_EQ(list.commands[i].clipX, 540 - 390);
        EXPECT_FLOAT_EQ(list.commands[i].clipW, 780);
    }
}

}  // namespace
