// Pictures of the skills, shared by their buttons and the skill 3 offer.
#pragma once

#include "platform/sprite.h"

namespace SkillsLayout {
// The icon of skill 1, 2 or 3 (hammer, broom, collision), `size` canvas units square.
SpriteRef Icon(int skill, float size);
// The clapper board of the video badge.
SpriteRef VideoIcon(float size);
}  // namespace SkillsLayout
