// Pieces the services' panels share: Twemoji pictures by code and round icon buttons.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime.h"

namespace Layout {
// The Twemoji picture `code` (e.g. "2b50"), `size` canvas units square; a plain disc when missing.
SpriteRef Emoji(const std::string& code, float size);
// A round button, the picture `back` (a disc), with `icon` on it (or the bold `letter` when no icon
// is given) at kIconShare of its size.
inline constexpr float kIconShare = 0.58f;
Object& IconButton(const std::string& name, Object& parent, Vec2 pos, float size, SpriteRef back,
                   SpriteRef icon, const std::string& letter, std::function<void()> onClick);
}  // namespace Layout
