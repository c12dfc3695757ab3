#include "screens/panelparts.h"

#include "board/boardevents.h"
#include "board/gamecontroll.h"
#include "services/bridgecontroller.h"

using KorvanePlay::Bridge::BridgeController;

namespace PanelParts {

namespace {
constexpr float kDisabledAlpha = 0.45f;

void ClearAdFlag() {
    if (Gamecontroll::instance) Gamecontroll::instance->_CheckADS = false;
}
}  // namespace

void SetUsable(Object* button, bool usable) {
    if (!button) return;
    if (auto* b = button->GetComponent<Button>()) b->interactable = usable;
    auto* group = button->GetComponent<CanvasGroup>();
    if (!group) group = &button->AddComponent<CanvasGroup>();
    group->alpha = usable ? 1.0f : kDisabledAlpha;
}

bool Usable(const Object* button) {
    const Button* b = button ? button->GetComponent<Button>() : nullptr;
    return b && b->interactable;
}

void OfferVideo(Component& owner, std::function<void()> pay) {
    if (Gamecontroll::instance) Gamecontroll::instance->_CheckADS = true;
    Ref<Object> alive(&owner.gameObject());
    auto rewarded = [alive, pay = std::move(pay)] {
        BoardEvents::Get().rewardedVideoPaid.Emit();
        // Cleared before paying: a payment that restarts asks for its own advertisement.
        ClearAdFlag();
        if (alive) pay();
        if (BridgeController::instance) BridgeController::instance->TrackingDataGame("Reward");
    };
    if (BridgeController::instance)
        BridgeController::instance->ShowRewardedAd(std::move(rewarded), ClearAdFlag);
    else
        ClearAdFlag();
}

}  // namespace PanelParts
