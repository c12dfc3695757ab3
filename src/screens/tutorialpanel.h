// The first-run walkthrough.
#pragma once

#include "platform/runtime.h"

class TutorialPanel : public Component {
  public:
    static Ref<TutorialPanel> instance;
    Object* Tut1 = nullptr;
    void Awake() override;
    void RunTut1();
};
