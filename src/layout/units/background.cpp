// The play screen's background picture, in the stored style (the style controller changes it).
#include "layout/art.h"
#include "layout/styles_layout.h"
#include "layout/units.h"
#include "layout/widgets.h"

namespace Layout {
void BuildBackground(PlayScreen& s) {
    s.background = &AddImage(Node("background", s.scenery, {0, 0}, {1080, 1920}),
                             Art::Background(StylesLayout::StoredStyle()));
}
}  // namespace Layout
