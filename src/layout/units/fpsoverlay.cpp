// The frame-time overlay (--fps-overlay).
#include "layout/layout.h"
#include "layout/units.h"
#include "themes/shell.h"

namespace Layout {
void BuildFpsOverlay(PlayScreen& s) {
    if (options().fpsOverlay) NewObject("FPSDisplay", s.top).AddComponent<FPSDisplay>();
}
}  // namespace Layout
