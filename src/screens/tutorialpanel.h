// The tutorial: the first launch's walkthrough (five hints, each with a button over the place to
// tap, on the opening board the game deals), the skill unlocks at 10, 15 and 20 with their claim
// popups, and the player's first leaderboard name.
#pragma once

#include <array>

#include "platform/runtime.h"

class TutorialPanel : public Component {
  public:
    static Ref<TutorialPanel> instance;

    // The stored marks; a mark counts only when it holds 1, and the setters always write 1.
    static bool _tut1isruned() { return Prefs::GetInt("tut1skill") == 1; }
    static void _tut1isruned(bool) { Prefs::SetInt("tut1skill", 1); }
    static bool _tut2isruned() { return Prefs::GetInt("tut2skill") == 1; }
    static void _tut2isruned(bool) { Prefs::SetInt("tut2skill", 1); }
    static bool _tut3isruned() { return Prefs::GetInt("tut3skill") == 1; }
    static void _tut3isruned(bool) { Prefs::SetInt("tut3skill", 1); }

    Object* Tut1 = nullptr;
    Object* Tut2 = nullptr;
    Object* Tut3 = nullptr;
    Object* Tut4 = nullptr;
    Object* Tut5 = nullptr;
    Object* Item1 = nullptr;
    Object* Item2 = nullptr;
    Object* Item3 = nullptr;
    Object* ClaimItem1Tab = nullptr;
    Object* ClaimItem2Tab = nullptr;
    bool _Tutruned = false;

    // The pointing hands of the hints, which bob along `handAxis` unless motion is reduced.
    std::array<Object*, 5> hands{};
    std::array<Vec2, 5> handAxis{};

    void Awake() override;
    // A new player's first run gives a leaderboard name.
    void Start() override;
    void Update() override;

    void RunTut1();
    void ChoiseBall1();
    void ChoiseBall2();
    void ChoiseBall3();
    void ChoiseBall4(int Value);
    void ChoiseBall5();
    void CheckTut(int value);
    void CompleteTut();

    // The claim popups' buttons: the popup goes and the skill's button is there at once.
    void ClaimItem1();
    void ClaimItem2();

    // Which hint is up (1..5), 0 when none; which claim popup is up (1, 2), 0 when none.
    int HintShown() const;
    int ClaimShown() const;

  private:
    Object* Hint(int n) const;
    void ShowHint(int n);
    // Taps column `index` for the hint `step`; the next hint comes only when the tap did what it
    // asks (a lift, or a drop), so a tap the board was not ready for is simply asked again.
    void Step(int step, int index, bool wantsLift);
};
