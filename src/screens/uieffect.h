// The diamond fly effect.
#pragma once

#include "platform/runtime.h"

class UIEffect : public Component {
public:
    static Ref<UIEffect> intance;
    int spawned = 0;  // bursts started, for the counter's readers
    void Awake() override;
    void SpawnCoinObj();
};
