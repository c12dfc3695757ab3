// The pause menu's style chooser: scrolled to the stored style, which carries the mark; locked
// styles keep their lock (and take no tap) until their theme is unlocked, also in the shop while
// the chooser stands.
#include <gtest/gtest.h>

#include "platform/scrollview.h"
#include "shop_fixture.h"
#include "themes/choisestylesetting.h"

namespace {

struct PositionCase {
    const char* stored;
    float position;
    const char* current;
};
class ChooserPosition : public ShopFixture, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(ChooserPosition, TheStoredStyleIsScrolledToAndMarked) {
    const PositionCase c = GetParam();
    Begin("2026-03-10 09:00:00", [&](SettingsStore& s) {
        s.SetString("style", c.stored);
        s.SetString("ThemeWater", "ThemeWaterbuyed");
        s.SetString("ThemeCho", "ThemeChobuyed");
        s.SetString("ThemeAmong", "ThemeAmongbuyed");
    });
    Tap("settings");  // the chooser is part of the pause menu
    Wait(1.0);
    Object* view = rt().scene.Find("style-scroll");
    ASSERT_NE(view, nullptr);
    EXPECT_NEAR(view->GetComponent<ScrollView>()->horizontalNormalizedPosition(), c.position, 1e-4);
    EXPECT_EQ(ChooserState()["current"], c.current);
}
INSTANTIATE_TEST_SUITE_P(Shop, ChooserPosition,
                         ::testing::Values(PositionCase{"meo", 0, "meo"},
                                           PositionCase{"ballnumber", 0.25f, "ball"},
                                           PositionCase{"water", 0.5f, "water"},
                                           PositionCase{"cho", 0.75f, "cho"},
                                           PositionCase{"among", 1, "among"},
                                           // Nothing stored: the default style is applied first.
                                           PositionCase{"", 0, "meo"}));

TEST_F(ShopFixture, ALockedStyleTakesNoTapAndUnlocksWhenItsThemeIsBought) {
    Begin("2026-03-10 09:00:00", [](SettingsStore& s) { s.SetFloat("diamon", 800); });
    Tap("settings");
    Wait(1.0);
    EXPECT_EQ(ChooserState()["locked"], nlohmann::ordered_json::array({"water", "cho", "among"}));
    const int loads = rt().screens.loadCount();
    Tap("style-cho");
    Wait(1.0);
    EXPECT_EQ(rt().screens.loadCount(), loads);
    EXPECT_EQ(rt().store().GetString("style"), "meo");

    Tap("setting-shop");  // the pause menu closes; it comes back when the shop closes
    Wait(0.5);
    Tap("shop-item-cho");
    Wait(1.0);
    Tap("shop-close");
    Wait(1.0);
    EXPECT_TRUE(Dump::State()["panels"]["setting"]);
    EXPECT_EQ(ChooserState()["locked"], nlohmann::ordered_json::array({"water", "among"}));
    Tap("style-cho");
    Wait(1.0);
    EXPECT_EQ(rt().screens.loadCount(), loads + 1);
    EXPECT_EQ(rt().store().GetString("style"), "cho");
}

}  // namespace
