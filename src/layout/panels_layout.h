// The lose countdown of the play screen (its unit is layout/units/countdown.cpp).
#pragma once

#include "platform/runtime.h"

namespace Layout {
// The countdown sits in the band above the board, hidden until a column is full.
Object& BuildLostClock(Object& parent);
}  // namespace Layout
