// The settings panel (pause menu): opening and closing, with the board frame and the animations
// around it.
#pragma once

#include "platform/runtime.h"

class SettingPanel : public Component {
  public:
    static Ref<SettingPanel> instance;
    RoutineHandle OnSettingCo, OffSettingCo;
    bool _active = false;
    bool _Onsetting = false;
    bool _leaderboadActive = false;
    bool _vibrate() const { return Prefs::GetString("vibrate") == "True"; }
    void _vibrate(bool v) { Prefs::SetString("vibrate", v ? "True" : "False"); }
    Object* Exit = nullptr;

    void Awake() override;
    void OnSetting(bool value);
    void CloseSetting(bool value);

  private:
    Routine OpenRoutine(bool value);
    Routine CloseRoutine(bool value);
};
