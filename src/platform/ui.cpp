#include "platform/ui.h"

#include <functional>

#include "platform/runtime.h"

void Image::SetNativeSize() {
    if (sprite) gameObject().SetSize(sprite->nativeSize());
}

void Button::Click() {
    if (!interactable || !IsActiveAndEnabled()) return;
    // Copy: a listener may rebind the button.
    auto listeners = onClick;
    for (auto& fn : listeners)
        if (fn) fn();
}

void Button::OnPointerClick(PointerEvent&) {
    Click();
}

void Slider::SetValue(float v) {
    value_ = std::clamp(v, minValue, maxValue);
    if (fill) fill->fillAmount = maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0;
}

CanvasView CanvasView::Compute(int screenW, int screenH, const CanvasScaler* scaler) {
    CanvasView v;
    v.screenW = std::max(1, screenW);
    v.screenH = std::max(1, screenH);
    if (scaler) v.reference = scaler->referenceResolution;
    float sw = v.screenW / v.reference.x;
    float sh = v.screenH / v.reference.y;
    float match = scaler ? scaler->matchWidthOrHeight : (sw < sh ? 0.0f : 1.0f);
    // Matching one side keeps the whole reference area on screen when that side is the tighter one.
    v.scale = match < 0.5f ? sw : sh;
    v.scale = std::min(v.scale, std::min(sw, sh));
    v.offsetX = (v.screenW - v.reference.x * v.scale) * 0.5f;
    v.offsetY = (v.screenH - v.reference.y * v.scale) * 0.5f;
    return v;
}

namespace {
bool IsRaycastTarget(const Object& o) {
    if (auto* img = o.GetComponent<Image>(); img && img->raycastTarget && img->enabled) return true;
    if (auto* t = o.GetComponent<Text>(); t && t->raycastTarget && t->enabled) return true;
    return false;
}

// Draw order: a parent, then its children in sibling order; the last hit drawn is on top.
void Walk(const Object& o, Vec2 p, Object*& hit) {
    if (!o.activeInHierarchy() || o.destroyPending()) return;
    if (auto* g = o.GetComponent<CanvasGroup>(); g && g->alpha <= 0) return;
    if (IsRaycastTarget(o) && o.WorldRect().Contains(p)) hit = const_cast<Object*>(&o);
    for (Object* ch : o.Children())
        Walk(*ch, p, hit);
}

// The nearest object (the hit one or a parent) with pointer handlers; all of its handlers get the event.
Object* Handler(Object* o) {
    for (; o; o = o->Parent())
        for (auto& c : o->Components())
            if (c->WantsPointer() && c->IsActiveAndEnabled()) return o;
    return nullptr;
}

template <class Fn>
void Send(Object* o, Fn fn) {
    std::vector<Component*> handlers;
    for (auto& c : o->Components())
        if (c->WantsPointer() && c->IsActiveAndEnabled()) handlers.push_back(c.get());
    for (Component* c : handlers)
        fn(*c);
}
}  // namespace

Object* UiInput::HitTest(const Scene& scene, Vec2 canvasPos) {
    Object* hit = nullptr;
    for (Object* r : scene.Roots())
        Walk(*r, canvasPos, hit);
    return hit;
}

void UiInput::PointerDown(Scene& scene, Vec2 canvasPos) {
    last_ = canvasPos;
    Object* hit = HitTest(scene, canvasPos);
    Object* h = Handler(hit);
    pressed_ = h ? Ref<Object>(h) : Ref<Object>();
    if (h) {
        PointerEvent e{canvasPos, hit};
        Send(h, [&](Component& c) { c.OnPointerDown(e); });
    }
}

void UiInput::PointerMove(Scene& scene, Vec2 canvasPos) {
    last_ = canvasPos;
    (void)scene;
    if (Object* o = pressed_.get()) {
        PointerEvent e{canvasPos, o};
        Send(o, [&](Component& c) { c.OnDrag(e); });
    }
}

void UiInput::PointerUp(Scene& scene, Vec2 canvasPos) {
    last_ = canvasPos;
    Object* pressed = pressed_.get();
    pressed_.reset();
    if (!pressed) return;
    PointerEvent e{canvasPos, pressed};
    ObjectId id = pressed->Id();
    Send(pressed, [&](Component& c) { c.OnPointerUp(e); });
    // A click needs the release over the same control that took the press.
    if (!detail::IsAlive(id)) return;
    if (Handler(HitTest(scene, canvasPos)) == pressed)
        Send(pressed, [&](Component& c) { c.OnPointerClick(e); });
}
