#include "screens/continuepanel.h"

#include "board/boardevents.h"
#include "board/gamecontroll.h"
#include "screens/lostclock.h"
#include "themes/audiocontroll.h"

Ref<ContinuePanel> ContinuePanel::instance;
Ref<GameoverPanel> GameoverPanel::instance;

void ContinuePanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    BoardEvents& ev = BoardEvents::Get();
    ev.continueOffered.Connect(*this, [this] {
        gameObject().SetActive(true);
        RestartAnimation("continuetable");
        RunClock();
    });
    ev.continued.Connect(*this, [this] { gameObject().SetActive(false); });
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
    BoardEvents& ev = BoardEvents::Get();
    ev.gameOver.Connect(*this, [this] {
        gameObject().SetActive(true);
        LoadInfomation();
    });
    for (Signal<>* cleared : {&ev.continued, &ev.restarting, &ev.gameReset})
        cleared->Connect(*this, [this] { _lost = false; });
    ev.gameLost.Add(*this, [this] { return _lost; });
}

void GameoverPanel::LoadInfomation() {
    _lost = true;
    if (ScoreText)
        ScoreText->text = std::to_string(Gamecontroll::instance ? Gamecontroll::instance->Score : 0);
    RestartAnimation("gameover");
}
