// The panel shown when a new highest number is reached.
#pragma once

#include "platform/runtime.h"

class CongratulationPanel : public Component {
  public:
    static Ref<CongratulationPanel> instance;
    Text* NumberText = nullptr;
    int shownValue = 0;
    bool gift = false;
    int diamonvalue = 5;  // the gift paid by the panel
    void Awake() override;
    void LoadInfomation(int value, bool cochiahetcho5);
};
