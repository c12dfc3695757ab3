// The diamond balance (a float in the settings store) and its counter in the top bar.
#pragma once

#include "platform/runtime.h"

class DiamonManager : public Component {
public:
    static Ref<DiamonManager> intance;
    Text* diamonText = nullptr;
    Text* diamonaddinfor = nullptr;

    float diamon() const { return Prefs::GetFloat("diamon"); }
    void diamon(float v) { Prefs::SetFloat("diamon", v); }

    void Awake() override;
    void Start() override;
    void DiamonAdd(float amount);
    void Refresh();
};
