// Theme items: free ones unlock on the first run, video ones once the counter reaches their
// number, diamond ones when bought with more than their price (in one settings step, so a kill
// mid-purchase never splits the price from the item); an unlocked theme applies its style and the
// play screen comes back with the same board.
#include <gtest/gtest.h>
#include <unistd.h>

#include "board/boardevents.h"
#include "layout/shop_layout.h"
#include "layout/styletable.h"
#include "shop_fixture.h"
#include "themes/itemshop.h"
#include "themes/shoppanel.h"
#include "themes/stylecontroll.h"

namespace {

Image* Badge(const std::string& key) {
    Object* o = RT().scene.Find("shop-item-" + key + "-badge");
    return o ? o->GetComponent<Image>() : nullptr;
}

TEST_F(ShopFixture, OnTheFirstRunTheFreeThemesAreUnlockedAndTheOthersShowTheirTerms) {
    Begin();
    EXPECT_EQ(rt().store().GetString("ThemeMeo"), "ThemeMeobuyed");
    EXPECT_EQ(rt().store().GetString("ThemeBall"), "ThemeBallbuyed");
    EXPECT_EQ(rt().store().GetString("ThemeCho"), "");
    struct Row {
        const char* key;
        bool unlocked;
        const char* tag;
        SpriteRef badge;
    } rows[] = {{"meo", true, "", ShopLayout::CurrentBadge()},
                {"ball", true, "", ShopLayout::OwnedBadge()},
                {"water", false, "0/3", ShopLayout::LockedBadge()},
                {"cho", false, "500", ShopLayout::LockedBadge()},
                {"among", false, "1000", ShopLayout::LockedBadge()}};
    auto items = ShopState()["items"];
    for (const Row& r : rows) {
        EXPECT_EQ(items[r.key]["unlocked"], r.unlocked) << r.key;
        EXPECT_EQ(items[r.key]["tag"], r.tag) << r.key;
        ASSERT_NE(Badge(r.key), nullptr);
        EXPECT_EQ(Badge(r.key)->sprite, r.badge) << r.key;
    }
}

TEST_F(ShopFixture, EveryRowOfTheStyleTableIsSoldInTheShopAndChosenInThePauseMenu) {
    Begin();
    Tap("settings");
    Wait(1.0);
    size_t rows = 0;
    for (const Art::StyleRow& row : Art::kStyles) {
        ++rows;
        const std::string key = ShopLayout::ControlKey(row.item);
        Object* o = rt().scene.Find("shop-item-" + key);
        ASSERT_NE(o, nullptr) << row.key;
        auto* item = o->GetComponent<ItemShop>();
        EXPECT_EQ(item->ID, row.item);
        EXPECT_EQ(item->styleKey, row.key);
        EXPECT_EQ(int(item->styletype), row.badge);
        EXPECT_EQ(row.unlock == Art::Unlock::Diamonds ? item->Diamon : item->videowatch,
                  row.unlock == Art::Unlock::Free ? 0 : row.cost)
            << row.key;
        EXPECT_NE(rt().scene.Find("style-" + key), nullptr) << row.key;
    }
    EXPECT_EQ(ShopState()["items"].size(), rows);
}

struct BuyCase {
    const char* key;
    float balance;
    bool bought;
    float after;
};
class Buying : public ShopFixture, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(Buying, AThemeNeedsMoreDiamondsThanItsPriceAndIsAppliedOnlyByTheNextTap) {
    const BuyCase c = GetParam();
    Begin("2026-03-10 09:00:00", [&](SettingsStore& s) { s.SetFloat("diamon", c.balance); });
    OpenShop();
    const int loads = rt().screens.loadCount();
    Tap(std::string("shop-item-") + c.key);
    Wait(1.5);  // the counter has counted down
    EXPECT_FLOAT_EQ(rt().store().GetFloat("diamon"), c.after);
    auto item = ShopState()["items"][c.key];
    EXPECT_EQ(item["unlocked"], c.bought);
    EXPECT_EQ(item["tag"] == "", c.bought) << "the price goes with the purchase";
    EXPECT_EQ(Badge(c.key)->sprite, c.bought ? ShopLayout::OwnedBadge() : ShopLayout::LockedBadge());
    EXPECT_EQ(rt().store().GetString("style"), "meo") << "buying does not apply";
    EXPECT_EQ(rt().screens.loadCount(), loads);

    Tap(std::string("shop-item-") + c.key);
    Wait(1.0);
    EXPECT_FLOAT_EQ(rt().store().GetFloat("diamon"), c.after) << "nothing is paid twice";
    EXPECT_EQ(rt().screens.loadCount(), loads + (c.bought ? 1 : 0));
    EXPECT_EQ(rt().store().GetString("style"), c.bought ? "cho" : "meo");
}
INSTANTIATE_TEST_SUITE_P(Shop, Buying,
                         ::testing::Values(BuyCase{"cho", 500, false, 500}, BuyCase{"cho", 501, true, 1},
                                           BuyCase{"cho", 499.5f, false, 499.5f}));

// The game is killed right after the purchase's first, second or a later write reached the file.
class KilledPurchase : public ShopFixture, public ::testing::WithParamInterface<int> {};

TEST_P(KilledPurchase, NeverTakesTheDiamondsWithoutTheItemNorGivesTheItemFree) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const int writes = GetParam();
    // Everything happens in the child: the parent has no game (no threads) when it forks.
    EXPECT_EXIT(
        {
            Begin("2026-03-10 09:00:00", [](SettingsStore& s) { s.SetFloat("diamon", 600); });
            OpenShop();
            SettingsFaults::KillAfterWrites(writes);
            Tap("shop-item-cho");
            rt().store().SetInt("after", 1);
            _exit(0);
        },
        ::testing::ExitedWithCode(137), "");
    Make();
    const bool bought = rt().store().GetString("ThemeCho") == "ThemeChobuyed";
    EXPECT_FLOAT_EQ(rt().store().GetFloat("diamon"), bought ? 100 : 600);
    EXPECT_EQ(bought, writes > 2) << "the price and the record are two writes";
}
INSTANTIATE_TEST_SUITE_P(Shop, KilledPurchase, ::testing::Values(1, 2, 3));

TEST_F(ShopFixture, VideoThemesCountEveryPaidVideoAndTheirOwnUnlocksThemAtOnce) {
    sdk.rewardedAvailable = true;
    Begin();
    // Two videos paid out elsewhere in the game (a continue, a panel's reward).
    BoardEvents::Get().rewardedVideoPaid.Emit();
    BoardEvents::Get().rewardedVideoPaid.Emit();
    OpenShop();
    EXPECT_EQ(ShopState()["items"]["water"]["tag"], "2/3");

    Tap("shop-item-water");
    EndVideo(true);
    auto item = ShopState()["items"]["water"];
    EXPECT_TRUE(item["unlocked"]);
    EXPECT_EQ(item["tag"], "");
    EXPECT_EQ(rt().store().GetString("ThemeWater"), "ThemeWaterbuyed");
    EXPECT_EQ(rt().store().GetInt(ShopPanel::kVideoKey), 3);
    EXPECT_EQ(RewardEvents(), 1);
    EXPECT_FALSE(CheckAds());
    EXPECT_EQ(rt().store().GetString("style"), "meo") << "unlocking does not apply";
}

TEST_F(ShopFixture, AVideoThemeWhoseNumberTheCounterHasPassedIsUnlocked) {
    struct Case {
        int counter;
        bool unlocked;
        const char* tag;
    } cases[] = {{2, false, "2/3"}, {3, true, ""}, {5, true, ""}};
    for (const Case& c : cases) {
        Begin("2026-03-10 09:00:00", [&](SettingsStore& s) { s.SetInt(ShopPanel::kVideoKey, c.counter); });
        auto item = ShopState()["items"]["water"];
        EXPECT_EQ(item["unlocked"], c.unlocked) << c.counter;
        EXPECT_EQ(item["tag"], c.tag) << c.counter;
    }
}

// Tapping a theme in the shop, or a style in the pause menu's chooser, while a game is under way.
struct ApplyCase {
    const char* name;
    const char* open;     // what the player taps first
    const char* control;  // then the theme
};
class ApplyingATheme : public ShopFixture, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(ApplyingATheme, ReloadsThePlayScreenWithTheSameBalls) {
    Begin();
    ClearBoard();
    Stack(0, {5, 3});
    Stack(2, {7});
    Stack(4, {2, 4, 1});
    Wait(1.0);
    const auto board = Columns();
    Ref<Gamecontroll> before(Gamecontroll::instance.get());
    Tap(GetParam().open);
    Wait(1.0);
    Tap(GetParam().control);
    Wait(4.0);  // the new screen and its restore
    EXPECT_FALSE(before) << "the play screen was made again";
    ASSERT_TRUE(Gamecontroll::instance);
    EXPECT_EQ(Columns(), board);
    EXPECT_EQ(rt().store().GetString("style"), "ballnumber");
    EXPECT_EQ(Dump::State()["type"], 3);
    auto panels = Dump::State()["panels"];
    EXPECT_FALSE(panels["shop"]);
    EXPECT_FALSE(panels["setting"]);
}
INSTANTIATE_TEST_SUITE_P(Shop, ApplyingATheme,
                         ::testing::Values(ApplyCase{"FromTheShop", "shop-open", "shop-item-ball"},
                                           ApplyCase{"FromTheChooser", "settings", "style-ball"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A style applies by making the play screen again, and the lose countdown and the continue offer do
// not come through that: the offer the pause menu stood over was gone and the game over came ten
// seconds later; a countdown started again from 10. With a column full a style is not applied.
struct FullColumnCase {
    const char* name;
    double wait;      // after the column filled
    bool background;  // the pause menu opens by going to the background (else by its button)
};
class StyleWithAFullColumn : public ShopFixture, public ::testing::WithParamInterface<FullColumnCase> {};

TEST_P(StyleWithAFullColumn, WaitsAndTheGameGoesOnAsItStood) {
    const FullColumnCase c = GetParam();
    PauseMenuOverAFullColumn(c.wait, c.background);
    ASSERT_TRUE(Dump::State()["panels"]["setting"]);
    const bool offer = Dump::State()["panels"]["continue"];
    Ref<Gamecontroll> before(Gamecontroll::instance.get());
    Tap("style-ball");
    Wait(2.0);
    EXPECT_TRUE(before) << "the play screen was not made again";
    EXPECT_EQ(rt().store().GetString("style"), "meo");
    EXPECT_EQ(ChooserState()["current"], "meo");
    EXPECT_EQ(Dump::State()["panels"]["continue"], offer);
}
INSTANTIATE_TEST_SUITE_P(Shop, StyleWithAFullColumn,
                         ::testing::Values(FullColumnCase{"OverTheContinueOffer", 12, true},
                                           FullColumnCase{"OverARunningCountdown", 4, false},
                                           FullColumnCase{"OverAPausedCountdown", 4, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
