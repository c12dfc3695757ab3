// The skill 3 offer: once its free use is spent, a press opens this popup, whose video grants one
// more use. While it is open a running lose countdown stands still.
#pragma once

#include "platform/runtime.h"

class GetItemPopup : public Component {
  public:
    static Ref<GetItemPopup> instance;

    void Awake() override;
    void Open();
    void Close();
    bool Shown() const { return gameObject().activeInHierarchy(); }
};
