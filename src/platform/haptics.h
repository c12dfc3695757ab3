// Vibration: a phone's motor, or the rumble of a gamepad (or other haptic device) on a desktop.
// Machines with neither simply have nothing to drive; the game's switch is then stored and shown
// only.
#pragma once

#include <vector>

class Haptics {
  public:
    virtual ~Haptics() = default;
    // A device that can vibrate is attached now.
    virtual bool Available() = 0;
    // A buzz of `strength` (0..1) lasting `milliseconds`; false when no device took it.
    virtual bool Rumble(float strength, int milliseconds) = 0;
};

class NoHaptics : public Haptics {
  public:
    bool Available() override { return false; }
    bool Rumble(float, int) override { return false; }
};

// Writes down every buzz (tests).
class RecordingHaptics : public Haptics {
  public:
    struct Buzz {
        float strength;
        int milliseconds;
    };
    bool available = true;
    std::vector<Buzz> buzzes;
    bool Available() override { return available; }
    bool Rumble(float strength, int milliseconds) override {
        if (!available) return false;
        buzzes.push_back({strength, milliseconds});
        return true;
    }
};
