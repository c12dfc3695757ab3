#include "layout/widgets.h"

#include "layout/sounds.h"
#include "themes/shell.h"

namespace Layout {

Object& Node(const std::string& name, Object* parent, Vec2 pos, Vec2 size) {
    Object& o = NewObject(name, parent);
    o.SetLocalPosition(pos);
    o.SetSize(size);
    return o;
}

Image& AddImage(Object& o, SpriteRef sprite, bool raycast, Color color) {
    auto& img = o.AddComponent<Image>();
    img.sprite = std::move(sprite);
    img.raycastTarget = raycast;
    img.color = color;
    return img;
}

Text& AddText(Object& o, std::string text, float size, Color color) {
    auto& t = o.AddComponent<Text>();
    t.text = std::move(text);
    t.fontSize = size;
    t.color = color;
    t.outlineColor = kTextShadow;
    t.outlineWidth = size * 0.06f;
    return t;
}

Text& Label(const std::string& name, Object* parent, Vec2 pos, Vec2 size, std::string text, float fontSize,
            Color color) {
    return AddText(Node(name, parent, pos, size), std::move(text), fontSize, color);
}

Button& AddButton(Object& o, std::function<void()> onClick, bool pressEffect) {
    auto& b = o.AddComponent<Button>();
    b.AddListener(std::move(onClick));
    if (pressEffect) o.AddComponent<ButtonEffect>();
    return b;
}

AudioSource* Clip(Object& parent, const std::string& name, float volume) {
    Object& o = NewObject(name, &parent);
    auto& s = o.AddComponent<AudioSource>();
    s.clip = Sounds::Clip(name);
    s.volume = volume;
    return &s;
}

UiAnimation Anim(std::string id, UiAnimation::Property p, Vec3 from, Vec3 to, float duration, float delay,
                 Ease ease, bool startAtFrom) {
    UiAnimation a;
    a.id = std::move(id);
    a.property = p;
    a.from = from;
    a.to = to;
    a.duration = duration;
    a.delay = delay;
    a.ease = ease;
    a.startAtFrom = startAtFrom;
    return a;
}

}  // namespace Layout
