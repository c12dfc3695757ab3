/*
 * Turns pointer and key input into calls on UI components, and holds the value logic of those
 * components. A press is hit-tested in draw order and goes to the nearest object, from the hit
 * upwards, with a willing and active handler. UiInput remembers that object until the release, so
 * moves and the release go to it and not to whatever lies under the pointer by then. A press that
 * travels far enough passes to a drag handler instead and can no longer click. Listener lists are
 * copied before they run, because a callback may change the list it came from.
 */
#include "platform/ui.h"

#include <algorithm>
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

// The comparison uses the clamped value, so a request beyond the range is silent once the slider
// stands at that end: with a range of 0..1 and a value of 1, SetValue(3) runs no listener.
void Slider::SetValue(float v) {
    float before = value_;
    SetValueWithoutNotify(v);
    if (value_ == before) return;
    auto listeners = onValueChanged;
    for (auto& fn : listeners)
        if (fn) fn(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = std::clamp(v, minValue, maxValue);
    // An empty range shows an empty bar instead of dividing by zero. With a range of 10..20, a
    // value of 15 fills 0.5.
    if (fill) fill->fillAmount = maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0;
}

void Slider::Follow(const PointerEvent& e) {
    Rect r = gameObject().WorldRect();
    if (r.size.x <= 0) return;
    // With a centre of 100 and a width of 200 the left edge is 0, so a pointer at x = 50 gives
    // 0.25. A drag may overshoot the rectangle: the clamp holds the value at that end.
    float left = r.center.x - r.size.x * 0.5f;
    SetFraction(std::clamp((e.position.x - left) / r.size.x, 0.0f, 1.0f));
}

namespace {
// Keeps the first `limit` characters of UTF-8 text (continuation bytes never start one).
std::string CutToCharacters(const std::string& text, int limit) {
    if (limit <= 0) return text;
    int count = 0;
    // The count rises only on a byte that starts a character, and the cut falls in front of the
    // first one over the limit. "aéb" with a limit of 2 keeps three bytes, so é stays whole.
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++count > limit) return text.substr(0, i);
    return text;
}
}  // namespace

size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

namespace {
// Without its last character (a whole UTF-8 sequence).
std::string DropLast(const std::string& text) {
    size_t n = text.size();
    // Steps back over the continuation bytes; the lead byte then goes too. "aé" shrinks from three
    // bytes to one, and empty text stays empty.
    while (n > 0 && (static_cast<unsigned char>(text[n - 1]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n > 0 ? n - 1 : 0);
}
}  // namespace

void InputField::SetText(const std::string& text) {
    std::string next = CutToCharacters(text, characterLimit);
    // Compared after the cut, so typing into a full field neither redraws nor runs a listener.
    if (next == text_) return;
    text_ = std::move(next);
    Show();
    auto listeners = onValueChanged;
    for (auto& fn : listeners)
        if (fn) fn(text_);
}

void InputField::Type(const std::string& text) {
    SetText(text);
    EndEdit();
}

void InputField::EndEdit() {
    // Cleared before the listeners run, so they see the edit as over. There is no test for focus
    // here: Type() relies on onEndEdit running for a field that was never focused.
    focused_ = false;
    auto listeners = onEndEdit;
    for (auto& fn : listeners)
        if (fn) fn(text_);
}

void InputField::Show() {
    if (!textComponent) return;
    if (text_.empty())
        textComponent->text = placeholder;
    else if (masked)
        textComponent->text = std::string(CharacterCount(text_), '*');
    else
        textComponent->text = text_;
}

void InputField::OnPointerClick(PointerEvent&) {
    if (!interactable) return;
    focused_ = true;
    // Both marks are needed: UiInput finds the field through its own reference, then checks
    // focused_ before it passes on text or keys. That reference can outlive the edit, since
    // EndEdit clears only the flag.
    if (HasRuntime()) RT().ui.Focus(this);
}

void UiInput::TypeText(const std::string& text) {
    if (InputField* f = focused_.get(); f && f->focused_) f->SetText(f->text() + text);
}

// Returns true for every key while a field is being edited, even one it does nothing with, such as
// Space, so the caller can tell that the field had it. Escape ends the edit but keeps the text.
bool UiInput::EditKey(Key key) {
    InputField* f = focused_.get();
    if (!f || !f->focused_) return false;
    if (key == Key::Backspace) f->SetText(DropLast(f->text()));
    if (key == Key::Return || key == Key::KeypadEnter || key == Key::Escape) f->EndEdit();
    return true;
}

namespace {
// Read in both directions by KeyName and KeyFromName. Key::Other has no entry, so "other" is
// written for it but not accepted back.
constexpr std::pair<Key, const char*> kKeyNames[] = {
    {Key::KeypadEnter, "keypad-enter"},
    {Key::A, "a"},
    {Key::Escape, "escape"},
    {Key::Space, "space"},
    {Key::F1, "f1"},
    {Key::Backspace, "backspace"},
    {Key::Return, "return"},
};
}  // namespace

const char* KeyName(Key key) {
    for (auto& [k, name] : kKeyNames)
        if (k == key) return name;
    return "other";
}

bool KeyFromName(const std::string& name, Key* key) {
    for (auto& [k, n] : kKeyNames)
        if (name == n) {
            *key = k;
            return true;
        }
    return false;
}

CanvasView CanvasView::Compute(int screenW, int screenH, const CanvasScaler* scaler, float reservedBelow) {
    CanvasView v;
    v.screenW = std::max(1, screenW);
    v.screenH = std::max(1, screenH);
    if (scaler) v.reference = scaler->referenceResolution;
    const float below = std::max(0.0f, reservedBelow);
    // The strip counts as extra canvas height. With the 1080 x 1920 reference, 480 units reserved
    // and a 540 x 960 window, tall is 2400, sw 0.5 and sh 0.4; the scale becomes 0.4, offsetX 54
    // and offsetY 0.
    const float tall = v.reference.y + below;
    float sw = v.screenW / v.reference.x;
    float sh = v.screenH / tall;
    float match = scaler ? scaler->matchWidthOrHeight : (sw < sh ? 0.0f : 1.0f);
    // Matching one side keeps the whole reference area on screen when that side is the tighter one.
    v.scale = match < 0.5f ? sw : sh;
    v.scale = std::min(v.scale, std::min(sw, sh));
    v.offsetX = (v.screenW - v.reference.x * v.scale) * 0.5f;
    v.offsetY = (v.screenH - tall * v.scale) * 0.5f;
    return v;
}

namespace {
// An object with a Button but no such image or text is not hit itself; presses reach it through a
// child that is, by way of Nearest.
bool IsRaycastTarget(const Object& o) {
    if (auto* img = o.GetComponent<Image>(); img && img->raycastTarget && img->enabled) return true;
    if (auto* t = o.GetComponent<Text>(); t && t->raycastTarget && t->enabled) return true;
    return false;
}

// Draw order: a parent, then its children in sibling order; the last hit drawn is on top.
void Walk(const Object& o, Vec2 p, Object*& hit) {
    if (!o.activeInHierarchy() || o.destroyPending()) return;
    if (auto* g = o.GetComponent<CanvasGroup>(); g && g->alpha <= 0) return;
    const bool inside = o.WorldRect().Contains(p);
    if (inside && IsRaycastTarget(o)) hit = const_cast<Object*>(&o);
    // Only a mask cuts its children off. Without one, a child lying outside its parent's rectangle
    // is still tested.
    if (!inside && o.GetComponent<RectMask>()) return;
    for (Object* ch : o.Children())
        Walk(*ch, p, hit);
}

// Pointer handlers and drag handlers are found the same way, each by its own question.
using Wants = bool (Component::*)() const;

// The nearest object (the hit one or a parent) with a handler; all of its handlers get the event.
Object* Nearest(Object* o, Wants wants) {
    // A slider that is not interactable does not want the pointer, so the press passes up to a
    // parent. A Button always wants it, so a disabled one still takes the press and Click() drops
    // it.
    for (; o; o = o->Parent())
        for (auto& c : o->Components())
            if ((c.get()->*wants)() && c->IsActiveAndEnabled()) return o;
    return nullptr;
}

template <class Fn>
void SendTo(Object* o, Wants wants, Fn fn) {
    // Gathered before any handler runs, so one that adds a component does not disturb the loop
    // over Components().
    std::vector<Component*> handlers;
    for (auto& c : o->Components())
        if ((c.get()->*wants)() && c->IsActiveAndEnabled()) handlers.push_back(c.get());
    for (Component* c : handlers)
        fn(*c);
}

Object* Handler(Object* o) {
    return Nearest(o, &Component::WantsPointer);
}
template <class Fn>
void Send(Object* o, Fn fn) {
    SendTo(o, &Component::WantsPointer, fn);
}
Object* DragHandler(Object* o) {
    return Nearest(o, &Component::WantsDrag);
}
template <class Fn>
void SendDrag(Object* o, Fn fn) {
    SendTo(o, &Component::WantsDrag, fn);
}
}  // namespace

Object* UiInput::HitTest(const Scene& scene, Vec2 canvasPos) {
    Object* hit = nullptr;
    // All roots share one hit, so a later root covers an earlier one.
    for (Object* r : scene.Roots())
        Walk(*r, canvasPos, hit);
    return hit;
}

Object* UiInput::PressTarget(const Scene& scene, Vec2 canvasPos) {
    return Handler(HitTest(scene, canvasPos));
}

Object* UiInput::PressTargetOf(Object* hit) {
    return Handler(hit);
}

void UiInput::PointerDown(Scene& scene, Vec2 canvasPos) {
    last_ = canvasPos;
    pressAt_ = canvasPos;
    dragged_.reset();
    Object* hit = HitTest(scene, canvasPos);
    // Kept apart from the handler, because the search for a drag handler starts again from the
    // object hit and may end at a different parent.
    pressHit_ = hit ? Ref<Object>(hit) : Ref<Object>();
    Object* h = Handler(hit);
    // A press anywhere but on the field being edited ends its edit.
    if (InputField* f = focused_.get(); f && f->focused() && (!h || &f->gameObject() != h)) {
        // Cleared before EndEdit, so that a listener which focuses another field is not undone.
        focused_.reset();
        f->EndEdit();
    }
    pressed_ = h ? Ref<Object>(h) : Ref<Object>();
    if (h) {
        PointerEvent e{canvasPos, hit};
        Send(h, [&](Component& c) { c.OnPointerDown(e); });
    }
}

void UiInput::PointerMove(Scene& scene, Vec2 canvasPos) {
    last_ = canvasPos;
    (void)scene;
    if (Object* d = dragged_.get()) {
        PointerEvent e{canvasPos, d};
        SendDrag(d, [&](Component& c) { c.OnDrag(e); });
        return;
    }
    Vec2 moved = canvasPos - pressAt_;
    // Squares are compared to avoid a root: a move of (20, 15) gives 625 against 576 and is far,
    // (20, 10) gives 500 and is not.
    bool far = moved.x * moved.x + moved.y * moved.y >= kDragThreshold * kDragThreshold;
    Object* d = far && pressHit_ ? DragHandler(pressHit_.get()) : nullptr;
    if (d) {
        // The press becomes a drag: the control under it lets go without a click.
        if (Object* p = pressed_.get(); p && p != d) {
            PointerEvent up{canvasPos, p};
            Send(p, [&](Component& c) { c.OnPointerUp(up); });
        }
        // With both cleared, the coming release has no control left to click.
        pressed_.reset();
        pressHit_.reset();
        dragged_ = d;
        // The drag begins where the press landed, and the OnDrag that follows carries the current
        // position, so the distance spent on the threshold is not lost.
        PointerEvent begin{pressAt_, d};
        SendDrag(d, [&](Component& c) { c.OnBeginDrag(begin); });
        // OnBeginDrag can run any code, so the drag is checked again before d is used.
        if (!dragged_) return;
        PointerEvent e{canvasPos, d};
        SendDrag(d, [&](Component& c) { c.OnDrag(e); });
        return;
    }
    // Without a drag handler the pressed control gets the moves itself, from the first one and
    // without the threshold. This is how a slider follows the pointer.
    if (Object* o = pressed_.get()) {
        PointerEvent e{canvasPos, o};
        Send(o, [&](Component& c) { c.OnDrag(e); });
    }
}

void UiInput::PointerUp(Scene& scene, Vec2 canvasPos) {
    last_ = canvasPos;
    pressHit_.reset();
    if (Object* d = dragged_.get()) {
        dragged_.reset();
        PointerEvent e{canvasPos, d};
        SendDrag(d, [&](Component& c) { c.OnEndDrag(e); });
        return;
    }
    Object* pressed = pressed_.get();
    pressed_.reset();
    if (!pressed) return;
    PointerEvent e{canvasPos, pressed};
    // Taken before the handlers run, since OnPointerUp may destroy the object and pressed could
    // then not be read.
    ObjectId id = pressed->Id();
    Send(pressed, [&](Component& c) { c.OnPointerUp(e); });
    // A click needs the release over the same control that took the press.
    if (!detail::IsAlive(id)) return;
    // Handlers are compared, not the objects hit, so a press on a button's label and a release on
    // its background still click.
    if (Handler(HitTest(scene, canvasPos)) == pressed)
        Send(pressed, [&](Component& c) { c.OnPointerClick(e); });
}
