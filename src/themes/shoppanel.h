// The shop panel.
#pragma once

#include "platform/runtime.h"

class ShopPanel : public Component {
  public:
    static Ref<ShopPanel> instance;
    bool inactive = false;
    bool ShopInPause = false;
    bool ShopInGameOver = false;
    // Rewarded videos paid out, 0 to 5 (they unlock video themes).
    int watchvideovalue() const { return Prefs::GetInt("themmechoshop"); }
    void watchvideovalue(int v) { Prefs::SetInt("themmechoshop", v); }
    void Awake() override;
};
