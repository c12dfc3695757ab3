// Layout data of the diamond counter and the diamond fly effect.
#pragma once

#include "platform/runtime.h"

namespace Layout {
struct FirstFrame;
// The counter under the top bar on the left (named "diamonds"; its button "diamonds-button"), the
// "+N" label `diamonaddinfor` with its "diamonmove" animation, the counter's "diamonadd" pulse,
// and the "UIEffect" object with its scatter markers and the target at the counter's icon.
// Returns the counter. The diamond pictures come from the object pool (MakeDiamondImage).
// The fly effect goes on `effectLayer` (the counter's parent when none), over whatever it must pass.
Object& BuildDiamondCounter(Object& parent, Object* effectLayer = nullptr);
// The counter's pictures and its balance text as it starts.
void AheadDiamondCounter(FirstFrame& ahead);
// The pooled diamond picture (tag "diamonimage") that the fly effect hops to the counter.
Object& MakeDiamondImage(Object* parent);

inline constexpr Vec2 kDiamondCounterPos{-400, 690};
inline constexpr Vec2 kDiamondCounterSize{240, 90};
}  // namespace Layout
