// Small pieces the game-flow panels share: buttons that can be seen but not pressed, and the
// rewarded video a panel offers for a reward.
#pragma once

#include <functional>

#include "platform/runtime.h"

namespace PanelParts {
// A button the player may press (true) or only see, greyed out (false).
void SetUsable(Object* button, bool usable);
bool Usable(const Object* button);

// Asks for a rewarded video for `owner`. While it shows, the board knows the app pause is the
// advertisement's. Watched to its end: the video counts toward the video themes, `pay` runs (if
// `owner` is still there) and "Reward" is sent. Closed early: nothing is paid and nothing changes.
void OfferVideo(Component& owner, std::function<void()> pay);
}  // namespace PanelParts
