// Pictures that come from outside or go out: PNG decoding (downloaded avatars, icons, banners) and
// encoding (the shared screenshot), and sprites made from decoded pixels. Safe to call from a
// worker thread.
#pragma once

#include <optional>
#include <string>

#include "platform/sprite.h"

namespace Picture {
// A PNG of at most `maxSide` pixels a side (a larger one is refused before anything is allocated);
// nothing, with the reason in `error`, for anything else.
std::optional<Pixels> DecodePng(const std::string& bytes, std::string* error = nullptr, int maxSide = 4096);
// A PNG of 24-bit RGB pixels (alpha dropped), as a screenshot is kept.
std::optional<std::string> EncodePng(const Pixels& pixels, std::string* error = nullptr);
// A sprite of `nativeSize` canvas units showing `pixels`, scaled smoothly to the size it is drawn at.
SpriteRef ToSprite(std::string name, Pixels pixels, Vec2 nativeSize);
// The same, `nativeSize` taken from the picture (one canvas unit per pixel).
SpriteRef ToSprite(std::string name, Pixels pixels);
// Scaled to exactly `width` x `height`, smoothly.
Pixels Scaled(const Pixels& pixels, int width, int height);
}  // namespace Picture
