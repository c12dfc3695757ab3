#include "screens/congratulationpanel.h"

#include "board/boardevents.h"

Ref<CongratulationPanel> CongratulationPanel::instance;

void CongratulationPanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    BoardEvents& ev = BoardEvents::Get();
    ev.newHighest.Connect(*this, [this](int value, bool gift) {
        gameObject().SetActive(true);
        LoadInfomation(value, gift);
    });
    ev.congratulationClosed.Connect(*this, [this] { gameObject().SetActive(false); });
    ev.continued.Connect(*this, [this] { gameObject().SetActive(false); });
    ev.restarting.Connect(*this, [this] { diamonvalue = 5; });
    ev.congratulationShown.Add(*this, [this] { return gameObject().activeInHierarchy(); });
}

void CongratulationPanel::LoadInfomation(int value, bool cochiahetcho5) {
    shownValue = value;
    gift = value % 5 == 0 || cochiahetcho5;
    if (NumberText) NumberText->text = std::to_string(value);
    RestartAnimation("congrat");
}
