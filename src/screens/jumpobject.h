// One hop of a diamond image: an arc from where it stands to a destination, then it hides itself
// (the object pool hands it out again later).
#pragma once

#include "platform/runtime.h"

class JumpObject : public Component {
  public:
    // 0 at the start of a hop, just above 1 at its end; kept after the hop.
    float JumpProgress = 0;
    // The hop routine last started here; not cleared when it ends.
    RoutineHandle jumpRoutine;

    // Starts a hop to `destination` over `time` seconds. The path bulges by `maxHeight` to the
    // right and upward at mid-hop; a negative height gives a straight line.
    void Jump(Vec3 destination, float maxHeight, float time);

  private:
    Routine JumpIE(Vec3 destination, float maxHeight, float time);
};
