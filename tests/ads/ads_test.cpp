// Advertising: the interstitial gate, the rewarded-video rule, load retries, the facade's contract
// and the test advertisements the player sees in the window.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/dump.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "layout/ads_layout.h"
#include "platform/ads.h"
#include "services/bridgecontroller.h"
#include "services/ironcontroller.h"
#include "services/servicecontroller.h"
#include "support/fixture.h"
#include "themes/settingpanel.h"

using KorvanePlay::Bridge::BridgeController;
using KorvanePlayMobileAds::IronController;

namespace {

// Writes down every pause and resume the app receives.
class PauseLog : public Component {
  public:
    std::vector<bool> pauses;
    void OnApplicationPause(bool pause) override { pauses.push_back(pause); }
};

class AdsFixture : public GameFixture {
  protected:
    AdsFixture() { services_.ads = &sdk; }
    // Starts the game with the scripted SDK (or the local test advertiser) behind the controller.
    void Begin(bool local = false) {
        if (local) {
            services_.ads = nullptr;
            services_.localAds = true;
        }
        MarkTutorialDone();
        StartGame(0.5);
        Layout::BuildAdvertising();
        Wait(0.1);  // the controller initialises the SDK when it starts
        ASSERT_TRUE(IronController::instance);
        ASSERT_TRUE(BridgeController::instance);
    }
    IronController& Iron() { return *IronController::instance; }
    BridgeController& Bridge() { return *BridgeController::instance; }
    nlohmann::ordered_json Ads() { return Dump::State()["ads"]; }
    Ads::LocalAds& Local() { return *IronController::instance->gameObject().GetComponent<Ads::LocalAds>(); }
    // The app hears of the close in the next frame's input step, as it would from an SDK's own screen.
    void CloseAd() {
        Tap("ad-close");
        session().Frame();
    }

    Ads::ScriptedAds sdk;
};

struct Counts {
    int rewarded = 0, closed = 0;
};

}  // namespace

TEST_F(AdsFixture, InitialisationConfiguresTheSdkOnceWithTheDefaultKey) {
    Begin();
    EXPECT_EQ(sdk.calls, (std::vector<std::string>{"SetClientSideCallbacks", "AdvertiserId",
                                                   "ValidateIntegration", "SetConsent", "SetUserId", "Init",
                                                   "ShouldTrackNetworkState", "SetListener"}));
    EXPECT_EQ(sdk.appKey, "4be07a12");
    Iron().InitializeAds();
    EXPECT_EQ(sdk.Count("Init"), 1);
    // Nothing is requested before a settings record is applied.
    EXPECT_EQ(sdk.Count("LoadBanner") + sdk.Count("LoadInterstitial"), 0);
}

TEST(IronControllerKey, OnlyEightLowerCaseHexDigitsAreAnAppKey) {
    struct Case {
        const char* key;
        bool valid;
    } cases[] = {{"4be07a12", true},   {"00000000", true},  {"4BE07A12", false}, {"4be07a1", false},
                 {"4be07a123", false}, {"4be07g12", false}, {"", false}};
    for (auto& c : cases)
        EXPECT_EQ(IronController::IsValidAppKey(c.key), c.valid) << c.key;
}

TEST_F(AdsFixture, StoredTimingDefaultsThenKeepsTheLastAppliedValuesAcrossRuns) {
    Begin();
    EXPECT_FLOAT_EQ(IronController::TimeShowAdDefault(), 45);
    EXPECT_EQ(IronController::OpenAdsOnAwake(), 0);
    Iron().SetAdsData(30, 1);
    EXPECT_FLOAT_EQ(rt().store().GetFloat("TimeShowAdDefault"), 30);
    EXPECT_EQ(rt().store().GetInt("OpenAdsOnAwake"), 1);

    // The next run has no settings record yet, but its first interstitial may skip the interval.
    Restart();
    sdk = Ads::ScriptedAds{};
    sdk.interstitialReady = true;
    Begin();
    EXPECT_FLOAT_EQ(IronController::TimeShowAdDefault(), 30);
    int closed = 0;
    EXPECT_TRUE(Bridge().ShowIntersitialAd([&] { ++closed; }));
    EXPECT_EQ(closed, 0);
}

TEST_F(AdsFixture, InterstitialGateOpensAfterTheIntervalOrForTheFirstAdWhenAllowed) {
    struct Case {
        float interval;
        int openOnAwake;
        double after;  // seconds after the settings were applied
        bool shown;
    } cases[] = {
        {45, 0, 30, false}, {45, 0, 45.1, true}, {45, 1, 0, true}, {10, 0, 9.5, false}, {10, 0, 10.5, true},
    };
    for (auto& c : cases) {
        Restart();
        sdk = Ads::ScriptedAds{};
        Begin();
        Iron().SetAdsData(c.interval, c.openOnAwake);
        Wait(c.after);
        Counts n;
        bool shown = Bridge().ShowIntersitialAd([&] { ++n.closed; });
        std::string what = "interval " + std::to_string(c.interval) + " awake " +
                           std::to_string(c.openOnAwake) + " after " + std::to_string(c.after);
        EXPECT_EQ(shown, c.shown) << what;
        // Not shown: the caller's continuation has already run.
        EXPECT_EQ(n.closed, c.shown ? 0 : 1) << what;
        EXPECT_EQ(sdk.Count("ShowInterstitial"), c.shown ? 1 : 0) << what;
    }
}

// Without the remote record a player met an interstitial mid-game three minutes in; the built-in
// settings wait for the end of the run's first game, a remote record keeps its own timing.
TEST_F(AdsFixture, TheBuiltInSettingsShowNoInterstitialInTheFirstGameOfARun) {
    using KorvanePlayMobileAds::ServiceController;
    for (bool builtIn : {true, false}) {
        Restart();
        sdk = Ads::ScriptedAds{};
        Begin();
        ASSERT_TRUE(ServiceController::instance);
        if (builtIn)
            ServiceController::instance->LoadJsonLocal("jsonData");
        else
            Iron().SetAdsData(180, 0);  // the same timing from elsewhere
        Wait(200);
        int closed = 0;
        EXPECT_EQ(Bridge().ShowIntersitialAd([&] { ++closed; }), !builtIn) << builtIn;
        if (builtIn) {
            EXPECT_EQ(closed, 1) << "the game goes on at once";
            Gamecontroll::instance->GameOverFull();
            EXPECT_TRUE(Bridge().ShowIntersitialAd([&] { ++closed; })) << "the restart after it may show one";
        }
    }
}

TEST_F(AdsFixture, InterstitialThroughTheFacade) {
    Begin();
    Iron().SetAdsData(45, 1);

    Counts first, second;
    EXPECT_TRUE(Bridge().ShowIntersitialAd([&] { ++first.closed; }));
    EXPECT_EQ(first.closed, 0);
    // A second request inside the interval is refused and continues at once.
    EXPECT_FALSE(Bridge().ShowIntersitialAd([&] { ++second.closed; }));
    EXPECT_EQ(second.closed, 1);

    int loadsBefore = sdk.Count("LoadInterstitial");
    sdk.Close();
    // The close runs the most recent close action, and the next interstitial is requested.
    EXPECT_EQ(second.closed, 2);
    EXPECT_EQ(first.closed, 0);
    EXPECT_EQ(sdk.Count("LoadInterstitial"), loadsBefore + 1);
}

TEST_F(AdsFixture, InterstitialNoneReadyContinuesAtOnceAndRequestsOne) {
    sdk.interstitialLoads = false;
    Begin();
    Counts n;
    EXPECT_FALSE(Bridge().ShowIntersitialAd([&] { ++n.closed; }));
    EXPECT_EQ(n.closed, 1);
    EXPECT_EQ(sdk.Count("LoadInterstitial"), 1);
    EXPECT_EQ(sdk.Count("ShowInterstitial"), 0);
}

TEST_F(AdsFixture, InterstitialThatFailsToShowRunsNoCloseAction) {
    Begin();
    Iron().SetAdsData(45, 1);
    sdk.showSucceeds = false;
    Counts n;
    EXPECT_TRUE(Bridge().ShowIntersitialAd([&] { ++n.closed; }));
    Wait(1);
    EXPECT_EQ(n.closed, 0);
}

TEST_F(AdsFixture, RewardedVideoRunsExactlyOneActionByWhetherTheRewardCameBeforeTheClose) {
    struct Case {
        const char* name;
        bool available;
        bool showSucceeds;
        const char* events;  // R: reward granted, C: closed, in order
        bool shown;
        Counts expect;
        bool restartsInterval;  // a later interstitial inside the interval is refused
    } cases[] = {
        {"not available", false, true, "", false, {0, 1}, false},
        {"closed early", true, true, "C", true, {0, 1}, false},
        {"watched to the end", true, true, "RC", true, {1, 0}, true},
        {"reward after close", true, true, "CR", true, {0, 1}, false},
        {"show failed", true, false, "", true, {0, 0}, false},
    };
    for (auto& c : cases) {
        Restart();
        sdk = Ads::ScriptedAds{};
        sdk.rewardedAvailable = c.available;
        sdk.showSucceeds = c.showSucceeds;
        Begin();
        Iron().SetAdsData(20, 0);
        Wait(25);  // the interstitial interval has passed
        Counts n;
        bool shown = Bridge().ShowRewardedAd([&] { ++n.rewarded; }, [&] { ++n.closed; });
        EXPECT_EQ(shown, c.shown) << c.name;
        if (c.shown) {
            EXPECT_EQ(n.rewarded + n.closed, 0) << c.name << ": nothing runs before the close";
        }
        for (const char* e = c.events; *e; ++e)
            *e == 'R' ? sdk.Reward() : sdk.Close();
        EXPECT_EQ(n.rewarded, c.expect.rewarded) << c.name;
        EXPECT_EQ(n.closed, c.expect.closed) << c.name;

        int interClosed = 0;
        bool inter = Bridge().ShowIntersitialAd([&] { ++interClosed; });
        EXPECT_EQ(inter, !c.restartsInterval) << c.name;
    }
}

TEST_F(AdsFixture, FailedLoadsAreRetriedEveryFifteenSecondsUntilOneLoads) {
    struct Case {
        const char* call;
        bool Ads::ScriptedAds::*loads;
    } cases[] = {{"LoadBanner", &Ads::ScriptedAds::bannerLoads},
                 {"LoadInterstitial", &Ads::ScriptedAds::interstitialLoads}};
    for (auto& c : cases) {
        Restart();
        sdk = Ads::ScriptedAds{};
        sdk.*c.loads = false;
        Begin();
        Iron().SetAdsData(45, 0);
        EXPECT_EQ(sdk.Count(c.call), 1) << c.call;
        // Checked half a second either side of each retry.
        Wait(14.5);
        for (int attempt = 2; attempt <= 4; ++attempt) {
            EXPECT_EQ(sdk.Count(c.call), attempt - 1) << c.call << " before retry " << attempt;
            // The fourth request succeeds.
            if (attempt == 4) sdk.*c.loads = true;
            Wait(1);
            EXPECT_EQ(sdk.Count(c.call), attempt) << c.call << " after retry " << attempt;
            Wait(14);
        }
        // Nothing is asked again once one has loaded.
        Wait(40);
        EXPECT_EQ(sdk.Count(c.call), 4) << c.call;
    }
    EXPECT_TRUE(Iron().IsInterstitialAvailable());
}

TEST_F(AdsFixture, ALoadedBannerIsDisplayedAndCanBeHidden) {
    Begin();
    EXPECT_FALSE(Iron().IsBannerAvailable());
    Bridge().ShowBannerAd();
    EXPECT_TRUE(Iron().IsBannerAvailable());
    EXPECT_TRUE(Ads()["banner"]);
    Bridge().HideBannerAD();
    EXPECT_FALSE(Ads()["banner"]);
    EXPECT_TRUE(Iron().IsBannerAvailable());  // loaded stays loaded
}

// ---- the test advertiser in the window ----

TEST_F(AdsFixture, LocalAdvertisementPausesTheAppWhileItCoversIt) {
    struct Case {
        const char* name;
        bool rewarded;
        double watch;
    } cases[] = {{"interstitial", false, 2.5}, {"rewarded", true, 1.0}};
    for (auto& c : cases) {
        Restart();
        Begin(true);
        Iron().SetAdsData(45, 1);
        auto& log = NewObject("pause-log").AddComponent<PauseLog>();
        Ref<PauseLog> logRef(log);
        Counts n;
        bool shown = c.rewarded ? Bridge().ShowRewardedAd([&] { ++n.rewarded; }, [&] { ++n.closed; })
                                : Bridge().ShowIntersitialAd([&] { ++n.closed; });
        ASSERT_TRUE(shown) << c.name;
        EXPECT_EQ(Ads()["showing"], c.name);
        EXPECT_EQ(logRef->pauses, std::vector<bool>{true}) << c.name;
        Wait(c.watch);
        CloseAd();
        EXPECT_EQ(logRef->pauses, (std::vector<bool>{true, false})) << c.name;
        EXPECT_TRUE(Ads()["showing"].is_null()) << c.name;
        EXPECT_EQ(n.closed, 1) << c.name;
        EXPECT_EQ(rt().scene.Find("ad-close"), nullptr) << c.name << ": the overlay is gone";
    }
}

TEST_F(AdsFixture, LocalInterstitialCannotBeClosedBeforeTwoSeconds) {
    Begin(true);
    Iron().SetAdsData(45, 1);
    int closed = 0;
    ASSERT_TRUE(Bridge().ShowIntersitialAd([&] { ++closed; }));
    Wait(1.2);
    Object* label = rt().scene.Find("ad-close-label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<Text>()->text, "1");
    Tap("ad-close");
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(Ads()["showing"], "interstitial");
    Wait(0.9);
    CloseAd();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(Ads()["showing"].is_null());
}

TEST_F(AdsFixture, LocalRewardedVideoPaysOnlyWhenWatchedToItsEnd) {
    struct Case {
        double watch;
        Counts expect;
    } cases[] = {{1, {0, 1}}, {4.8, {0, 1}}, {5.2, {1, 0}}, {12, {1, 0}}};
    for (auto& c : cases) {
        Restart();
        Begin(true);
        ASSERT_TRUE(Iron().IsRewardVideoAvailable());
        Counts n;
        ASSERT_TRUE(Bridge().ShowRewardedAd([&] { ++n.rewarded; }, [&] { ++n.closed; }));
        Wait(c.watch);
        // Like a real one it stays up after its end until the player closes it.
        EXPECT_EQ(Ads()["showing"], "rewarded") << c.watch;
        EXPECT_EQ(n.rewarded + n.closed, 0) << c.watch;
        CloseAd();
        EXPECT_EQ(n.rewarded, c.expect.rewarded) << c.watch;
        EXPECT_EQ(n.closed, c.expect.closed) << c.watch;
        // The next video loads by itself.
        EXPECT_TRUE(Iron().IsRewardVideoAvailable()) << c.watch;
    }
}

TEST_F(AdsFixture, LocalAdsLoadAfterTheirDelay) {
    Begin(true);
    Local().loadDelay = 3;
    Iron().SetAdsData(45, 1);
    EXPECT_FALSE(Iron().IsInterstitialAvailable());
    EXPECT_FALSE(Ads()["banner"]);
    Wait(3.1);
    EXPECT_TRUE(Iron().IsInterstitialAvailable());
    EXPECT_TRUE(Ads()["banner"]);
    Object* banner = rt().scene.Find("ad-banner");
    ASSERT_NE(banner, nullptr);
    Rect r = banner->WorldRect();
    EXPECT_FLOAT_EQ(r.center.y + r.size.y * 0.5f, -960);  // in a strip of its own under the canvas
    EXPECT_FLOAT_EQ(r.size.y, 150);
}

// A banner over the bottom row hid half of DEAL: the view keeps a strip for it under the game.
TEST_F(AdsFixture, TheBannerCoversNoControlAndLeavesWhenHidden) {
    Begin(true);
    Iron().SetAdsData(45, 1);
    Wait(0.1);
    ASSERT_TRUE(Ads()["banner"]);
    const CanvasView v = rt().view();
    Rect b = rt().scene.Find("ad-banner")->WorldRect();
    const float bannerTop = v.ToPixels({0, b.center.y + b.size.y * 0.5f}).y;
    EXPECT_NEAR(v.ToPixels({0, b.center.y - b.size.y * 0.5f}).y, rt().screenH, 0.5);  // all of it on screen
    std::vector<std::string> under;
    std::function<void(Object&)> walk = [&](Object& o) {
        if (!o.activeInHierarchy()) return;
        if (o.GetComponent<Button>()) {
            Rect r = o.WorldRect();
            if (v.ToPixels({0, r.center.y - r.size.y * 0.5f}).y > bannerTop + 0.5f) under.push_back(o.name);
        }
        for (Object* c : o.Children())
            walk(*c);
    };
    for (Object* root : rt().scene.Roots())
        if (root->name != "AdsCanvas") walk(*root);
    EXPECT_TRUE(under.empty()) << "under the banner: " << ::testing::PrintToString(under);
    ASSERT_NE(rt().scene.Find("deal"), nullptr);

    Bridge().HideBannerAD();
    Wait(0.1);
    EXPECT_FLOAT_EQ(rt().view().scale, CanvasView::Compute(rt().screenW, rt().screenH, nullptr).scale);
}

TEST_F(AdsFixture, AdsOffNeverShowsAnything) {
    services_.ads = nullptr;  // as --ads off: no SDK behind the controller
    Begin();
    Iron().SetAdsData(45, 1);
    Wait(1);
    Counts inter, reward;
    EXPECT_FALSE(Bridge().ShowIntersitialAd([&] { ++inter.closed; }));
    EXPECT_FALSE(Bridge().ShowRewardedAd([&] { ++reward.rewarded; }, [&] { ++reward.closed; }));
    EXPECT_EQ(inter.closed, 1);
    EXPECT_EQ(reward.closed, 1);
    EXPECT_EQ(reward.rewarded, 0);
    EXPECT_FALSE(Ads()["banner"]);
    EXPECT_EQ(rt().scene.Find("AdsCanvas"), nullptr);
}

// ---- play ----

TEST_F(AdsFixture, DealWithAnInterstitialReadyShowsItThenDealsWhenClosed) {
    Begin(true);
    Wait(3);  // the opening deal has landed
    ClearBoard();
    Iron().SetAdsData(45, 1);
    int lentBefore = PoolBall::poolball->lent;
    auto dealt = [&] { return PoolBall::poolball->lent - lentBefore; };
    Tap("deal");
    EXPECT_EQ(Ads()["showing"], "interstitial");
    // The pause the advertisement causes does not open the settings panel.
    ASSERT_TRUE(SettingPanel::instance);
    EXPECT_FALSE(SettingPanel::instance->_active);
    Wait(1);
    Tap("deal");  // lands on the advertisement, not on the game
    Tap("settings");
    EXPECT_FALSE(SettingPanel::instance->_active);
    Wait(3);
    EXPECT_EQ(dealt(), 0);
    EXPECT_EQ(Columns(), std::vector<std::vector<int>>(5));

    CloseAd();
    EXPECT_TRUE(Ads()["showing"].is_null());
    Wait(3);
    EXPECT_EQ(dealt(), 15);  // an empty board gets three rows
    for (auto& col : Columns())
        EXPECT_FALSE(col.empty());
    EXPECT_FALSE(SettingPanel::instance->_active);
}
