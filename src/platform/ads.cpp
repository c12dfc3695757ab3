/*
 * Plays the part of an advertising SDK in two ways: one draws test advertisements in the window,
 * the other answers tests at once and records their requests. In the windowed one a load starts a
 * countdown, Update runs it down, and the arrival raises a ready flag and tells the listener. A
 * show spends that flag, covers the app and holds game time; pressing close only queues an event,
 * and its delivery lifts the hold and reports the close. Drawing follows the state fields: Present
 * compares them with what was last built and rebuilds or just refreshes the canvas.
 */
#include "platform/ads.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/runtime.h"

namespace Ads {

const char* KindName(Kind k) {
    switch (k) {
        case Kind::Interstitial:
            return "interstitial";
        case Kind::Rewarded:
            return "rewarded";
        case Kind::None:
            break;
    }
    return "";
}

bool IsAdvertisement(const Object& o) {
    // Only the name of the topmost ancestor decides, so it has to stay equal to the one Build
    // gives its canvas. The banner strip counts as well as the overlay.
    const Object* root = &o;
    while (root->Parent())
        root = root->Parent();
    return root->name == "AdsCanvas";
}

// ---- LocalAds ----

void LocalAds::SetClientSideCallbacks(bool on) {
    LogInfo(std::string("test ads: client-side callbacks ") + (on ? "on" : "off"));
}
// A fixed, obviously fake identifier: this build has no device advertising id.
std::string LocalAds::AdvertiserId() {
    return "00000000-0000-4000-8000-000000000000";
}
void LocalAds::ValidateIntegration() {
    LogInfo("test ads: integration is the built-in test advertiser");
}
void LocalAds::SetConsent(bool consent) {
    LogInfo(std::string("test ads: consent ") + (consent ? "given" : "refused"));
}
void LocalAds::SetUserId(const std::string& id) {
    LogInfo("test ads: user id " + id);
}
void LocalAds::ShouldTrackNetworkState(bool) {}

void LocalAds::Init(const std::string& appKey) {
    LogInfo("test ads: initialised with app key " + appKey);
    if (initialized_) return;
    initialized_ = true;
    // Like the real SDK, rewarded videos load on their own once initialised.
    rewarded_.left = loadDelay;
    // A negative countdown counts as inactive and Update would never finish it, so a delay of zero
    // or less arrives inside this call. A listener set only afterwards misses the event.
    if (loadDelay <= 0) RewardedArrived();
}

void LocalAds::LoadBanner(BannerSize, BannerPosition) {
    // bannerLoaded_ is never lowered again, so one load serves every later show and hide; a
    // repeated request is dropped without an event.
    if (bannerLoaded_ || banner_.active()) return;
    banner_.left = loadDelay;
    if (loadDelay <= 0) BannerArrived();
}

void LocalAds::DisplayBanner() {
    if (!bannerLoaded_) return;
    bannerShown_ = true;
    Present();
}

void LocalAds::HideBanner() {
    bannerShown_ = false;
    Present();
}

void LocalAds::LoadInterstitial() {
    // The flag is lowered by a show, so each interstitial needs its own load. That load may
    // already run while the previous one is on screen.
    if (interstitialReady_ || interstitial_.active()) return;
    interstitial_.left = loadDelay;
    if (loadDelay <= 0) InterstitialArrived();
}

void LocalAds::BannerArrived() {
    banner_.left = -1;
    bannerLoaded_ = true;
    if (listener_) listener_->OnBannerLoaded();
}

void LocalAds::InterstitialArrived() {
    // Ends the countdown and raises the flag before the listener runs, because it may call
    // ShowInterstitial straight from OnInterstitialReady.
    interstitial_.left = -1;
    interstitialReady_ = true;
    if (listener_) listener_->OnInterstitialReady();
}

void LocalAds::RewardedArrived() {
    rewarded_.left = -1;
    if (rewardedAvailable_) return;
    rewardedAvailable_ = true;
    if (listener_) listener_->OnRewardedVideoAvailabilityChanged(true);
}

void LocalAds::ShowInterstitial() {
    if (!interstitialReady_ || showing_ != Kind::None) {
        if (listener_) listener_->OnInterstitialShowFailed({509, "No ads to show"});
        return;
    }
    // Lowered before the events go out: a listener that loads the next one from
    // OnInterstitialOpened would otherwise be ignored as already having one.
    interstitialReady_ = false;
    Open(Kind::Interstitial);
    if (listener_) listener_->OnInterstitialOpened();
    if (listener_) listener_->OnInterstitialShowSucceeded();
}

void LocalAds::ShowRewardedVideo() {
    if (!rewardedAvailable_ || showing_ != Kind::None) {
        if (listener_) listener_->OnRewardedVideoShowFailed({509, "No ads to show"});
        return;
    }
    rewardedAvailable_ = false;
    if (listener_) listener_->OnRewardedVideoAvailabilityChanged(false);
    Open(Kind::Rewarded);
    if (listener_) listener_->OnRewardedVideoOpened();
    if (listener_) listener_->OnRewardedVideoStarted();
}

void LocalAds::Open(Kind kind) {
    showing_ = kind;
    shownFor_ = 0;
    rewardGranted_ = false;
    Present();
    // The advertisement's own screen covers the app, which goes to the background: game time stands
    // still until it closes.
    RT().SendPause(true, Runtime::Hold::Advertisement);
}

void LocalAds::PressClose() {
    if (showing_ == Kind::None || closing_) return;
    // Checked here as well as on the button, since code can call this directly. An interstitial
    // pressed at 1.9 s stays open, one pressed at 2 s closes; a rewarded video has no such limit.
    if (showing_ == Kind::Interstitial && shownFor_ < kInterstitialCloseAfter) return;
    // The app hears of it as it would from an SDK's own screen: in the next frame's input step, in
    // order with everything else from outside (and so a replay can deliver it at the same moment).
    closing_ = true;
    InputEvent e{InputEvent::Type::Call, {}};
    // The component may be gone by the time the event is delivered, so the call holds a Ref and
    // checks it first.
    Ref<LocalAds> self(this);
    e.call = [self] {
        if (self) self->Closed();
    };
    RT().Queue(e);
}

void LocalAds::Closed() {
    closing_ = false;
    if (showing_ == Kind::None) return;
    Kind closed = showing_;
    // The state is cleared and the hold lifted before the listener is told, so it can open another
    // advertisement from its closed event without being refused.
    showing_ = Kind::None;
    Present();
    RT().SendPause(false, Runtime::Hold::Advertisement);
    if (!listener_) return;
    if (closed == Kind::Interstitial) {
        listener_->OnInterstitialClosed();
    } else {
        listener_->OnRewardedVideoClosed();
        // The next video starts loading once this one is gone.
        rewarded_.left = loadDelay;
        if (loadDelay <= 0) RewardedArrived();
    }
}

void LocalAds::Update() {
    // The advertisement's clock is the wall clock: game time is held while it shows.
    float dt = Time::unscaledDeltaTime();
    // Returns true when a running countdown reaches zero: 0.5 s at 0.2 s a frame arrives on the
    // third frame. The arrival method then sets it to -1, so it fires once.
    auto tick = [dt](Pending& p) {
        if (!p.active()) return false;
        p.left -= dt;
        return p.left <= 0;
    };
    if (tick(banner_)) BannerArrived();
    if (tick(interstitial_)) InterstitialArrived();
    if (initialized_ && tick(rewarded_)) RewardedArrived();

    if (showing_ != Kind::None) {
        shownFor_ += dt;
        // A video closed early pays nothing, even if it would have ended before the app heard of the close.
        if (showing_ == Kind::Rewarded && !rewardGranted_ && !closing_ && shownFor_ >= kRewardedLength) {
            // Raised before the events so that they go out once per video. The video stays open
            // after paying, until it is closed.
            rewardGranted_ = true;
            if (listener_) listener_->OnRewardedVideoEnded();
            if (listener_) listener_->OnRewardedVideoRewarded(Placement{});
        }
    }
    Present();
}

void LocalAds::OnDestroy() {
    if (HasRuntime()) {
        // Without this the hold would outlive the advertisement. The listener gets no closed event
        // here.
        if (showing_ != Kind::None) RT().HoldGameTime(Runtime::Hold::Advertisement, false);
        RT().reservedBelow = 0;
    }
    if (Object* c = canvas_.get()) Destroy(*c);
}

void LocalAds::Present() {
    RT().reservedBelow = bannerShown_ ? kBannerHeight : 0;
    bool wanted = bannerShown_ || showing_ != Kind::None;
    Object* c = canvas_.get();
    if (!wanted) {
        if (c) Destroy(*c);
        canvas_.reset();
        return;
    }
    bool onTop = false;
    if (c) {
        auto roots = RT().scene.Roots();
        // The last root is the topmost, so a root the game has created since makes onTop false and
        // forces a rebuild.
        onTop = !roots.empty() && roots.back() == c;
    }
    if (!c || !onTop || builtKind_ != showing_ || builtBanner_ != bannerShown_) {
        if (c) Destroy(*c);
        Build();
    }
    Refresh();
}

namespace {
Object& Part(const std::string& name, Object* parent, Vec2 pos, Vec2 size) {
    Object& o = NewObject(name, parent);
    o.SetLocalPosition({pos.x, pos.y, 0});
    o.SetSize(size);
    return o;
}

Text& Words(Object& o, const std::string& text, float size, Color color = Color::White()) {
    auto& t = o.AddComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    return t;
}

constexpr Color kBackdrop = Color::Hex(0x101018, 0.96f);
constexpr Color kStrip = Color::Hex(0x30343c);
constexpr Color kAccent = Color::Hex(0xffc94a);
constexpr Color kMuted = Color::Hex(0x9aa0aa);
}  // namespace

void LocalAds::Build() {
    Object& canvas = NewObject("AdsCanvas");
    canvas.SetSize({1080, 1920});
    canvas.AddComponent<CanvasScaler>();
    RT().scene.DontDestroyOnLoad(canvas);
    canvas_ = &canvas;
    builtKind_ = showing_;
    builtBanner_ = bannerShown_;

    if (bannerShown_) {
        // Under the game's canvas, in the strip the view keeps for it: it covers no control.
        Object& strip = Part("ad-banner", &canvas, {0, -960 - kBannerHeight * 0.5f}, {1080, kBannerHeight});
        strip.AddComponent<Image>().color = kStrip;
        Ref<LocalAds> self(this);
        strip.AddComponent<Button>().AddListener([self] {
            if (self && self->listener_) self->listener_->OnBannerClicked();
        });
        Words(Part("ad-banner-label", &strip, {0, 0}, {1000, 110}), "TEST BANNER", 64, kMuted);
    }
    if (showing_ == Kind::None) return;

    // Covers the whole canvas and takes every press, as the advertisement's own screen would.
    Object& overlay = Part("ad-overlay", &canvas, {0, 0}, {1080, 1920});
    overlay.AddComponent<Image>().color = kBackdrop;
    Words(Part("ad-title", &overlay, {0, 300}, {1040, 160}), "TEST ADVERTISEMENT", 96, kAccent);
    Words(Part("ad-kind", &overlay, {0, 150}, {1000, 100}),
          showing_ == Kind::Rewarded ? "rewarded video" : "interstitial", 64);
    // Left empty for Refresh, which finds the parts by name: the names here and there have to
    // match, or the part is skipped and never updated.
    Words(Part("ad-countdown", &overlay, {0, -100}, {1000, 100}), "", 56, kMuted);
    if (showing_ == Kind::Rewarded) {
        Object& back = Part("ad-progress-back", &overlay, {0, -250}, {800, 40});
        back.AddComponent<Image>().color = kStrip;
        auto& fill = Part("ad-progress", &overlay, {0, -250}, {800, 40}).AddComponent<Image>();
        fill.color = kAccent;
        fill.fillMethod = FillMethod::Horizontal;
        fill.fillAmount = 0;
    }
    Object& close = Part("ad-close", &overlay, {440, 860}, {160, 160});
    close.AddComponent<Image>().color = kStrip;
    Ref<LocalAds> self(this);
    close.AddComponent<Button>().AddListener([self] {
        if (self) self->PressClose();
    });
    // A rewarded video may be closed at any time; it just pays nothing before its end.
    Words(Part("ad-close-label", &close, {0, 0}, {160, 160}), showing_ == Kind::Rewarded ? "X" : "", 64);
}

void LocalAds::Refresh() {
    Object* c = canvas_.get();
    if (!c || showing_ == Kind::None) return;
    auto text = [c](const char* name) -> Text* {
        Object* o = c->FindChild(name);
        return o ? o->GetComponent<Text>() : nullptr;
    };
    Text* countdown = text("ad-countdown");
    Text* closeLabel = text("ad-close-label");
    Object* closeObj = c->FindChild("ad-close");
    Button* close = closeObj ? closeObj->GetComponent<Button>() : nullptr;
    if (showing_ == Kind::Interstitial) {
        float left = kInterstitialCloseAfter - shownFor_;
        bool canClose = left <= 0;
        // Rounded up so that the count never reads 0 while time remains: 0.5 s in, 1.5 s are left
        // and it reads 2.
        std::string secs = std::to_string(static_cast<int>(std::ceil(std::max(0.0f, left))));
        if (countdown) countdown->text = canClose ? "you may close it now" : "close in " + secs;
        if (closeLabel) closeLabel->text = canClose ? "X" : secs;
        if (close) close->interactable = canClose;
    } else {
        float left = kRewardedLength - shownFor_;
        std::string secs = std::to_string(static_cast<int>(std::ceil(std::max(0.0f, left))));
        // Follows the grant, not the clock: when close is pressed just before the end, the clock
        // may pass 5 s with no reward paid.
        if (countdown) countdown->text = rewardGranted_ ? "reward earned" : "reward in " + secs;
        if (Object* p = c->FindChild("ad-progress"))
            p->GetComponent<Image>()->fillAmount = std::clamp(shownFor_ / kRewardedLength, 0.0f, 1.0f);
    }
}

// ---- ScriptedAds ----

int ScriptedAds::Count(const std::string& call) const {
    // Matches whole names; pauses are recorded as "Pause" and "Resume", not under the method's
    // name.
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

std::string ScriptedAds::AdvertiserId() {
    calls.push_back("AdvertiserId");
    return "scripted-advertiser";
}

void ScriptedAds::Init(const std::string& key) {
    calls.push_back("Init");
    appKey = key;
}

void ScriptedAds::SetListener(Listener* l) {
    calls.push_back("SetListener");
    listener = l;
}

void ScriptedAds::LoadBanner(BannerSize, BannerPosition) {
    calls.push_back("LoadBanner");
    if (!listener) return;
    if (bannerLoads)
        listener->OnBannerLoaded();
    else
        listener->OnBannerLoadFailed(loadError);
}

void ScriptedAds::DisplayBanner() {
    calls.push_back("DisplayBanner");
    // Shown without asking whether a load succeeded, unlike LocalAds.
    bannerShown_ = true;
}

void ScriptedAds::HideBanner() {
    calls.push_back("HideBanner");
    bannerShown_ = false;
}

void ScriptedAds::LoadInterstitial() {
    calls.push_back("LoadInterstitial");
    if (interstitialLoads) {
        interstitialReady = true;
        if (listener) listener->OnInterstitialReady();
    } else if (listener) {
        listener->OnInterstitialLoadFailed(loadError);
    }
}

void ScriptedAds::ShowInterstitial() {
    calls.push_back("ShowInterstitial");
    // showSucceeds alone decides; interstitialReady is not looked at, and a refused show leaves it
    // as it was.
    if (!showSucceeds) {
        if (listener) listener->OnInterstitialShowFailed(loadError);
        return;
    }
    interstitialReady = false;
    showing_ = Kind::Interstitial;
    if (listener) listener->OnInterstitialOpened();
}

void ScriptedAds::ShowRewardedVideo() {
    calls.push_back("ShowRewardedVideo");
    if (!showSucceeds) {
        if (listener) listener->OnRewardedVideoShowFailed(loadError);
        return;
    }
    showing_ = Kind::Rewarded;
    if (listener) listener->OnRewardedVideoOpened();
}

void ScriptedAds::Reward(Placement p) {
    // No check that a video is open, so a test can send a reward at any moment, even after Close.
    if (listener) listener->OnRewardedVideoRewarded(p);
}

void ScriptedAds::Close() {
    // Taken and cleared first, so a show started from the closed event is not overwritten. With
    // nothing open, no event is sent.
    Kind k = showing_;
    showing_ = Kind::None;
    if (!listener) return;
    if (k == Kind::Interstitial) listener->OnInterstitialClosed();
    if (k == Kind::Rewarded) listener->OnRewardedVideoClosed();
}

}  // namespace Ads
