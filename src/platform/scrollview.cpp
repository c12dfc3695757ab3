#include "platform/scrollview.h"

#include <algorithm>
#include <cmath>

namespace {
float& Axis(Vec3& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
}  // namespace

void ScrollView::Ends(int axis, float* start, float* end) const {
    Vec2 view = gameObject().size(), size = content ? content->size() : view;
    float v = axis == 0 ? view.x : view.y, c = axis == 0 ? size.x : size.y;
    // At 0 the left (bottom) ends meet, at 1 the right (top) ends: the content's centre is half the
    // overhang to one side or the other.
    float overhang = std::max(0.0f, c - v) * 0.5f;
    *start = overhang;
    *end = -overhang;
}

float ScrollView::Get(int axis) const {
    if (!content) return 0;
    float a, b;
    Ends(axis, &a, &b);
    if (a == b) return 0;
    Vec3 p = content->localPosition();
    return std::clamp((Axis(p, axis) - a) / (b - a), 0.0f, 1.0f);
}

void ScrollView::Set(int axis, float v) {
    if (!content) return;
    float a, b;
    Ends(axis, &a, &b);
    if (a == b) return;
    Vec3 p = content->localPosition();
    Axis(p, axis) = a + (b - a) * std::clamp(v, 0.0f, 1.0f);
    content->SetLocalPosition(p);
    Changed();
}

void ScrollView::SetContent(Object* c) {
    content = c;
    if (!content) return;
    Set(0, 0);
    Set(1, 1);
}

void ScrollView::OnDrag(PointerEvent& e) {
    if (!content) return;
    Vec2 d = e.position - last_;
    last_ = e.position;
    // The pointer moves in canvas units; the content in its parent's (which animations may scale).
    Vec3 s = content->Parent() ? content->Parent()->lossyScale() : Vec3{1, 1, 1};
    Vec3 p = content->localPosition();
    bool axes[2] = {horizontal, vertical};
    float moves[2] = {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0};
    for (int axis = 0; axis < 2; ++axis) {
        if (!axes[axis]) continue;
        float a, b;
        Ends(axis, &a, &b);
        Axis(p, axis) = std::clamp(Axis(p, axis) + moves[axis], std::min(a, b), std::max(a, b));
    }
    content->SetLocalPosition(p);
    Changed();
}

void ScrollView::Changed() {
    Vec2 v{Get(0), Get(1)};
    auto listeners = onValueChanged;
    for (auto& fn : listeners)
        if (fn) fn(v);
}
