// The lose countdown of the play screen (its unit is layout/units/countdown.cpp).
#pragma once

#include "platform/runtime.h"

namespace Layout {
// Between the diamond counter and the pause control, clear of the lifted ball and of the combo.
inline constexpr Vec2 kCountdownPlace{60, 692};
inline constexpr Vec2 kCountdownSize{620, 100};
// The countdown sits in the band above the board, hidden until a column is full.
Object& BuildLostClock(Object& parent);
}  // namespace Layout
