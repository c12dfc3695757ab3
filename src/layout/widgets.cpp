/*
 * Builds the interface from small pieces: Node makes an object with a place and a size, the Add
 * helpers put one component on it, and the text button, close button and modal card combine these.
 * The object and component helpers return what they made, so callers can adjust it afterwards, as
 * with the bold font. Text first becomes a TextToPrepare, which one AddText overload copies into
 * the component. The only state kept between calls is the shared sprite in HudButtonBack.
 */
#include "layout/widgets.h"

#include "layout/plainart.h"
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
    return AddText(o, TextLook(std::move(text), size, color));
}

TextToPrepare TextLook(std::string text, float size, Color color) {
    TextToPrepare t;
    t.text = std::move(text);
    t.size = size;
    t.color = color;
    t.outline = kTextShadow;
    // The outline grows with the text: size 50 gets a width of 3.
    t.outlineWidth = size * 0.06f;
    return t;
}

TextToPrepare TitleLook(std::string text, float size, Color color) {
    TextToPrepare t = TextLook(std::move(text), size, color);
    t.font = "bold";
    return t;
}

// Copies the look field by field, so a field added to TextToPrepare has no effect until it is
// copied here too.
Text& AddText(Object& o, const TextToPrepare& look) {
    auto& t = o.AddComponent<Text>();
    t.text = look.text;
    t.font = look.font;
    t.fontSize = look.size;
    t.color = look.color;
    t.outlineColor = look.outline;
    t.outlineWidth = look.outlineWidth;
    t.align = look.align;
    return t;
}

Text& Label(const std::string& name, Object* parent, Vec2 pos, Vec2 size, std::string text, float fontSize,
            Color color) {
    return AddText(Node(name, parent, pos, size), std::move(text), fontSize, color);
}

// Pass false for pressEffect when something else scales the object, as the shop's carousel does
// with its cards.
Button& AddButton(Object& o, std::function<void()> onClick, bool pressEffect) {
    auto& b = o.AddComponent<Button>();
    b.AddListener(std::move(onClick));
    if (pressEffect) o.AddComponent<ButtonEffect>();
    return b;
}

// The name serves twice, as the object's name and as the key of the sound.
AudioSource* Clip(Object& parent, const std::string& name, float volume) {
    Object& o = NewObject(name, &parent);
    auto& s = o.AddComponent<AudioSource>();
    s.clip = Sounds::Clip(name);
    s.volume = volume;
    return &s;
}

// Only fills in the description; nothing can play until the caller registers it on an object.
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

// The root is left active, so a caller that wants the modal hidden at first must hide it.
Modal ModalCard(const std::string& name, Object& parent, Vec2 cardPos, Vec2 cardSize, Color border,
                float dim) {
    Modal m;
    m.root = &Node(name, &parent, {0, 0}, {1080, 1920});
    // The dim layer fills the 1080 by 1920 screen and is a raycast target, so taps beside the card
    // land on it and not on what lies behind.
    AddImage(*m.root, SolidSprite({1080, 1920}, Color::Hex(0x120a24, dim)), true);
    m.card = &Node(name + "-card", m.root, cardPos, cardSize);
    AddImage(*m.card, PlainArt::RoundedRect(cardSize, kCardFill, 0.08f, border, 8));
    return m;
}

Object& TextButton(const std::string& name, Object& parent, Vec2 pos, Vec2 size, const std::string& label,
                   float fontSize, Color fill, std::function<void()> onClick) {
    Object& b = Node(name, &parent, pos, size);
    AddImage(b, PlainArt::RoundedRect(size, fill, 0.45f), true);
    Label(name + "-label", &b, {0, 0}, {size.x - 20, size.y - 10}, label, fontSize).font = "bold";
    AddButton(b, std::move(onClick));
    return b;
}

SpriteRef HudButtonBack() {
    // Made on the first call and shared from then on.
    static const SpriteRef back = PlainArt::RoundedRect(kHudButtonSize, Color::Hex(0x1b1030, 0.6f), 0.5f);
    return back;
}

Object& CloseButton(const std::string& name, Object& card, std::function<void()> onClick) {
    constexpr float kSize = 110;
    // Keeps the button 20 from the card's top and right edges, so the card must have its size
    // already. A card of 960 by 1640 puts the centre at {405, 745}.
    Vec2 corner{card.size().x * 0.5f - kSize * 0.5f - 20, card.size().y * 0.5f - kSize * 0.5f - 20};
    Object& b = Node(name, &card, corner, {kSize, kSize});
    AddImage(b, PlainArt::Disc(Color::Hex(0xff6b6b)), true);
    Label(name + "-label", &b, {0, 0}, {kSize, kSize}, "X", 60).font = "bold";
    AddButton(b, std::move(onClick));
    return b;
}

Text& Title(const std::string& name, Object& parent, Vec2 pos, Vec2 size, std::string text, float fontSize) {
    return AddText(Node(name, &parent, pos, size), TitleLook(std::move(text), fontSize));
}

}  // namespace Layout
