// The advertising SDK, as the game uses it: a banner, interstitials and rewarded videos, with
// their events delivered on the main thread to one listener.
//
// Three implementations:
//   - LocalAds: real test advertisements inside the window (a labelled full-window overlay with a
//     countdown and a close button named "ad-close", and a "TEST BANNER" strip at the bottom).
//     Like a phone, the app is paused while one covers it.
//   - OffAds: nothing ever loads, so every request finds no advertisement ready.
//   - ScriptedAds: for tests; the test decides what is ready and when events arrive.
// Which one the game uses comes from the services seam (platform/services.h).
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"

namespace Ads {

struct Error {
    int code = 0;
    std::string description;
};

struct Placement {
    std::string rewardName = "Reward";
    int rewardAmount = 1;
};

enum class Kind { None, Interstitial, Rewarded };
const char* KindName(Kind k);  // "interstitial", "rewarded" or "" for None

// Part of the test advertisements' own screen (what a press there does is the advertisement's
// business, not the game's).
bool IsAdvertisement(const Object& o);

enum class BannerSize { Banner };  // the standard 320 x 50 banner
enum class BannerPosition { Bottom };

// Every event defaults to doing nothing, so a listener overrides what it relies on.
class Listener {
  public:
    virtual ~Listener() = default;
    virtual void OnBannerLoaded() {}
    virtual void OnBannerLoadFailed(const Error&) {}
    virtual void OnBannerClicked() {}
    virtual void OnBannerScreenPresented() {}
    virtual void OnBannerScreenDismissed() {}
    virtual void OnBannerLeftApplication() {}

    virtual void OnInterstitialReady() {}
    virtual void OnInterstitialLoadFailed(const Error&) {}
    virtual void OnInterstitialOpened() {}
    virtual void OnInterstitialShowSucceeded() {}
    virtual void OnInterstitialShowFailed(const Error&) {}
    virtual void OnInterstitialClicked() {}
    virtual void OnInterstitialClosed() {}

    virtual void OnRewardedVideoAvailabilityChanged(bool) {}
    virtual void OnRewardedVideoOpened() {}
    virtual void OnRewardedVideoStarted() {}
    virtual void OnRewardedVideoEnded() {}
    virtual void OnRewardedVideoRewarded(const Placement&) {}
    virtual void OnRewardedVideoClicked(const Placement&) {}
    virtual void OnRewardedVideoShowFailed(const Error&) {}
    virtual void OnRewardedVideoClosed() {}
};

class Sdk {
  public:
    virtual ~Sdk() = default;

    // Set-up, in the order a game calls it.
    virtual void SetClientSideCallbacks(bool on) = 0;
    virtual std::string AdvertiserId() = 0;
    virtual void ValidateIntegration() = 0;
    virtual void SetConsent(bool consent) = 0;
    virtual void SetUserId(const std::string& id) = 0;
    virtual void Init(const std::string& appKey) = 0;
    virtual void ShouldTrackNetworkState(bool on) = 0;
    virtual void SetListener(Listener* listener) = 0;

    virtual void LoadBanner(BannerSize size, BannerPosition position) = 0;
    virtual void DisplayBanner() = 0;
    virtual void HideBanner() = 0;

    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() = 0;
    virtual void ShowInterstitial() = 0;

    // Rewarded videos are loaded by the SDK itself once it is initialised.
    virtual bool IsRewardedVideoAvailable() = 0;
    virtual void ShowRewardedVideo() = 0;

    virtual void OnApplicationPause(bool paused) = 0;

    // What the player sees right now (for the state dump).
    virtual Kind Showing() const = 0;
    virtual bool BannerShown() const = 0;
};

// Nothing ever loads: every advertisement request finds none ready.
class OffAds : public Sdk {
  public:
    void SetClientSideCallbacks(bool) override {}
    std::string AdvertiserId() override { return ""; }
    void ValidateIntegration() override {}
    void SetConsent(bool) override {}
    void SetUserId(const std::string&) override {}
    void Init(const std::string&) override {}
    void ShouldTrackNetworkState(bool) override {}
    void SetListener(Listener*) override {}
    void LoadBanner(BannerSize, BannerPosition) override {}
    void DisplayBanner() override {}
    void HideBanner() override {}
    void LoadInterstitial() override {}
    bool IsInterstitialReady() override { return false; }
    void ShowInterstitial() override {}
    bool IsRewardedVideoAvailable() override { return false; }
    void ShowRewardedVideo() override {}
    void OnApplicationPause(bool) override {}
    Kind Showing() const override { return Kind::None; }
    bool BannerShown() const override { return false; }
};

// Test advertisements drawn in the window. Lives on a persistent object; its pictures are on their
// own canvas ("AdsCanvas"), rebuilt as the newest root whenever something else was created after
// it, so they are always drawn, and hit-tested, on top of the game.
class LocalAds : public Component, public Sdk {
  public:
    static constexpr float kInterstitialCloseAfter = 2;  // seconds before ad-close works
    static constexpr float kRewardedLength = 5;          // seconds a rewarded video runs
    static constexpr float kBannerHeight = 150;          // canvas units at the bottom of the canvas

    float loadDelay = 0;  // seconds from a load request to the advertisement being ready

    void SetClientSideCallbacks(bool on) override;
    std::string AdvertiserId() override;
    void ValidateIntegration() override;
    void SetConsent(bool consent) override;
    void SetUserId(const std::string& id) override;
    void Init(const std::string& appKey) override;
    void ShouldTrackNetworkState(bool on) override;
    void SetListener(Listener* listener) override { listener_ = listener; }
    void LoadBanner(BannerSize size, BannerPosition position) override;
    void DisplayBanner() override;
    void HideBanner() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() override { return interstitialReady_; }
    void ShowInterstitial() override;
    bool IsRewardedVideoAvailable() override { return rewardedAvailable_; }
    void ShowRewardedVideo() override;
    void OnApplicationPause(bool) override {}
    Kind Showing() const override { return showing_; }
    bool BannerShown() const override { return bannerShown_; }

    // The player presses the close button (what "ad-close" does).
    void PressClose();
    float shownFor() const { return shownFor_; }
    bool rewardGranted() const { return rewardGranted_; }

    void Update() override;
    void OnDestroy() override;

  private:
    // A pending load; < 0 when none.
    struct Pending {
        float left = -1;
        bool active() const { return left >= 0; }
    };
    void BannerArrived();
    void InterstitialArrived();
    void RewardedArrived();
    void Open(Kind kind);
    void Closed();   // the close reaches the app
    void Present();  // makes the canvas match the state
    void Build();    // the canvas from scratch, as the newest root
    void Refresh();  // texts, fills and buttons of the current canvas

    Listener* listener_ = nullptr;
    bool initialized_ = false;
    bool interstitialReady_ = false, rewardedAvailable_ = false;
    bool bannerLoaded_ = false, bannerShown_ = false;
    Pending banner_, interstitial_, rewarded_;
    Kind showing_ = Kind::None;
    float shownFor_ = 0;
    bool rewardGranted_ = false;
    bool closing_ = false;  // the close was pressed; the app hears of it next frame

    Ref<Object> canvas_;
    Kind builtKind_ = Kind::None;
    bool builtBanner_ = false;
};

// For tests: loads answer at once as told, shows open as told, and the test sends the rest of the
// events (reward, close) in the order it wants.
class ScriptedAds : public Sdk {
  public:
    // What the next loads and shows do.
    bool bannerLoads = true;
    bool interstitialLoads = true;
    bool showSucceeds = true;
    bool interstitialReady = false;
    bool rewardedAvailable = false;
    Error loadError{509, "No ads to show"};

    // What was asked of the SDK.
    std::vector<std::string> calls;  // every call by name, in order
    int Count(const std::string& call) const;
    std::string appKey;
    Listener* listener = nullptr;

    // Events the test sends.
    void Reward(Placement p = {});
    void Close();

    void SetClientSideCallbacks(bool) override { calls.push_back("SetClientSideCallbacks"); }
    std::string AdvertiserId() override;
    void ValidateIntegration() override { calls.push_back("ValidateIntegration"); }
    void SetConsent(bool) override { calls.push_back("SetConsent"); }
    void SetUserId(const std::string&) override { calls.push_back("SetUserId"); }
    void Init(const std::string& key) override;
    void ShouldTrackNetworkState(bool) override { calls.push_back("ShouldTrackNetworkState"); }
    void SetListener(Listener* l) override;
    void LoadBanner(BannerSize, BannerPosition) override;
    void DisplayBanner() override;
    void HideBanner() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() override { return interstitialReady; }
    void ShowInterstitial() override;
    bool IsRewardedVideoAvailable() override { return rewardedAvailable; }
    void ShowRewardedVideo() override;
    void OnApplicationPause(bool paused) override { calls.push_back(paused ? "Pause" : "Resume"); }
    Kind Showing() const override { return showing_; }
    bool BannerShown() const override { return bannerShown_; }

  private:
    Kind showing_ = Kind::None;
    bool bannerShown_ = false;
};

}  // namespace Ads
