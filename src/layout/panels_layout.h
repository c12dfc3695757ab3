// The lose countdown of the play screen (its unit is layout/units/countdown.cpp).
#pragma once

#include "platform/runtime.h"

namespace Layout {
// In the band above the lifted ball, left of the combo, under the skills' row.
inline constexpr Vec2 kCountdownPlace{-170, 560};
inline constexpr Vec2 kCountdownSize{400, 70};
// The countdown sits in the band above the board, hidden until a column is full.
Object& BuildLostClock(Object& parent);
}  // namespace Layout
