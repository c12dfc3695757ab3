#include "screens/tutorialpanel.h"

#include <cmath>
#include <numbers>

#include "board/boardevents.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "leaderboard/leaderboadpanel.h"
#include "skills/itemcontroller.h"
#include "themes/settingpanel.h"

Ref<TutorialPanel> TutorialPanel::instance;

namespace {
void SetShown(Object* o, bool shown) {
    if (o) o->SetActive(shown);
}
}  // namespace

void TutorialPanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    _Tutruned = Prefs::GetInt("tutskill") == 1;
    // The skill buttons are the skill controller's; it keeps a locked skill's button hidden.
    if (Itemcontroller* items = Itemcontroller::instance.get()) {
        Item1 = items->Item1BTN;
        Item2 = items->Item2BTN;
        Item3 = items->Item3BTN;
    }
    BoardEvents& ev = BoardEvents::Get();
    ev.openingBoardDealt.Connect(*this, [this] { RunTut1(); });
    ev.unlockCheck.Connect(*this, [this](int value) { CheckTut(value); });
}

void TutorialPanel::Start() {
    LeaderboadPanel::GiveFirstRunName();
}

void TutorialPanel::Update() {
    int n = HintShown();
    if (n == 0) return;
    Object* hand = hands[static_cast<size_t>(n - 1)];
    if (!hand) return;
    // A gentle bob towards the target; held still when motion is reduced.
    float bob =
        Motion::Reduced()
            ? 0.0f
            : 14.0f * std::sin(2 * std::numbers::pi_v<float> * 1.2f * static_cast<float>(Time::time()));
    Vec2 axis = handAxis[static_cast<size_t>(n - 1)];
    hand->SetLocalPosition({axis.x * bob, axis.y * bob, 0});
}

Object* TutorialPanel::Hint(int n) const {
    switch (n) {
        case 1:
            return Tut1;
        case 2:
            return Tut2;
        case 3:
            return Tut3;
        case 4:
            return Tut4;
        case 5:
            return Tut5;
        default:
            return nullptr;
    }
}

int TutorialPanel::HintShown() const {
    for (int n = 1; n <= 5; ++n)
        if (Object* h = Hint(n); h && h->activeSelf()) return n;
    return 0;
}

int TutorialPanel::ClaimShown() const {
    if (ClaimItem1Tab && ClaimItem1Tab->activeSelf()) return 1;
    if (ClaimItem2Tab && ClaimItem2Tab->activeSelf()) return 2;
    return 0;
}

void TutorialPanel::ShowHint(int n) {
    for (int k = 1; k <= 5; ++k)
        SetShown(Hint(k), k == n);
    Object* hint = Hint(n);
    if (!hint) return;
    if (auto* group = hint->GetComponent<CanvasGroup>()) {
        group->alpha = 0;
        Tweens::Float(
            *hint, [group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 1, 0.25f);
    }
}

void TutorialPanel::RunTut1() {
    if (SettingPanel::instance) {
        SettingPanel::instance->_vibrate(true);
        SettingPanel::instance->RefreshSwitches();
    } else {
        Prefs::SetString("vibrate", "True");
    }
    ShowHint(1);
}

void TutorialPanel::Step(int step, int index, bool wantsLift) {
    Gamecontroll* g = Gamecontroll::instance.get();
    if (!g || index < 0 || index >= static_cast<int>(g->Colum.size())) return;
    g->ColumAt(index).ChoiseBall();
    if (g->Choise != wantsLift) return;
    ShowHint(step + 1);
}

void TutorialPanel::ChoiseBall1() {
    Step(1, 0, true);
}
void TutorialPanel::ChoiseBall2() {
    Step(2, 1, false);
}
void TutorialPanel::ChoiseBall3() {
    Step(3, 2, true);
}
void TutorialPanel::ChoiseBall4(int Value) {
    Step(4, Value, false);
}

void TutorialPanel::ChoiseBall5() {
    Gamecontroll* g = Gamecontroll::instance.get();
    if (!g) return;
    // The last drop is still settling, and a deal would be refused: the hint waits for a tap that works.
    if (g->moveBall || g->DrawActive) return;
    g->CheckColum();
    ShowHint(0);
}

void TutorialPanel::CheckTut(int value) {
    if (value >= 10 && !_tut1isruned()) {
        SetShown(ClaimItem1Tab, true);
        RestartAnimation("ClaimItem1Tab");
        _tut1isruned(true);
        return;
    }
    if (value >= 15 && !_tut2isruned()) {
        SetShown(ClaimItem2Tab, true);
        RestartAnimation("ClaimItem2Tab");
        _tut2isruned(true);
        return;
    }
    if (value >= 20 && !_tut3isruned()) {
        SetShown(Item3, true);
        _tut3isruned(true);
        // Skill 3 starts spent: its first press offers the video.
        if (Itemcontroller::instance) Itemcontroller::instance->CheckItem3();
        CompleteTut();
    }
}

void TutorialPanel::CompleteTut() {
    Prefs::SetInt("tutskill", 1);
    _Tutruned = true;
}

void TutorialPanel::ClaimItem1() {
    SetShown(ClaimItem1Tab, false);
    SetShown(Item1, true);
    if (Itemcontroller::instance) Itemcontroller::instance->CheckItem();
}

void TutorialPanel::ClaimItem2() {
    SetShown(ClaimItem2Tab, false);
    SetShown(Item2, true);
    if (Itemcontroller::instance) Itemcontroller::instance->CheckItem();
}
