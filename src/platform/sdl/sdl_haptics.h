// Vibration through SDL: the rumble of the first game controller that has one, else the first
// haptic device that can rumble. Devices plugged in later are found at the next buzz; one that was
// pulled out is let go.
#pragma once

#include <memory>

#include "platform/haptics.h"

class SdlHaptics : public Haptics {
  public:
    SdlHaptics();
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    bool Available() override;
    bool Rumble(float strength, int milliseconds) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
