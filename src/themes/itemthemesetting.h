// One style button of the settings chooser. It shares the unlock record of the shop's theme item
// of the same style: unlocked, its lock mark goes and its button can be pressed.
#pragma once

#include <string>

#include "platform/runtime.h"
#include "themes/itemshop.h"

class ItemThemeSetting : public Component {
  public:
    std::string ID;
    static constexpr const char* buyed = ItemShop::buyed;
    Object* Lockimage = nullptr;    // optional
    Object* ChooseImage = nullptr;  // the mark of the current style
    std::string styleKey;           // the "style" key its button applies

    bool _unlocked() const { return ItemShop::Unlocked(ID); }
    void Start() override { CheckItem(); }
    // A style bought in the shop while the chooser stands shows unlocked at once.
    void Update() override {
        if (Lockimage && Lockimage->activeSelf()) CheckItem();
    }
    void CheckItem();
};
