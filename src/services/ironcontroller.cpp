/*
 * Stands between the game's requests for ads and the SDK's events. Start sets the SDK up and
 * registers this object as its listener; SetAdsData then stores the timing and asks for the first
 * banner and interstitial. A show request stores the caller's actions, then either hands over to
 * the SDK, whose close event runs the fitting action later, or runs the close action at once
 * because no ad will show. The time of the last ad, kept in game seconds, is shared by the
 * interstitial and rewarded paths and decides when the next interstitial is due.
 */
#include "services/ironcontroller.h"

#include <cstdlib>

#include <algorithm>

#include "platform/log.h"

namespace KorvanePlayMobileAds {

Ref<IronController> IronController::instance;

namespace {
constexpr const char* kTimeShowAdDefault = "TimeShowAdDefault";
constexpr const char* kOpenAdsOnAwake = "OpenAdsOnAwake";
constexpr float kTimeShowAdFallback = 45;

std::string ErrorText(const Ads::Error& e) {
    return "error " + std::to_string(e.code) + ": " + e.description;
}
}  // namespace

// HasKey keeps a stored 0, meaning no gap at all, apart from a value that was never stored and
// falls back to 45.
float IronController::TimeShowAdDefault() {
    return Prefs::HasKey(kTimeShowAdDefault) ? Prefs::GetFloat(kTimeShowAdDefault) : kTimeShowAdFallback;
}
void IronController::TimeShowAdDefault(float seconds) {
    Prefs::SetFloat(kTimeShowAdDefault, seconds);
}
int IronController::OpenAdsOnAwake() {
    return Prefs::GetInt(kOpenAdsOnAwake);
}
void IronController::OpenAdsOnAwake(int value) {
    Prefs::SetInt(kOpenAdsOnAwake, value);
}

// Upper-case digits fail too: "4be07a12" passes, "4BE07A12" does not.
bool IronController::IsValidAppKey(const std::string& key) {
    return key.size() == 8 && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

float IronController::Now() {
    return static_cast<float>(Time::time());
}

// The pointer is looked at on every call, so an SDK assigned later is picked up by the next one.
// Callers need no null check of their own.
Ads::Sdk& IronController::Sdk() {
    // Without an SDK nothing is ever ready, which every caller already copes with.
    static Ads::OffAds off;
    return sdk ? *sdk : off;
}

void IronController::Awake() {
    instance = this;
}

void IronController::Start() {
    InitializeAds();
}

void IronController::OnApplicationPause(bool pause) {
    Sdk().OnApplicationPause(pause);
}

// Runs its steps once; later calls return at the first line. Consent and the user id are handed
// over before Init, so the SDK already has them when it starts.
void IronController::InitializeAds() {
    if (initialized) return;
    Ads::Sdk& s = Sdk();
    s.SetClientSideCallbacks(true);
    std::string id = s.AdvertiserId();
    LogInfo("ads: advertiser id " + id);
    s.ValidateIntegration();
    s.SetConsent(true);
    s.SetUserId(id);
    // The key is a setting: the environment can give the one a build ships with.
    if (const char* key = std::getenv("TUMBLOO_ADS_APP_KEY"); key && *key) appKey = key;
    // Checks a key from the environment as well as one set on the field. A malformed key is
    // replaced by the default, so Init gets a well-formed one either way.
    if (!IsValidAppKey(appKey)) {
        LogWarning("ads: app key '" + appKey + "' is not 8 lower-case hex digits; using " + kDefaultAppKey);
        appKey = kDefaultAppKey;
    }
    s.Init(appKey);
    s.ShouldTrackNetworkState(true);
    s.SetListener(this);
    initialized = true;
}

// Also restarts the interval: with a gap of 45 set at second 10, an interstitial is due by time
// from second 55, unless openAdsOnAwake is 1 and none has been shown yet.
void IronController::SetAdsData(float _timeIntersitialDefault, int openAdsOnAwake) {
    TimeShowAdDefault(_timeIntersitialDefault);
    OpenAdsOnAwake(openAdsOnAwake);
    lastTimeShowAds = Now();
    LoadBanner();
    LoadInterstitial();
}

void IronController::LoadBanner() {
    Sdk().LoadBanner(Ads::BannerSize::Banner, Ads::BannerPosition::Bottom);
}
void IronController::HideBanner() {
    Sdk().HideBanner();
}
void IronController::LoadInterstitial() {
    Sdk().LoadInterstitial();
}
bool IronController::IsInterstitialAvailable() {
    return Sdk().IsInterstitialReady();
}
bool IronController::IsRewardVideoAvailable() {
    return Sdk().IsRewardedVideoAvailable();
}

// The order of the tests matters: the quiet first game overrules even an interval that has run
// out. With a gap of 45 and the last ad at 100, a request at 130 is refused once an interstitial
// has been shown, but before the first one it passes if OpenAdsOnAwake is 1. At 145 the interval
// alone is enough.
bool IronController::isCheckTimeShowInter() const {
    if (quietFirstGame && !gameEndedThisRun) return false;
    if (Now() - lastTimeShowAds >= TimeShowAdDefault()) return true;
    if (!startShow) return OpenAdsOnAwake() == 1;
    return false;
}

// True means the SDK was asked to show the ad and the action waits for OnInterstitialClosed. False
// means the action, if there is one, has already run before the return, so the caller must not run
// it again.
bool IronController::ShowIntersitial(Action onCloseEvent) {
    onIntersitialClose = std::move(onCloseEvent);
    if (Sdk().IsInterstitialReady()) {
        if (isCheckTimeShowInter()) {
            // From here on the exception for the first interstitial is used up. The interval
            // counts from the moment of showing, not from the close.
            startShow = true;
            lastTimeShowAds = Now();
            Sdk().ShowInterstitial();
            return true;
        }
        if (onIntersitialClose) {
            LogInfo("ads: " + std::to_string(Now() - lastTimeShowAds) + " s since the last ad");
            // A copy: the action may start another request that replaces the stored one.
            Action close = onIntersitialClose;
            close();
        }
        return false;
    }
    if (onIntersitialClose) {
        Action close = onIntersitialClose;
        close();
    }
    // The ad asked for here serves a later request; this one has already been answered by its
    // close action.
    LoadInterstitial();
    return false;
}

// When no video is available the close action runs before the return and the completed action does
// not run. Otherwise OnRewardedVideoClosed chooses between the two.
bool IronController::ShowRewarded(Action onCompletedEvent, Action onCloseEvent) {
    onRewardedComplete = std::move(onCompletedEvent);
    onRewardClose = std::move(onCloseEvent);
    if (Sdk().IsRewardedVideoAvailable()) {
        // Cleared before showing, so a reward left from an earlier video cannot count for this
        // one.
        isrewardcompleted = false;
        Sdk().ShowRewardedVideo();
        return true;
    }
    if (onRewardClose) {
        Action close = onRewardClose;
        close();
    }
    return false;
}

// One wait, one new load. If that load fails as well, OnBannerLoadFailed starts a fresh wait, so
// retries go on for as long as failures are reported.
Routine IronController::ReloadBanner() {
    co_await WaitSeconds(timeReload);
    LoadBanner();
}
Routine IronController::ReloadInterstitial() {
    co_await WaitSeconds(timeReload);
    LoadInterstitial();
}
Routine IronController::ReloadRewardedVideo() {
    co_await WaitSeconds(timeReload);
    LoadRewardedVideo();
}

// Loading and showing are one step for callers: LoadBanner is enough, since the banner is
// displayed as soon as it arrives.
void IronController::OnBannerLoaded() {
    LogInfo("ads: banner loaded");
    bannerLoaded = true;
    Sdk().DisplayBanner();
}
void IronController::OnBannerLoadFailed(const Ads::Error& e) {
    LogInfo("ads: banner load failed, " + ErrorText(e));
    RT().routines.Start(this, ReloadBanner());
}
void IronController::OnBannerClicked() {
    LogInfo("ads: banner clicked");
}
void IronController::OnBannerScreenPresented() {
    LogInfo("ads: banner screen presented");
}
void IronController::OnBannerScreenDismissed() {
    LogInfo("ads: banner screen dismissed");
}
void IronController::OnBannerLeftApplication() {
    LogInfo("ads: banner left application");
}

void IronController::OnInterstitialReady() {
    LogInfo("ads: interstitial ready");
}
void IronController::OnInterstitialLoadFailed(const Ads::Error& e) {
    LogInfo("ads: interstitial load failed, " + ErrorText(e));
    RT().routines.Start(this, ReloadInterstitial());
}
void IronController::OnInterstitialOpened() {
    LogInfo("ads: interstitial opened");
}
void IronController::OnInterstitialShowSucceeded() {
    LogInfo("ads: interstitial show succeeded");
}
void IronController::OnInterstitialShowFailed(const Ads::Error& e) {
    LogInfo("ads: interstitial show failed, " + ErrorText(e));
}
void IronController::OnInterstitialClicked() {
    LogInfo("ads: interstitial clicked");
}
// The next interstitial is requested before the close action runs, so the load is already under
// way if that action leads to another show request.
void IronController::OnInterstitialClosed() {
    LogInfo("ads: interstitial closed");
    LoadInterstitial();
    if (onIntersitialClose) {
        Action close = onIntersitialClose;
        close();
    }
}

void IronController::OnRewardedVideoAvailabilityChanged(bool available) {
    LogInfo(std::string("ads: rewarded video availability changed, value = ") +
            (available ? "true" : "false"));
}
void IronController::OnRewardedVideoOpened() {
    LogInfo("ads: rewarded video opened");
}
void IronController::OnRewardedVideoStarted() {
    LogInfo("ads: rewarded video started");
}
void IronController::OnRewardedVideoEnded() {
    LogInfo("ads: rewarded video ended");
}
// Only notes that the reward was earned. The caller's action waits until the video has closed.
void IronController::OnRewardedVideoRewarded(const Ads::Placement& p) {
    LogInfo("ads: rewarded video rewarded, amount = " + std::to_string(p.rewardAmount) +
            " name = " + p.rewardName);
    isrewardcompleted = true;
}
void IronController::OnRewardedVideoClicked(const Ads::Placement& p) {
    LogInfo("ads: rewarded video clicked, name = " + p.rewardName);
}
void IronController::OnRewardedVideoShowFailed(const Ads::Error& e) {
    LogInfo("ads: rewarded video show failed, " + ErrorText(e));
    RT().routines.Start(this, ReloadRewardedVideo());
}
// Runs one of the two stored actions at most: the completed one if the reward was noted while the
// video ran, otherwise the close one.
void IronController::OnRewardedVideoClosed() {
    LogInfo("ads: rewarded video closed");
    if (isrewardcompleted) {
        if (onRewardedComplete) {
            // A completed video counts as an ad for the interstitial interval: closed at 200 with
            // a gap of 45, it puts the next interstitial off until 245. A video closed without a
            // reward leaves the interval alone.
            lastTimeShowAds = Now();
            Action done = onRewardedComplete;
            done();
        }
    } else if (onRewardClose) {
        Action close = onRewardClose;
        close();
    }
    isrewardcompleted = false;
}

}  // namespace KorvanePlayMobileAds
