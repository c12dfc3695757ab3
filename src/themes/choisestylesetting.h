// The settings panel's style chooser: a horizontal scroll view of style buttons (one per style of
// the style table, each with an ItemThemeSetting), scrolled to the current style, whose button
// carries the mark.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime.h"

class ScrollView;
class ItemThemeSetting;

class ChoiseStyleSetting : public Component {
  public:
    ScrollView* scroll = nullptr;
    // The buttons in the chooser's order (layout data).
    std::vector<Object*> btnlist;

    void Start() override;
    // Scrolls to the stored style's button and marks it; a stored key of no button changes nothing.
    void CheckPos();
    // Moves the mark of the current style to `button`.
    void OnChooseImage(Object* button);
    // The button of a stored "style" key, or null.
    Object* ButtonFor(const std::string& styleKey) const;
    // Where the scroll view stands for the i-th of the buttons: 0 at the first, 1 at the last.
    float PositionOf(size_t index) const;
};
