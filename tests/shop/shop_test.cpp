// The shop panel around the game: where it comes back to (the pause menu, the game-over panel or
// nothing), what covers it, and the carousel over its theme table.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "player/diamonmanager.h"
#include "shop_fixture.h"
#include "themes/shoppanel.h"
#include "themes/sroll.h"

namespace {

bool Shown(const char* panel) {
    return Dump::State()["panels"][panel];
}

TEST_F(ShopFixture, FromTheGameOverPanelItHidesItAndTheChooserAndBringsBackOnlyThePanel) {
    Begin();
    Gamecontroll::instance->GameOverFull();
    Wait(1.0);
    Object* card = rt().scene.Find("gameover-card");
    auto* chooser = rt().scene.Find("style-chooser")->GetComponent<CanvasGroup>();
    ASSERT_TRUE(Shown("gameover"));
    ASSERT_FLOAT_EQ(card->localScale().x, 1);
    ASSERT_FLOAT_EQ(chooser->alpha, 1) << "the game-over panel brings the chooser's animation in";

    Tap("gameover-shop");
    Wait(1.0);
    EXPECT_TRUE(Shown("shop"));
    EXPECT_LT(card->localScale().x, 0.5f) << "the game-over card went";
    EXPECT_FLOAT_EQ(chooser->alpha, 0);
    Tap("shop-close");
    Wait(1.0);
    EXPECT_FALSE(Shown("shop"));
    EXPECT_FLOAT_EQ(card->localScale().x, 1);
    EXPECT_FLOAT_EQ(chooser->alpha, 0) << "the chooser does not come back";
}

TEST_F(ShopFixture, FromThePauseMenuItClosesItAndOpensItAgainOnClosing) {
    Begin();
    Tap("settings");
    Wait(1.0);
    ASSERT_TRUE(Shown("setting"));
    Tap("setting-shop");  // the pause menu's backdrop covers the hud's shop button
    Wait(1.0);
    EXPECT_FALSE(Shown("setting"));
    EXPECT_TRUE(Shown("shop"));
    Tap("shop-close");
    Wait(1.0);
    EXPECT_FALSE(Shown("shop"));
    EXPECT_TRUE(Shown("setting"));
}

// The pause menu leaves its mark on the shop when it opens; a shop opened later from elsewhere
// (the hud, or the game-over panel after a pause menu over it) goes back where it was opened from.
struct OpenedFrom {
    const char* name;
    bool gameOver;
    const char* open;
};
class ShopOpenedLater : public ShopFixture, public ::testing::WithParamInterface<OpenedFrom> {};

TEST_P(ShopOpenedLater, AfterThePauseMenuWasClosedGoesBackWhereItWasOpened) {
    const OpenedFrom c = GetParam();
    Begin();
    if (c.gameOver) {
        Gamecontroll::instance->GameOverFull();
        Wait(1.0);
    }
    // Going to the background opens the pause menu over the game-over panel.
    OpenPauseMenu(c.gameOver);
    ASSERT_TRUE(Shown("setting"));
    Tap("setting-close");
    Wait(1.5);
    ASSERT_FALSE(Shown("setting"));
    Object* card = rt().scene.Find("gameover-card");

    Tap(c.open);
    Wait(1.0);
    ASSERT_TRUE(Shown("shop"));
    EXPECT_FALSE(Shown("setting"));
    if (c.gameOver) {
        EXPECT_LT(card->localScale().x, 0.5f) << "the game-over card makes way";
    }
    Tap("shop-close");
    Wait(1.5);
    EXPECT_FALSE(Shown("shop"));
    EXPECT_FALSE(Shown("setting")) << "the pause menu was not where the shop was opened";
    EXPECT_EQ(Shown("gameover"), c.gameOver);
    if (c.gameOver) {
        EXPECT_FLOAT_EQ(card->localScale().x, 1);
    }
}
INSTANTIATE_TEST_SUITE_P(Shop, ShopOpenedLater,
                         ::testing::Values(OpenedFrom{"TheHudButton", false, "shop-open"},
                                           OpenedFrom{"TheDiamondCounter", false, "diamonds-button"},
                                           OpenedFrom{"TheGameOverPanel", true, "gameover-shop"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pause menu opens over a running lose countdown (its own button) and over the continue offer
// (going to the background); neither stops for it, and under the shop both ran out of sight: the
// offer came and went and a new game started while the player browsed. Their time is not the
// shop's: the pause menu's shop button is off while they run. A countdown that going to the
// background paused stands still, so the shop opens over it.
struct ClockCase {
    const char* name;
    double wait;      // after the column filled
    bool background;  // the pause menu opens by going to the background (else by its button)
    bool opens;
};
class ShopOverTheLoseClock : public ShopFixture, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ShopOverTheLoseClock, OpensFromThePauseMenuOnlyWhileNothingRunsOutUnderIt) {
    const ClockCase c = GetParam();
    PauseMenuOverAFullColumn(c.wait, c.background);
    ASSERT_TRUE(Shown("setting"));
    const auto board = Columns();
    EXPECT_EQ(rt().scene.Find("setting-shop")->GetComponent<Button>()->interactable, c.opens);
    Tap("setting-shop");
    Wait(1.0);
    EXPECT_EQ(Shown("shop"), c.opens);
    EXPECT_EQ(Shown("setting"), !c.opens);
    if (!c.opens) return;
    Wait(20);
    EXPECT_FALSE(Shown("continue")) << "nothing ran out under the shop";
    EXPECT_EQ(Columns(), board);
}
INSTANTIATE_TEST_SUITE_P(Shop, ShopOverTheLoseClock,
                         ::testing::Values(ClockCase{"ARunningCountdown", 4, false, false},
                                           ClockCase{"TheContinueOffer", 12, true, false},
                                           ClockCase{"ACountdownTheBackgroundPaused", 4, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Escape opened the pause menu under the shop, out of sight: it came up when the shop closed, and a
// second Escape closed it there, behind an interstitial.
TEST_F(ShopFixture, WhileItIsOpenNeitherGoingToTheBackgroundNorEscapeOpensThePauseMenu) {
    for (bool escape : {false, true}) {
        Begin();
        for (bool shopOpen : {true, false}) {
            if (shopOpen) OpenShop();
            if (escape) {
                InputEvent e{InputEvent::Type::Key, {}};
                e.key = Key::Escape;
                rt().Queue(e);
                Wait(1.0);
            } else {
                OpenPauseMenu(true);
            }
            EXPECT_EQ(Shown("setting"), !shopOpen) << shopOpen << escape;
            if (shopOpen) {
                Tap("shop-close");
                Wait(1.0);
                EXPECT_FALSE(Shown("setting")) << escape;
            }
        }
    }
}

TEST_F(ShopFixture, ClosedItTakesNoTapsAndItsButtonIsOffWhileTheCounterIs) {
    Begin();
    // Closed, the shop lies faded out over the board: a tap there reaches the board.
    Object* shop = rt().scene.Find("shop");
    Object* under = UiInput::HitTest(rt().scene, {0, 0});
    EXPECT_TRUE(under == nullptr || (under != shop && !under->GetComponentInParent<ShopPanel>()));

    // The lose countdown switches the diamond counter's button off, and the shop's with it.
    DiamonManager::instance->OpenButton(false);
    Wait(0.1);
    Tap("shop-open");
    Wait(0.5);
    EXPECT_FALSE(Shown("shop"));
    DiamonManager::instance->OpenButton(true);
    Wait(0.1);
    Tap("diamonds-button");
    Wait(0.5);
    EXPECT_TRUE(Shown("shop")) << "the counter opens the shop too";
}

// A deal that fills a column while the shop is open ran the countdown under it: the player lost
// the game browsing. The countdown waits for the shop to close.
TEST_F(ShopFixture, AColumnFilledWhileItIsOpenStartsTheCountdownOnlyOnceItCloses) {
    Begin();
    ClearBoard();
    OpenShop();
    Stack(0, {1, 2, 3, 4, 5, 6, 7});
    Gamecontroll::instance->StartCheckLost();  // as the deal that filled it would
    Wait(15);
    EXPECT_FALSE(Shown("countdown"));
    EXPECT_FALSE(Shown("continue"));
    Tap("shop-close");
    Wait(1.0);
    EXPECT_TRUE(Shown("countdown")) << "the full column still counts";
    Wait(10);
    EXPECT_TRUE(Shown("continue"));
}

// ---- the carousel ----

class Carousel : public ShopFixture {
  protected:
    void SetUp() override {
        Begin();
        OpenShop();
    }
    float ScaleOf(const char* card) { return rt().scene.Find(card)->localScale().x; }
    Button& Arrow(const char* name) { return *rt().scene.Find(name)->GetComponent<Button>(); }
    // The theme rows the table shows, top first.
    std::vector<std::string> Rows() {
        std::vector<std::pair<float, std::string>> rows;
        for (const char* key : {"meo", "ball", "water", "cho", "among"}) {
            Object* o = rt().scene.Find(std::string("shop-item-") + key);
            if (o->activeSelf()) rows.push_back({-o->localPosition().y, key});
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> out;
        for (auto& [y, key] : rows)
            out.push_back(key);
        return out;
    }
    // Presses `name`, moves sideways by `dx` window pixels over six frames; releases when told.
    void Drag(const char* name, float dx, bool release = true) {
        Vec2 from = rt().view().ToPixels(rt().scene.Find(name)->WorldRect().center);
        rt().Queue({InputEvent::Type::PointerDown, from});
        session().Frame();
        for (int i = 1; i <= 6; ++i) {
            at_ = {from.x + dx * static_cast<float>(i) / 6, from.y};
            rt().Queue({InputEvent::Type::PointerMove, at_});
            session().Frame();
        }
        if (release) Release();
    }
    void Release() {
        rt().Queue({InputEvent::Type::PointerUp, at_});
        session().Frame();
    }
    Vec2 at_;
    const std::vector<std::string> kAll{"meo", "ball", "water", "cho", "among"};
};

TEST_F(Carousel, TheArrowsSlideOneCardAndTheCentredCardFiltersTheThemes) {
    EXPECT_NEAR(ScaleOf("carousel-all"), 1.4f, 1e-4) << "the centre card";
    EXPECT_NEAR(ScaleOf("carousel-locked"), 1.0f, 1e-4) << "one spacing away";
    EXPECT_EQ(Rows(), kAll) << "nothing fires before the carousel is armed";

    Tap("carousel-next");
    Wait(1.0);
    EXPECT_NEAR(ScaleOf("carousel-locked"), 1.4f, 1e-4);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"water", "cho", "among"}));
    EXPECT_FALSE(Arrow("carousel-next").interactable);
    EXPECT_TRUE(Arrow("carousel-back").interactable);

    Tap("carousel-back");
    Wait(1.0);
    EXPECT_EQ(Rows(), kAll);
    EXPECT_TRUE(Arrow("carousel-next").interactable);
    Tap("carousel-back");
    Wait(1.0);
    EXPECT_NEAR(ScaleOf("carousel-owned"), 1.4f, 1e-4);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"meo", "ball"}));
    EXPECT_FALSE(Arrow("carousel-back").interactable);
}

TEST_F(Carousel, ASecondPressDuringASlideGoesOnFromItsEndAndNeverPastTheLastCard) {
    Tap("carousel-back");
    Wait(0.1);
    Tap("carousel-next");
    Wait(0.1);
    Tap("carousel-next");
    Wait(0.1);
    Tap("carousel-next");
    Wait(1.0);
    EXPECT_NEAR(ScaleOf("carousel-locked"), 1.4f, 1e-4) << "the strip stops with a card at the centre";
    EXPECT_EQ(Rows(), (std::vector<std::string>{"water", "cho", "among"}));
}

TEST_F(Carousel, ADragGrowsTheCardsOnTheWayAndSnapsToTheNearest) {
    // Half a spacing (505 canvas units is 252.5 window pixels at this size): both cards are half way.
    Drag("carousel-all", -126.25f, false);
    EXPECT_NEAR(ScaleOf("carousel-all"), 1.2f, 1e-3);
    EXPECT_NEAR(ScaleOf("carousel-locked"), 1.2f, 1e-3);
    Release();
    Wait(1.0);
    EXPECT_NEAR(ScaleOf("carousel-all"), 1.4f, 1e-4) << "of two as near, the first is taken";
    EXPECT_EQ(Rows(), kAll);

    struct Case {
        float dx;
        const char* centred;
        std::vector<std::string> rows;
    } cases[] = {{-40, "carousel-locked", {"water", "cho", "among"}},  // not far enough: back
                 {160, "carousel-all", kAll}};
    for (const Case& c : cases) {
        Tap("carousel-next");
        Wait(1.0);
        Drag("carousel-locked", c.dx);
        Wait(1.0);
        EXPECT_NEAR(ScaleOf(c.centred), 1.4f, 1e-4) << c.dx;
        EXPECT_EQ(Rows(), c.rows) << c.dx;
    }
}

}  // namespace
