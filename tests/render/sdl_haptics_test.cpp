#include "platform/sdl/sdl_haptics.h"

#include <gtest/gtest.h>

// Whatever this machine has attached: a buzz is taken exactly when a device is reported, and asking
// again (a device looked for a second time) changes nothing.
TEST(SdlHaptics, ABuzzIsTakenOnlyWhenADeviceIsThere) {
    SdlHaptics haptics;
    bool available = haptics.Available();
    EXPECT_EQ(haptics.Rumble(0.5f, 30), available);
    EXPECT_EQ(haptics.Available(), available);
    EXPECT_EQ(haptics.Rumble(2.0f, -5), available) << "out-of-range values are clamped, not refused";
}
