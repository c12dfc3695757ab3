#include "services/bridgecontroller.h"

#include "platform/log.h"

namespace KorvanePlay::Bridge {

Ref<BridgeController> BridgeController::instance;

void BridgeController::Awake() {
    if (instance) {
        Destroy(gameObject());
        return;
    }
    instance = this;
    RT().scene.DontDestroyOnLoad(gameObject());
}

void BridgeController::TrackingDataGame(const std::string& eventName) { LogInfo("TrackingDataGame " + eventName); }

// No advertisement is ever ready yet: every action runs at once.
void BridgeController::ShowIntersitialAd(Action onClosed) {
    if (onClosed) onClosed();
}

void BridgeController::ShowRewardedAd(Action onRewarded, Action onClosed) {
    if (onRewarded) onRewarded();
    if (onClosed) onClosed();
}

}  // namespace KorvanePlay::Bridge
