// How a ball is drawn: the style of the play screen answers, so the ball code knows no style.
#pragma once

#include <optional>

#include "platform/runtime.h"

class BallSkin {
  public:
    struct Look {
        SpriteRef sprite;              // null: the picture stays as it is
        std::optional<Color> number;   // the number's colour
        std::optional<Vec3> numberAt;  // where the number sits on the ball
    };
    virtual ~BallSkin() = default;
    virtual Look For(int idBall, int idRow) const = 0;
    // Whether the look depends on the row, so a ball is redrawn whenever it touches another.
    virtual bool RowDependent() const = 0;
};
