// Pictures of the settings panel and the walkthrough: the switch in its two positions, and small
// Twemoji icons (with a plain disc when the art could not be fetched). Made once, shared.
#pragma once

#include <string>

#include "platform/sprite.h"

namespace SettingsArt {
SpriteRef SwitchOn();
SpriteRef SwitchOff();
// The Twemoji picture of `code` (for example "1f50a"), square.
SpriteRef Icon(const std::string& code);
// A soft glowing outline around a tap target of `size`.
SpriteRef Highlight(Vec2 size);
}  // namespace SettingsArt
