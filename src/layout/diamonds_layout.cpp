#include "layout/diamonds_layout.h"

#include "layout/art.h"
#include "layout/plainart.h"
#include "player/diamonmanager.h"
#include "screens/jumpobject.h"
#include "screens/uieffect.h"
#include "themes/shell.h"

namespace Layout {
namespace {
constexpr Color kCyan = Color::Hex(0x48dbfb);
constexpr Vec2 kIconLocal{-80, 0};

Object& Node(const std::string& name, Object* parent, Vec2 pos, Vec2 size) {
    Object& o = NewObject(name, parent);
    o.SetLocalPosition(pos);
    o.SetSize(size);
    return o;
}

Text& AddText(Object& o, std::string text, float size, Color color) {
    auto& t = o.AddComponent<Text>();
    t.text = std::move(text);
    t.fontSize = size;
    t.color = color;
    t.outlineColor = Color::Hex(0x2a1650, 0.85f);
    t.outlineWidth = size * 0.06f;
    return t;
}

Image& AddImage(Object& o, SpriteRef sprite, bool raycast, Color color = Color::White()) {
    auto& img = o.AddComponent<Image>();
    img.sprite = std::move(sprite);
    img.raycastTarget = raycast;
    img.color = color;
    return img;
}

UiAnimation Anim(std::string id, UiAnimation::Property p, Vec3 from, Vec3 to, float duration,
                 bool startAtFrom, Ease ease = Ease::OutQuad) {
    UiAnimation a;
    a.id = std::move(id);
    a.property = p;
    a.from = from;
    a.to = to;
    a.duration = duration;
    a.ease = ease;
    a.startAtFrom = startAtFrom;
    return a;
}
}  // namespace

Object& MakeDiamondImage(Object* parent) {
    Object& o = NewObject(UIEffect::kPoolTag, parent);
    o.tag = UIEffect::kPoolTag;
    o.SetSize({70, 70});
    AddImage(o, Art::Diamond(), false);
    o.AddComponent<JumpObject>();
    return o;
}

Object& BuildDiamondCounter(Object& canvas) {
    Object& counter = Node("diamonds", &canvas, kDiamondCounterPos, kDiamondCounterSize);
    AddImage(counter, PlainArt::RoundedRect(kDiamondCounterSize, Color::Hex(0x1b1030, 0.6f), 0.5f), false);
    Object& icon = Node("diamond-icon", &counter, kIconLocal, {64, 64});
    AddImage(icon, Art::Diamond(), false);
    RegisterAnimation(icon, Anim("diamonadd", UiAnimation::Property::Scale, {1.35f, 1.35f, 1}, {1, 1, 1},
                                 0.3f, false, Ease::OutBack));

    // Children in this order: the balance text is the first text, the overlay the first button.
    auto& manager = counter.AddComponent<DiamonManager>();
    Text& balance = AddText(Node("diamon", &counter, {30, 0}, {150, 80}), "0", 52, Color::White());
    balance.font = "bold";
    manager.diamonText = &balance;
    Object& press = Node("diamonds-button", &counter, {0, 0}, kDiamondCounterSize);
    AddImage(press, nullptr, true, Color::Clear());
    manager.diamonButton = &press.AddComponent<Button>();
    press.AddComponent<ButtonEffect>();

    // "+N" under the counter: rises into view and fades in; played backwards it goes again.
    Object& addInfo = Node("diamonaddinfor", &counter, {30, -85}, {160, 70});
    manager.diamonaddinfor = &AddText(addInfo, "+1", 48, kCyan);
    RegisterAnimation(addInfo,
                      Anim("diamonmove", UiAnimation::Property::Fade, {0, 0, 0}, {1, 0, 0}, 0.3f, true));
    RegisterAnimation(addInfo, Anim("diamonmove", UiAnimation::Property::LocalMove, {30, -40, 0},
                                    {30, -85, 0}, 0.3f, true));

    Object& target = Node("diamond-target", &counter, kIconLocal, {10, 10});

    // The fly effect, over the board's top; scatter distances stay under one unit so the scatter
    // ends before the hops begin.
    Object& fx = Node("UIEffect", &canvas, {0, 250}, {10, 10});
    auto& effect = fx.AddComponent<UIEffect>();
    effect.unit = 192;
    effect.botLeft = &Node("botLeft", &fx, {-150, -100}, {10, 10});
    effect.topRight = &Node("topRight", &fx, {150, 100}, {10, 10});
    effect.coinParent = &Node("coinParent", &fx, {0, 0}, {10, 10});
    effect.target = &target;
    return counter;
}
}  // namespace Layout
