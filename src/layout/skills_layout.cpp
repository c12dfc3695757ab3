#include "layout/skills_layout.h"

#include <string>

#include "platform/vector.h"

namespace SkillsLayout {
namespace {
// A Twemoji picture; a missing file draws a plain disc instead.
SpriteRef Emoji(const std::string& code, float size) {
    return MakeSprite("skill_" + code, {size, size},
                      Vector::SvgSource(Vector::AssetDir() + "/vendor/twemoji/" + code + ".svg"));
}
}  // namespace

SpriteRef Icon(int skill, float size) {
    static constexpr const char* kCodes[3] = {"1f528", "1f9f9", "1f4a5"};
    return Emoji(kCodes[(skill - 1) % 3], size);
}

SpriteRef VideoIcon(float size) {
    return Emoji("1f3ac", size);
}
}  // namespace SkillsLayout
