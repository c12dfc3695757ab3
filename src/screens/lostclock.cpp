#include "screens/lostclock.h"

#include "board/boardevents.h"
#include "player/diamonmanager.h"
#include "themes/audiocontroll.h"

Ref<LostClock> LostClock::instance;

namespace {
void StopAlarm() {
    if (AudioControll::instance && AudioControll::instance->Sos) AudioControll::instance->Sos->Stop();
}
// Both the resume and the number routine start the alarm; it sounds once.
void StartAlarm() {
    AudioControll* audio = AudioControll::instance.get();
    if (audio && audio->SoundOn() && audio->Sos && !audio->Sos->IsPlaying()) audio->Sos->Play();
}
}  // namespace

void LostClock::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    if (!TimeText) TimeText = gameObject().GetComponentInChildren<Text>();
    gameObject().SetActive(false);
    BoardEvents& ev = BoardEvents::Get();
    ev.countdownArmed.Connect(*this, [this](float delay, int seconds) { Active(delay, true, seconds); });
    ev.countdownCancelled.Connect(*this, [this] {
        Active(0.1f, false, 0);
        RunClockTween.Complete();
        RunClockTween = TweenRef();
        TimePause = 10;
        StopRoutines();
    });
    ev.countdownPaused.Connect(*this, [this] {
        StopAlarm();
        StopRoutines();
        gameObject().SetActive(false);
        if (SOS) SOS->SetActive(false);
        Stoptween();
    });
    ev.countdownResumed.Connect(*this, [this](int left) {
        StartAlarm();
        gameObject().SetActive(true);
        // A countdown cancelled or not shown yet when it was held has its clock hidden: a column
        // full again when the congratulation closes would count down unseen.
        if (Clockojb) Clockojb->SetActive(true);
        if (background) background->color = color;
        if (SOS) SOS->SetActive(true);
        RunClock(left);
    });
    ev.gameOver.Connect(*this, [this] { Active(0, false, 0); });
    ev.countdownShown.Add(*this, [this] { return Clockojb && Clockojb->activeInHierarchy(); });
    ev.countdownActive.Add(*this, [this] { return gameObject().activeSelf(); });
    ev.countdownLeft.Provide(*this, [this] { return TimePause; });
}

void LostClock::Active(float Timedelay, bool value, int Time) {
    if (DiamonManager::instance) DiamonManager::instance->OpenButton(!value);
    if (value) {
        gameObject().SetActive(true);
        if (background) background->color = Color(color.r, color.g, color.b, 0);
        RT().routines.Start(this, ActiveDelay(Timedelay, true, Time));
        return;
    }
    StopRoutines();
    if (Clockojb) Clockojb->SetActive(false);
    if (SOS) SOS->SetActive(false);
    StopAlarm();
    gameObject().SetActive(false);
}

Routine LostClock::ActiveDelay(float Timedelay, bool value, int Time) {
    co_await WaitSeconds(Timedelay);
    if (Clockojb) Clockojb->SetActive(value);
    if (SOS) SOS->SetActive(value);
    if (value) {
        if (background) background->color = color;
        RunClock(Time);
    } else {
        StopAlarm();
    }
}

void LostClock::RunClock(int Time) {
    if (RunClockTween.IsActive()) {
        RunClockTween.Play();
        RT().routines.Start(this, RunText(Time));
        return;
    }
    if (!Clock) return;
    Clock->SetValue(static_cast<float>(Time / 10));
    Ref<LostClock> self(this);
    Slider* slider = Clock;
    RunClockTween = Tweens::Float(
                        Clock->gameObject(), [slider] { return slider->value(); },
                        [slider](float v) { slider->SetValue(v); }, 0, static_cast<float>(Time))
                        .SetEase(Ease::Linear)
                        .OnStart([self, Time] {
                            if (!self) return;
                            if (self->TimeText) self->TimeText->text = std::to_string(Time);
                            RT().routines.Start(self.get(), self->RunText(Time));
                        })
                        .OnComplete([self] {
                            if (self) self->RunClockTween = TweenRef();
                        });
}

void LostClock::Stoptween() {
    RunClockTween.Pause();
}

Routine LostClock::RunText(int Time) {
    StartAlarm();
    while (Time > 0) {
        if (TimeText) TimeText->text = std::to_string(Time);
        --Time;
        TimePause = Time;
        co_await WaitSeconds(1);
    }
}
