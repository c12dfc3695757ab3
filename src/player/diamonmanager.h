// The diamond balance and its counter on the game screen.
//
// The balance is a float in the settings store under "diamon"; there is no in-memory copy. Every
// change goes through DiamonAdd, which counts the stored and shown balance to the new value over
// one second, refreshing the text at 20 Hz rather than every frame.
#pragma once

#include <string>

#include "platform/runtime.h"

class DiamonManager : public Component {
  public:
    static Ref<DiamonManager> instance;
    static constexpr const char* kKey = "diamon";
    static constexpr float kCountSeconds = 1.0f;
    static constexpr double kRefreshSeconds = 0.05;

    // The balance text and the counter's button; when the layout leaves them unset, the first text
    // and the first button among the counter's children are used.
    Text* diamonText = nullptr;
    Button* diamonButton = nullptr;
    // Set by the callers that pay diamonds ("+" and the amount); never written here.
    Text* diamonaddinfor = nullptr;
    // The running count, or none.
    TweenRef RunDiamonTween;

    // The stored balance, read and written directly: no animation, no display update.
    float diamon() const { return Prefs::GetFloat(kKey); }
    void diamon(float v) { Prefs::SetFloat(kKey, v); }

    void Awake() override;
    void Start() override;
    // Changes the balance by `Value` (negative to spend), animated; a running count is completed
    // first so no earlier add is lost. Callers check the balance before spending.
    void DiamonAdd(float Value);
    void OpenButton(bool value);
    // Shows the stored balance every 0.05 s until the counter's routines are stopped.
    Routine RunNumber();

    // The balance as shown: truncated toward zero, plain decimal.
    static std::string Format(float balance);

  private:
    void ShowBalance();
};
