// The single facade through which the game reaches advertising, analytics and community services.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime.h"

namespace KorvanePlay::Bridge {

class BridgeController : public Component {
public:
    static Ref<BridgeController> instance;
    using Action = std::function<void()>;

    int levelconditional() const { return Prefs::GetInt("levelconditional"); }
    void levelconditional(int v) { Prefs::SetInt("levelconditional", v); }

    void Awake() override;
    void TrackingDataGame(const std::string& eventName);
    void ShowIntersitialAd(Action onClosed);
    void ShowRewardedAd(Action onRewarded, Action onClosed);
};

}  // namespace KorvanePlay::Bridge
