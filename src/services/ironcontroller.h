// Drives the advertising SDK: the banner at the bottom, interstitials between screens and rewarded
// videos. Decides when an interstitial may show (a minimum interval, except that the first one of a
// run may skip it), which of the caller's two actions runs when a rewarded video closes, and retries
// failed loads every 15 seconds. Game code reaches it only through BridgeController.
#pragma once

#include <functional>
#include <string>

#include "platform/ads.h"
#include "platform/runtime.h"

namespace KorvanePlayMobileAds {

class IronController : public Component, public Ads::Listener {
  public:
    using Action = std::function<void()>;
    static Ref<IronController> instance;
    static constexpr const char* kDefaultAppKey = "4be07a12";

    // The SDK application key: 8 lower-case hexadecimal characters.
    std::string appKey = kDefaultAppKey;
    // Kept until the next request of the same kind replaces them.
    Action onRewardedComplete, onRewardClose, onIntersitialClose;
    float lastTimeShowAds = 0;  // game seconds: start of the current interstitial interval
    bool bannerLoaded = false;
    bool isrewardcompleted = false;
    bool initialized = false;
    float timeReload = 15;
    bool startShow = false;
    // Set while the built-in settings are in force: no interstitial until a game of this run ended,
    // so a player without the remote record plays a whole first game in peace.
    bool quietFirstGame = false;
    bool gameEndedThisRun = false;

    // Set by the layout before the object is complete.
    Ads::Sdk* sdk = nullptr;

    // Stored: minimum seconds between interstitials (45 when never set), and whether the first
    // interstitial of a run may skip it (1) or not (0).
    static float TimeShowAdDefault();
    static void TimeShowAdDefault(float seconds);
    static int OpenAdsOnAwake();
    static void OpenAdsOnAwake(int value);

    static bool IsValidAppKey(const std::string& key);

    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool pause) override;

    void InitializeAds();
    void SetAdsData(float _timeIntersitialDefault, int openAdsOnAwake);
    void LoadBanner();
    void HideBanner();
    void LoadInterstitial();
    void LoadRewardedVideo() {}  // the SDK loads rewarded videos itself
    bool IsBannerAvailable() const { return bannerLoaded; }
    bool IsInterstitialAvailable();
    bool IsRewardVideoAvailable();
    bool isCheckTimeShowInter() const;
    bool ShowIntersitial(Action onCloseEvent);
    bool ShowRewarded(Action onCompletedEvent, Action onCloseEvent);

    // SDK events.
    void OnBannerLoaded() override;
    void OnBannerLoadFailed(const Ads::Error& e) override;
    void OnBannerClicked() override;
    void OnBannerScreenPresented() override;
    void OnBannerScreenDismissed() override;
    void OnBannerLeftApplication() override;
    void OnInterstitialReady() override;
    void OnInterstitialLoadFailed(const Ads::Error& e) override;
    void OnInterstitialOpened() override;
    void OnInterstitialShowSucceeded() override;
    void OnInterstitialShowFailed(const Ads::Error& e) override;
    void OnInterstitialClicked() override;
    void OnInterstitialClosed() override;
    void OnRewardedVideoAvailabilityChanged(bool available) override;
    void OnRewardedVideoOpened() override;
    void OnRewardedVideoStarted() override;
    void OnRewardedVideoEnded() override;
    void OnRewardedVideoRewarded(const Ads::Placement& p) override;
    void OnRewardedVideoClicked(const Ads::Placement& p) override;
    void OnRewardedVideoShowFailed(const Ads::Error& e) override;
    void OnRewardedVideoClosed() override;

  private:
    static float Now();
    Ads::Sdk& Sdk();
    Routine ReloadBanner();
    Routine ReloadInterstitial();
    Routine ReloadRewardedVideo();
};

}  // namespace KorvanePlayMobileAds
