// One column of the board: its balls bottom first, and the tap that lifts the top ball or drops
// the lifted one.
#pragma once

#include <vector>

#include "platform/runtime.h"

class Columcontroll : public Component {
  public:
    int IDColum = 0;
    Vec3 spaw{};
    std::vector<Ref<Object>> Balllist;
    int BallTopID = 0;
    bool _canChoise = true;
    RoutineHandle moveCo;
    // Merges under way in this column; it only reopens for lifting when none is left.
    int mergesRunning = 0;

    void ChoiseBall();
    void ReturnBall(bool moveball, float time);
    void Returnmove(bool moveball, float time);
    int Count() const { return static_cast<int>(Balllist.size()); }
    bool Holds(const Object& ball) const;
    // Removes `ball` from the list (no-op when absent).
    void Remove(const Object& ball);

  private:
    Routine Returncanmove(bool moveball, float time);
    void Lift();
    void Drop();
};
