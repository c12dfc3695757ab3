// The lose countdown: a clock panel with a draining slider, the seconds, an alarm object and sound.
#pragma once

#include "platform/runtime.h"

class LostClock : public Component {
  public:
    static Ref<LostClock> instance;
    Object* Clockojb = nullptr;
    Slider* Clock = nullptr;
    Text* TimeText = nullptr;
    Object* SOS = nullptr;
    Image* background = nullptr;
    Color color = Color::Hex(0x1b1030, 0.75f);
    int TimePause = 10;
    TweenRef RunClockTween;

    void Awake() override;
    void Active(float Timedelay, bool value, int Time);
    void RunClock(int Time);
    void Stoptween();
    // Stops every routine of the panel (the board's pause and cancel paths).
    void StopRoutines() { RT().routines.StopAll(this); }

  private:
    Routine ActiveDelay(float Timedelay, bool value, int Time);
    Routine RunText(int Time);
};
