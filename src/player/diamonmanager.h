// The diamond balance and its counter on the game screen.
//
// The balance is a float in the settings store under "diamon"; there is no in-memory copy. Every
// change goes through DiamonAdd, which stores the new balance at once and counts the shown number
// to it over one second, refreshing the text at 20 Hz rather than every frame. The store never
// holds a number of the count: a game closed mid-count keeps the whole amount.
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
    // The running count of the shown number, or none.
    TweenRef RunDiamonTween;

    // The stored balance, read and written directly: no animation, no display update.
    float diamon() const { return Prefs::GetFloat(kKey); }
    void diamon(float v) { Prefs::SetFloat(kKey, v); }

    void Awake() override;
    void Start() override;
    // Changes the stored balance by `Value` (negative to spend) and counts the shown number to it;
    // a running count is completed first. Callers check the balance before spending.
    void DiamonAdd(float Value);
    void OpenButton(bool value);
    // Shows the balance (the counted number while a count runs) every 0.05 s until the counter's
    // routines are stopped.
    Routine RunNumber();

    // The balance as shown: truncated toward zero, plain decimal.
    static std::string Format(float balance);

  private:
    void ShowBalance();
    float shown_ = 0;  // the number on its way to the balance
    bool counting_ = false;
};
