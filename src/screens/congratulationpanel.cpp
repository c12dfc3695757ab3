#include "screens/congratulationpanel.h"

Ref<CongratulationPanel> CongratulationPanel::intance;

void CongratulationPanel::Awake() {
    if (!ClaimSingleInstance(intance, *this)) return;
}

void CongratulationPanel::LoadInfomation(int value, bool cochiahetcho5) {
    shownValue = value;
    gift = value % 5 == 0 || cochiahetcho5;
    if (NumberText) NumberText->text = std::to_string(value);
    RestartAnimation("congrat");
}
