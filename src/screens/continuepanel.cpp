#include "screens/continuepanel.h"

#include "board/gamecontroll.h"
#include "screens/lostclock.h"
#include "themes/audiocontroll.h"

Ref<ContinuePanel> ContinuePanel::instance;
Ref<GameoverPanel> GameoverPanel::instance;

void ContinuePanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
}

void ContinuePanel::RunClock() {
    if (LostClock::instance) LostClock::instance->Active(0.1f, false, 0);
    if (ScoreText)
        ScoreText->text =
            "Score : " + std::to_string(Gamecontroll::instance ? Gamecontroll::instance->Score : 0);
    Image* circle = CirlerClock ? CirlerClock->GetComponent<Image>() : nullptr;
    Ref<ContinuePanel> self(this);
    if (circle) {
        TweenRef seq = Tweens::Sequence(&gameObject());
        seq.Append(Tweens::Fill(*circle, 0, static_cast<float>(TimeValue)).SetEase(Ease::Linear));
        seq.OnStart([self, circle] {
            circle->fillAmount = 1;
            if (self && self->RestartBTN) self->RestartBTN->SetActive(false);
        });
    }
    if (Clocktext) Clocktext->text = std::to_string(TimeValue);
    RT().routines.Start(this, RunClockNumber());
}

Routine ContinuePanel::RunClockNumber() {
    while (TimeValue > 1) {
        --TimeValue;
        AudioControll::PlayEffect(&AudioControll::Demnguoc);
        if (Clocktext) Clocktext->text = std::to_string(TimeValue);
        co_await WaitSeconds(1);
        if (TimeValue == 10 && RestartBTN) RestartBTN->SetActive(true);
        if (TimeValue < 2) {
            if (Clocktext) Clocktext->text = "0";
            co_await WaitSeconds(1);
            gameObject().SetActive(false);  // ends this routine too, as the panel's routines stop
            if (Gamecontroll::instance) Gamecontroll::instance->Restart();
            co_return;
        }
    }
}

void GameoverPanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
}

void GameoverPanel::LoadInfomation() {
    _lost = true;
    if (ScoreText)
        ScoreText->text = std::to_string(Gamecontroll::instance ? Gamecontroll::instance->Score : 0);
    RestartAnimation("gameover");
}
