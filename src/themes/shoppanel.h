// The shop panel.
#pragma once

#include "platform/runtime.h"

class ShopPanel : public Component {
public:
    static Ref<ShopPanel> intance;
    bool inactive = false;
    bool ShopInPause = false;
    bool ShopInGameOver = false;
    void Awake() override;
};
