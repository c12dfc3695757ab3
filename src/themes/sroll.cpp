/*
 * Moves a strip of items under a fixed centre point and lets the position alone decide size and
 * selection. Start measures the spacing that Update and the arrow steps depend on. Drags and
 * slides only move the strip; Update then scales the items by distance and, while _canChange is
 * set, presses the one close enough to the centre. A drag and a slide each stop the strip's
 * running tweens before taking over.
 */
#include "themes/sroll.h"

#include <algorithm>
#include <cmath>

void Sroll::Start() {
    if (!childCenter || !child2) return;
    sizecontent = std::abs(childCenter->position().x - child2->position().x);
    // The strip moves in its parent's units (the centre point and the items need not share one).
    float scale = content && content->Parent() ? std::abs(content->Parent()->lossyScale().x) : 1;
    // A spacing of 300 world units under a parent scale of 2 is a local step of 150.
    Localsizecontent = scale > 0 ? sizecontent / scale : sizecontent;
}

float Sroll::ScaleAt(float d, float size) {
    if (size <= 0 || d >= size) return 1;
    // For a spacing of 100, distance 0 gives 1.4, 50 gives 1.2, and 100 or more gives 1.
    return 1 + kGrow * (size - d) / size;
}

void Sroll::Update() {
    if (!content || !childCenter || sizecontent <= 0) return;
    const float centre = childCenter->position().x;
    // A copy: a pressed button may rebuild the strip.
    std::vector<Object*> children = content->Children();
    for (Object* child : children) {
        float d = std::abs(child->position().x - centre);
        // For a spacing of 100 this reads (100 - d) - d >= 50, so d may be at most 25.
        if (d < sizecontent && std::abs(d - sizecontent) - d >= 0.5f * sizecontent && _canChange) {
            // Disarmed before the press, so that one arming does not press a second item later in
            // this pass.
            _canChange = false;
            if (auto* b = child->GetComponent<Button>()) b->Click();
            int index = child->SiblingIndex();
            if (nextBTN) nextBTN->interactable = index != 2;
            if (backBTN) backBTN->interactable = index != 0;
        }
        float s = ScaleAt(d, sizecontent);
        child->SetLocalScale({s, s, s});
    }
}

void Sroll::OnBeginDrag(PointerEvent& e) {
    last_ = e.position.x;
    // The finger now sets the position, so the next arrow press must start from there and not from
    // the old target.
    sliding_ = false;
    if (content) Tweens::KillAll(*content);
}

void Sroll::OnDrag(PointerEvent& e) {
    if (!content) return;
    float scale = content->Parent() ? content->Parent()->lossyScale().x : 1;
    Vec3 p = content->localPosition();
    if (scale != 0) p.x += (e.position.x - last_) / scale;
    last_ = e.position.x;
    content->SetLocalPosition(p);
}

void Sroll::OnEndDrag(PointerEvent&) {
    if (!content || !childCenter) return;
    const float centre = childCenter->position().x;
    float best = 1000, move = 0;
    for (Object* child : content->Children()) {
        float d = std::abs(child->position().x - centre);
        if (d < best) best = d, move = centre - child->position().x;
    }
    // The snap takes 0.02 seconds per unit up to 0.2: distance 5 takes 0.1 seconds, 10 or more
    // takes 0.2. Items 1000 or further away are not considered, and then the strip stays put.
    float seconds = best < 1000 ? std::clamp(0.02f * best, 0.0f, 0.2f) : 0.2f;
    Vec3 to = content->position();
    to.x += move;
    Tweens::Move(*content, to, seconds).SetEase(Ease::Linear);
}

void Sroll::Slide(float by) {
    if (!content) return;
    _canChange = true;
    // A press during a slide goes on from where that slide was going, and no press slides the
    // strip past its first or last item: the strip always stops with an item at the centre.
    Vec3 to = content->localPosition();
    // The bounds are the strip positions that centre an outer item. With items at 0, 300 and 600
    // and the centre at 0, they are -600 and 0, so a step of -300 from -600 stays at -600.
    float lo = to.x, hi = to.x;
    const float centre = childCenter ? childCenter->localPosition().x : 0;
    for (Object* child : content->Children()) {
        lo = std::min(lo, centre - child->localPosition().x);
        hi = std::max(hi, centre - child->localPosition().x);
    }
    to.x = std::clamp((sliding_ ? target_ : to.x) + by, lo, hi);
    target_ = to.x;
    sliding_ = true;
    Tweens::KillAll(*content);
    Ref<Sroll> self(this);
    Tweens::LocalMove(*content, to, kArrowSeconds).OnComplete([self] {
        if (!self) return;
        self->sliding_ = false;
        self->_canChange = true;
    });
}

void Sroll::LoadStyle() {
    if (!content) return;
    Vec3 p = content->localPosition();
    p.x = kStartX;
    content->SetLocalPosition(p);
}
