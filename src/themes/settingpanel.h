// The settings panel, which is also the pause panel: the sound, music, vibration and reduce-motion
// switches, the style chooser, the leaderboard view and the rate button. Opening and closing slide
// the panel's groups in and out; closing first passes an interstitial advertisement, and the balls
// are held straight in their columns again once it has gone.
#pragma once

#include <map>
#include <vector>

#include "platform/runtime.h"

class SettingPanel : public Component {
  public:
    static Ref<SettingPanel> instance;

    // Fields in declaration order.
    std::vector<Object*> Button;  // sibling order set from the stored style
    SpriteRef OnBTN, OffBTN;
    Object* Exit = nullptr;
    ::Button* SoundBTN = nullptr;
    ::Button* MusicBTN = nullptr;
    ::Button* VibrateBTN = nullptr;
    std::map<Object*, Vec3> LocalPosBall, LocalPosCollum;
    bool _leaderboadActive = false;
    bool _Onsetting = false;
    Object* ExitSetting = nullptr;
    RoutineHandle OnSettingCo, OffSettingCo;
    bool _active = false;

    // Our own additions: the reduce-motion switch, and the backdrop that covers the game while the
    // panel is up (so taps never reach the board beside it).
    ::Button* MotionBTN = nullptr;
    Object* Backdrop = nullptr;

    bool _vibrate() const { return Prefs::GetString("vibrate") == "True"; }
    void _vibrate(bool v) { Prefs::SetString("vibrate", v ? "True" : "False"); }
    // Stored as "True"/"False"; nothing stored is off.
    bool _reducemotion() const { return Prefs::GetString("reducemotion") == "True"; }
    void _reducemotion(bool v) { Prefs::SetString("reducemotion", v ? "True" : "False"); }

    void Awake() override;
    void Start() override;

    // Escape (Android's back button) opens the panel, and closes it as its resume control does.
    void Update() override;
    void OnSetting(bool value);
    void OnOffSound();
    void OnOffMusic();
    void OnOffVibrate();
    void OnOffMotion();
    void LeaderBoadActive(bool active);
    void chanvelueleaderboadActive(bool value) { _leaderboadActive = value; }
    void Rate();
    void CloseSetting(bool value);

    // What a switch shows: its on picture, its off picture, or neither.
    enum class Shown { None, On, Off };
    Shown Showing(const ::Button* sw) const;
    // A short buzz when the vibration switch is on (and the device can).
    void Vibrate() const;
    // The switches' pictures from the stored values (for values changed from outside the panel).
    void RefreshSwitches();

  private:
    void LoadStyle();
    void Show(::Button* sw, bool on);
    Routine OpenRoutine(bool value);
    Routine CloseRoutine(bool value);
};
