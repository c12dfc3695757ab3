#include "screens/tutorialpanel.h"

#include "themes/settingpanel.h"

Ref<TutorialPanel> TutorialPanel::intance;

void TutorialPanel::Awake() {
    if (!ClaimSingleInstance(intance, *this)) return;
}

void TutorialPanel::RunTut1() {
    if (SettingPanel::intance) SettingPanel::intance->_vibrate(true);
    if (Tut1) Tut1->SetActive(true);
}
