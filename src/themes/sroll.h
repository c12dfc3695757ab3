// A three-item carousel: the strip `content` slides sideways (by a drag or the arrows), the item
// nearest the centre grows up to 1.4 times, a drag snaps the nearest item to the centre, and when
// armed the item that comes within a quarter spacing of the centre has its button pressed (once
// per arming; the arrows arm it at the start and at the end of their slide).
#pragma once

#include "platform/runtime.h"

class Sroll : public Component {
  public:
    Object* content = nullptr;      // the strip; its children are the items, sibling order 0, 1, 2
    Object* childCenter = nullptr;  // the centre point
    Object* child2 = nullptr;       // the item next to it
    float sizecontent = 0;          // centre to neighbour, world units
    float Localsizecontent = 0;     // the same in the strip's local units
    bool _canChange = false;
    Button* nextBTN = nullptr;
    Button* backBTN = nullptr;

    static constexpr float kGrow = 0.4f;
    static constexpr float kArrowSeconds = 0.5f;
    static constexpr float kStartX = -505;

    void Start() override;
    void Update() override;
    bool WantsDrag() const override { return content != nullptr; }
    void OnBeginDrag(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void OnEndDrag(PointerEvent& e) override;

    void ChangeStyle(bool value) { _canChange = value; }
    void Changebtnnext() { Slide(-Localsizecontent); }
    void Changebtnreturn() { Slide(Localsizecontent); }
    void LoadStyle();

    // An item's scale at distance `d` from the centre, for a spacing of `size`.
    static float ScaleAt(float d, float size);

  private:
    void Slide(float by);
    float last_ = 0;
    bool sliding_ = false;
    float target_ = 0;
};
