#include "screens/jumpobject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void JumpObject::Jump(Vec3 destination, float maxHeight, float time) {
    if (jumpRoutine) {
        RT().routines.Stop(jumpRoutine);
        JumpProgress = 0;
    }
    jumpRoutine = RT().routines.Start(this, JumpIE(destination, maxHeight, time));
}

Routine JumpObject::JumpIE(Vec3 destination, float maxHeight, float time) {
    const Vec3 start = gameObject().position();
    while (JumpProgress <= 1) {
        JumpProgress += Time::deltaTime() / time;
        const float a = std::max(0.0f, std::sin(std::numbers::pi_v<float> * JumpProgress) * maxHeight);
        gameObject().SetPosition(Vec3::Lerp(start, destination, std::min(JumpProgress, 1.0f)) +
                                 Vec3(a, a, 0));
        co_await NextFrame();
    }
    gameObject().SetPosition(destination);
    gameObject().SetActive(false);
}
