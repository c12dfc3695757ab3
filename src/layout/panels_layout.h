// The lose countdown, the continue offer and the game-over panel of the play screen.
#pragma once

#include "platform/runtime.h"

namespace Layout {
struct LosePanels {
    Object* continuePanel = nullptr;
    Object* gameOverPanel = nullptr;
};
// The countdown sits above the board; the two panels cover the screen and start hidden.
Object& BuildLostClock(Object& canvas);
LosePanels BuildLosePanels(Object& canvas);
}  // namespace Layout
