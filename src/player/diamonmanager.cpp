/*
 * Keeps the stored diamond balance and the number on screen apart. DiamonAdd writes the new
 * balance first, then a tween moves shown_ towards it while the RunNumber routine copies shown_ to
 * the text. When the tween completes, the display goes back to reading the store and the routine
 * is stopped.
 */
#include "player/diamonmanager.h"

#include <cmath>
#include <cstdint>
#include <limits>

Ref<DiamonManager> DiamonManager::instance;

void DiamonManager::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    for (Object* child : gameObject().Children()) {
        if (!diamonText) diamonText = child->GetComponentInChildren<Text>();
        if (!diamonButton) diamonButton = child->GetComponentInChildren<Button>();
    }
}

void DiamonManager::Start() {
    ShowBalance();
}

std::string DiamonManager::Format(float balance) {
    // A float outside the int range (or NaN) has no defined truncation; clamp it instead.
    if (std::isnan(balance)) return "0";
    constexpr float kMax = 2147483520.0f;  // largest float below 2^31
    // Already at 2147483520 the text becomes 2147483647.
    if (balance >= kMax) return std::to_string(std::numeric_limits<int32_t>::max());
    if (balance <= -2147483648.0f) return std::to_string(std::numeric_limits<int32_t>::min());
    return std::to_string(static_cast<int32_t>(balance));
}

void DiamonManager::ShowBalance() {
    if (diamonText) diamonText->text = Format(counting_ ? shown_ : diamon());
}

void DiamonManager::DiamonAdd(float Value) {
    RestartAnimation("diamonadd");
    RT().routines.StopAll(this);
    // Must come before the new count is set up: the old tween's completion callback clears
    // counting_ and stops this component's routines.
    if (RunDiamonTween.IsActive()) RunDiamonTween.Complete();
    RunDiamonTween = TweenRef();

    const float from = diamon();
    const float target = from + Value;
    diamon(target);
    // With 100 stored and 5 added, the store holds 105 at once while shown_ climbs from 100; at
    // 102.5 the text reads 102.
    shown_ = from;
    counting_ = true;
    Ref<DiamonManager> self(this);
    RunDiamonTween = Tweens::Float(
                         gameObject(), [self] { return self ? self->shown_ : 0.0f; },
                         [self](float v) {
                             if (self) self->shown_ = v;
                         },
                         target, kCountSeconds)
                         .SetEase(Ease::Linear)
                         .OnComplete([self] {
                             if (!self) return;
                             // Cleared first so that ShowBalance prints the stored balance, not
                             // the tween's last value.
                             self->counting_ = false;
                             self->ShowBalance();
                             RT().routines.StopAll(self.get());
                         });
    RT().routines.Start(this, RunNumber());
}

void DiamonManager::OpenButton(bool value) {
    if (diamonButton) diamonButton->interactable = value;
}

Routine DiamonManager::RunNumber() {
    while (true) {
        ShowBalance();
        co_await WaitSeconds(kRefreshSeconds);
    }
}
