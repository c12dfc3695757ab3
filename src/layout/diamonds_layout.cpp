#include "layout/diamonds_layout.h"

#include "layout/art.h"
#include "layout/plainart.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "player/diamonmanager.h"
#include "screens/jumpobject.h"
#include "screens/uieffect.h"
#include "themes/shell.h"

namespace Layout {
namespace {
constexpr Color kCyan = Color::Hex(0x48dbfb);
constexpr Vec2 kIconLocal{-80, 0};
constexpr Vec2 kIconSize{64, 64};

SpriteRef CounterBack() {
    static const SpriteRef back =
        PlainArt::RoundedRect(kDiamondCounterSize, Color::Hex(0x1b1030, 0.6f), 0.5f);
    return back;
}
TextToPrepare BalanceLook(std::string balance) {
    return TitleLook(std::move(balance), 52, Color::White());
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

void AheadDiamondCounter(FirstFrame& ahead) {
    ahead.pictures.push_back({CounterBack(), kDiamondCounterSize});
    ahead.pictures.push_back({Art::Diamond(), kIconSize});
    ahead.texts.push_back(BalanceLook(DiamonManager::Format(Prefs::GetFloat(DiamonManager::kKey))));
}

Object& BuildDiamondCounter(Object& parent, Object* effectLayer) {
    Object& counter = Node("diamonds", &parent, kDiamondCounterPos, kDiamondCounterSize);
    AddImage(counter, CounterBack(), false);
    Object& icon = Node("diamond-icon", &counter, kIconLocal, kIconSize);
    AddImage(icon, Art::Diamond(), false);
    RegisterAnimation(icon, Anim("diamonadd", UiAnimation::Property::Scale, {1.35f, 1.35f, 1}, {1, 1, 1},
                                 0.3f, 0, Ease::OutBack, false));

    // Children in this order: the balance text is the first text, the overlay the first button.
    auto& manager = counter.AddComponent<DiamonManager>();
    manager.diamonText = &AddText(Node("diamon", &counter, {30, 0}, {150, 80}), BalanceLook("0"));
    Object& press = Node("diamonds-button", &counter, {0, 0}, kDiamondCounterSize);
    AddImage(press, nullptr, true, Color::Clear());
    manager.diamonButton = &press.AddComponent<Button>();
    press.AddComponent<ButtonEffect>();

    // "+N" under the counter: rises into view and fades in; played backwards it goes again.
    // Under the counter's icon, left of the first-run hint.
    Object& addInfo = Node("diamonaddinfor", &counter, {-50, -80}, {120, 50});
    manager.diamonaddinfor = &AddText(addInfo, "+1", 40, kCyan);
    RegisterAnimation(addInfo, Anim("diamonmove", UiAnimation::Property::Fade, {0, 0, 0}, {1, 0, 0}, 0.3f, 0,
                                    Ease::OutQuad, true));
    RegisterAnimation(addInfo, Anim("diamonmove", UiAnimation::Property::LocalMove, {-50, -40, 0},
                                    {-50, -80, 0}, 0.3f, 0, Ease::OutQuad, true));

    Object& target = Node("diamond-target", &counter, kIconLocal, {10, 10});

    // The fly effect, over the board's top; scatter distances stay under one unit so the scatter
    // ends before the hops begin.
    Object& fx = Node("UIEffect", effectLayer ? effectLayer : &parent, {0, 250}, {10, 10});
    auto& effect = fx.AddComponent<UIEffect>();
    effect.unit = 192;
    effect.botLeft = &Node("botLeft", &fx, {-150, -100}, {10, 10});
    effect.topRight = &Node("topRight", &fx, {150, 100}, {10, 10});
    effect.coinParent = &Node("coinParent", &fx, {0, 0}, {10, 10});
    effect.target = &target;
    return counter;
}
}  // namespace Layout
