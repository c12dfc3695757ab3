// Pictures drawn in code for the plain look: numbered discs, rounded panels and bars. They need
// no files, so the game always has something to draw.
#pragma once

#include "platform/sprite.h"

namespace PlainArt {
// A shaded disc of `color` with a soft highlight, filling its square.
SpriteRef Disc(Color color);
// A rounded rectangle of `color` with corner radius `radius` (fraction of the shorter side, 0..0.5).
SpriteRef RoundedRect(Vec2 nativeSize, Color color, float radius, Color border = Color(0, 0, 0, 0),
                      float borderWidth = 0);
// `color` over the whole rectangle but a clear hole `hole` (native units about the centre, y up):
// one picture, so no seam shows where pieces of it would meet.
SpriteRef Veil(Vec2 nativeSize, Color color, Rect hole);
// A vertical gradient filling its rectangle.
SpriteRef Gradient(Vec2 nativeSize, Color top, Color bottom);
// The disc colour of ball number key (1..20).
Color BallColor(int key);
}  // namespace PlainArt
