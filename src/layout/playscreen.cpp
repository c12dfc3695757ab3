#include "layout/playscreen.h"

#include "layout/widgets.h"
#include "themes/shell.h"

namespace Layout {

PlayScreen MakePlayScreen() {
    PlayScreen s;
    Object& canvas = NewObject("Canvas");
    canvas.SetSize({1080, 1920});
    canvas.AddComponent<CanvasScaler>();
    canvas.AddComponent<UIscaler>();
    // A tall or wide window shows bars beside the canvas: what slides off it (the deal button at
    // game over, the bar when the pause menu opens) must neither show nor take taps there.
    canvas.AddComponent<RectMask>();
    s.canvas = &canvas;
    s.managers = &NewObject("Managers", &canvas);
    Object** layers[] = {&s.scenery, &s.hud, &s.band, &s.balls, &s.modal, &s.top};
    const char* names[] = {"layer-scenery", "layer-hud",   "layer-band",
                           "layer-balls",   "layer-modal", "layer-top"};
    for (size_t i = 0; i < std::size(layers); ++i)
        *layers[i] = &Node(names[i], &canvas, {0, 0}, {1080, 1920});
    return s;
}

}  // namespace Layout
