#include "screens/tutorialpanel.h"

#include "board/boardevents.h"
#include "themes/settingpanel.h"

Ref<TutorialPanel> TutorialPanel::instance;

void TutorialPanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    BoardEvents::Get().openingBoardDealt.Connect(*this, [this] { RunTut1(); });
}

void TutorialPanel::RunTut1() {
    if (SettingPanel::instance) SettingPanel::instance->_vibrate(true);
    if (Tut1) Tut1->SetActive(true);
}
