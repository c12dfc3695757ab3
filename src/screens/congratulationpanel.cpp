#include "screens/congratulationpanel.h"

Ref<CongratulationPanel> CongratulationPanel::instance;

void CongratulationPanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
}

void CongratulationPanel::LoadInfomation(int value, bool cochiahetcho5) {
    shownValue = value;
    gift = value % 5 == 0 || cochiahetcho5;
    if (NumberText) NumberText->text = std::to_string(value);
    RestartAnimation("congrat");
}
