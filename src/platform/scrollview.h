// A scroll view: its own rectangle is the viewport and `content` (a child) moves inside it along
// the enabled axes, by a drag or by setting a normalised position, never past its ends. Put a
// RectMask on the viewport so what is scrolled away is neither drawn nor tapped.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui.h"

class ScrollView : public Component {
  public:
    Object* content = nullptr;
    bool horizontal = true;
    bool vertical = false;
    // Run when the content has moved (by a drag or a position set), with the new positions.
    std::vector<std::function<void(Vec2)>> onValueChanged;

    // 0 puts the content's left (bottom) end at the viewport's, 1 its right (top) end. A content
    // no longer than the viewport cannot scroll: it reads 0 and setting it does nothing.
    float horizontalNormalizedPosition() const { return Get(0); }
    void SetHorizontalNormalizedPosition(float v) { Set(0, v); }
    float verticalNormalizedPosition() const { return Get(1); }
    void SetVerticalNormalizedPosition(float v) { Set(1, v); }
    // Makes `c` the content, at the start of both axes (its left and top ends showing).
    void SetContent(Object* c);

    bool WantsDrag() const override { return content != nullptr; }
    void OnBeginDrag(PointerEvent& e) override { last_ = e.position; }
    void OnDrag(PointerEvent& e) override;

  private:
    // Local positions of the content at both ends of an axis (0: x, 1: y); equal when it fits.
    void Ends(int axis, float* start, float* end) const;
    float Get(int axis) const;
    void Set(int axis, float v);
    void Changed();
    Vec2 last_;
};
