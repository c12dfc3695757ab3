// The ball pool: every ball object is made once with the play screen and lent out.
#pragma once

#include <vector>

#include "platform/runtime.h"

class PoolBall : public Component {
  public:
    static Ref<PoolBall> poolball;
    Prefab Ball;
    int size = 36;
    std::vector<Ref<Object>> BallActive;
    std::vector<Ref<Object>> BallNotActive;
    long long lent = 0;  // loans so far

    void Awake() override;
    // Lends the ball that has rested longest, placed at `position`; null (and an error line) when
    // every ball is out.
    Object* GetBall(Vec3 position);
    void DeActiveBall(Object& ball);
};
