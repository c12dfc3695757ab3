/*
 * Passes the game's calls for advertising, event logging and community pages on to the controllers
 * and services that carry them out. Full-screen and rewarded advertisements, reward readiness and
 * the levelconditional setting are asked through the replay log, so a caller that went round this
 * class would leave those answers unrecorded. Community calls look their controller up afresh
 * through the service object, and a missing controller is tolerated throughout. Actions given to
 * the community calls run first, before a page or prompt is opened, and do not depend on its
 * outcome.
 */
#include "services/bridgecontroller.h"

#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/replay.h"
#include "platform/services.h"
#include "services/communitycontroller.h"
#include "services/ironcontroller.h"
#include "services/servicecontroller.h"

namespace KorvanePlay::Bridge {

using KorvanePlayMobileAds::IronController;
using KorvanePlayMobileAds::ServiceController;

namespace {
// Reached through the service object, as every community call is.
CommunityController* Community() {
    // Either link may be null: the service object, or the community controller it returns. Both
    // cases are logged here, so callers simply skip their call on null.
    CommunityController* c =
        ServiceController::instance ? ServiceController::instance->Communnity() : nullptr;
    if (!c) LogError("no community controller: the service object is missing");
    return c;
}
}  // namespace

Ref<BridgeController> BridgeController::instance;

// The flag lives inside the function and is handed out by reference, so a caller switches it on by
// assigning to the result. It is off until then.
bool& BridgeController::debugKeys() {
    static bool on = false;
    return on;
}

void BridgeController::Awake() {
    // A copy that fails to claim the instance stops here and is not kept across scene loads.
    if (!ClaimSingleInstance(instance, *this)) return;
    RT().scene.DontDestroyOnLoad(gameObject());
}

void BridgeController::Update() {
    if (debugKeys() && RT().KeyDown(Key::KeypadEnter)) {
        LogWarning("debug key: every stored value cleared");
        // This also takes the "Rate" flag and the levelconditional value, so both read as unset
        // afterwards.
        Prefs::DeleteAll();
    }
}

void BridgeController::TrackingDataGame(const std::string& index) {
    LogInfo("=====TrackingDataGame=====");
    Services::Current().Analytics().LogEvent(index);
    Services::Current().Attribution().LogEvent(index);
}

int BridgeController::levelconditional() const {
    // A remote setting may change it under the game: the replay log keeps what the deals saw.
    return Replay::Current().Ask("levelconditional", [] { return Prefs::GetInt("levelconditional"); });
}

// Advertisements come from outside the game: the replay log keeps what each request gave.
// Without an advertising controller nothing is ever shown: the close action runs at once.
bool BridgeController::ShowIntersitialAd(Action onClosed) {
    LogInfo("=====ShowIntersitialAd=====");
    return Replay::Current().ShowAd(
        ReplayLog::AdKind::Interstitial, {}, std::move(onClosed), [](Action, Action closed) {
            // An interstitial earns nothing, so the first action is left unnamed and the caller
            // passes an empty one for it.
            if (IronController::instance) return IronController::instance->ShowIntersitial(std::move(closed));
            if (closed) closed();
            return false;
        });
}

bool BridgeController::ShowRewardedAd(Action onRewarded, Action onClosed) {
    LogInfo("=====ShowRewardedAd=====");
    return Replay::Current().ShowAd(ReplayLog::AdKind::Rewarded, std::move(onRewarded), std::move(onClosed),
                                    [](Action rewarded, Action closed) {
                                        if (IronController::instance)
                                            return IronController::instance->ShowRewarded(std::move(rewarded),
                                                                                          std::move(closed));
                                        // Without an advertising controller the reward action is
                                        // dropped and the close action alone runs, so a caller
                                        // waiting for the close still continues. The false result
                                        // tells it that nothing was shown.
                                        if (closed) closed();
                                        return false;
                                    });
}

bool BridgeController::IsRewardedAdAvailable() {
    // The answer is recorded as an integer, 1 for ready and 0 for not, and the comparison turns it
    // back into a bool. A missing controller counts as 0.
    return Replay::Current().Ask("rewarded-ready", [] {
        return IronController::instance && IronController::instance->IsRewardVideoAvailable() ? 1 : 0;
    }) != 0;
}

void BridgeController::ShowBannerAd() {
    LogInfo("=====ShowBannerAd=====");
    if (IronController::instance) IronController::instance->LoadBanner();
}

void BridgeController::HideBannerAD() {
    LogInfo("=====HideBannerAD=====");
    if (IronController::instance) IronController::instance->HideBanner();
}

void BridgeController::RateGame(Action onRateRewarded) {
    LogInfo("=====Rate Success=====");
    if (onRateRewarded) onRateRewarded();
    // With "Rate" at 0 the community controller stores 1 and shows the prompt; the next call finds
    // 1 and stops here, after its action has run.
    if (Prefs::GetInt("Rate") == 1) return;
    if (auto* c = Community()) c->RateGame();
}
void BridgeController::Moregames() {
    LogInfo("=====Moregames=====");
    if (auto* c = Community()) c->OpenMoreGames();
}
void BridgeController::ShareGame(Action onShareRewarded) {
    LogInfo("=====ShareGame=====");
    if (onShareRewarded) onShareRewarded();
    if (auto* c = Community()) c->ShareGame();
}
void BridgeController::ShowFacebook(Action onOpenFBRewarded) {
    LogInfo("=====ShowFacebook=====");
    if (onOpenFBRewarded) onOpenFBRewarded();
    if (auto* c = Community()) c->OpenFacebook();
}
void BridgeController::ShowInstagram(Action onInstaRewarded) {
    LogInfo("=====ShowInstagram=====");
    if (onInstaRewarded) onInstaRewarded();
    if (auto* c = Community()) c->OpenInstagram();
}
void BridgeController::ShowTwitter(Action onTwitterRewarded) {
    LogInfo("=====ShowTwitter=====");
    if (onTwitterRewarded) onTwitterRewarded();
}

void BridgeController::ShowLeaderBoard() {
    LogInfo("=====ShowLeaderBoard=====");
    // The signal is static, so a listener can connect without holding this controller or waiting
    // for it to exist.
    leaderBoardRequested.Emit();
}
void BridgeController::ShowWebsite() {
    LogInfo("=====ShowWebsite=====");
}
void BridgeController::CheckTutComplete(bool) {
    LogInfo("=====CheckTutComplete=====");
}
void BridgeController::PublishHighScore(int) {
    LogInfo("=====PublishHighScore=====");
}

}  // namespace KorvanePlay::Bridge
