// The pause menu's style chooser: every style shown whole, the stored one with the mark; locked
// styles keep their lock (and take no tap) until their theme is unlocked, also in the shop while
// the chooser stands.
#include <gtest/gtest.h>

#include <cmath>

#include "shop_fixture.h"
#include "themes/choisestylesetting.h"

namespace {

bool Inside(const Rect& in, const Rect& r) {
    return std::abs(r.center.x - in.center.x) * 2 + r.size.x <= in.size.x + 0.01f &&
           std::abs(r.center.y - in.center.y) * 2 + r.size.y <= in.size.y + 0.01f;
}

struct StoredCase {
    const char* stored;
    const char* current;
};
class ChooserShown : public ShopFixture, public ::testing::WithParamInterface<StoredCase> {};

// The chooser scrolls to the stored style; a strip wider than its place would then cut the
// buttons at its ends (a style's name was seen cut in half).
TEST_P(ChooserShown, TheStoredStyleIsMarkedAndEveryStyleShowsWhole) {
    const StoredCase c = GetParam();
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
    EXPECT_EQ(ChooserState()["current"], c.current);
    const Rect shown = view->WorldRect();
    EXPECT_TRUE(Inside(rt().scene.Find("setting-card")->WorldRect(), shown));
    const auto& buttons = view->GetComponent<ChoiseStyleSetting>()->btnlist;
    ASSERT_EQ(buttons.size(), 5u);
    for (Object* b : buttons) {
        EXPECT_TRUE(Inside(shown, b->WorldRect())) << b->name << " is cut by the chooser's edge";
        Object* name = b->FindChild(b->name + "-name");
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(Inside(b->WorldRect(), name->WorldRect())) << b->name;
    }
}
INSTANTIATE_TEST_SUITE_P(Shop, ChooserShown,
                         ::testing::Values(StoredCase{"meo", "meo"}, StoredCase{"ballnumber", "ball"},
                                           StoredCase{"water", "water"}, StoredCase{"cho", "cho"},
                                           StoredCase{"among", "among"},
                                           // Nothing stored: the default style is applied first.
                                           StoredCase{"", "meo"}));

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
