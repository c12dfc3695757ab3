/*
 * Builds the emoji sprites and round icon buttons of the service panels, stacking a button from a
 * back image, an icon or letter, and the click handler.
 */
#include "layout/services_widgets.h"

#include "layout/widgets.h"
#include "platform/vector.h"

namespace Layout {

SpriteRef Emoji(const std::string& code, float size) {
    std::string path = Vector::AssetDir() + "/vendor/twemoji/" + code + ".svg";
    return MakeSprite("emoji_" + code, {size, size}, Vector::SvgSource(path));
}

Object& IconButton(const std::string& name, Object& parent, Vec2 pos, float size, SpriteRef back,
                   SpriteRef icon, const std::string& letter, std::function<void()> onClick) {
    Object& b = Node(name, &parent, pos, {size, size});
    AddImage(b, std::move(back), true);
    // The icon is tested before it is moved away. For size 100 the icon is 58 units wide, and a
    // letter is set at 60.
    if (icon)
        AddImage(Node(name + "-icon", &b, {0, 0}, {size * kIconShare, size * kIconShare}), std::move(icon));
    else
        Title(name + "-label", b, {0, 0}, {size, size}, letter, size * 0.6f);
    AddButton(b, std::move(onClick));
    return b;
}

}  // namespace Layout
