// The continue offer: the score, a circular clock draining over TimeValue seconds, a restart button.
#pragma once

#include "platform/runtime.h"

class ContinuePanel : public Component {
  public:
    static Ref<ContinuePanel> instance;
    Object* CirlerClock = nullptr;
    Text* Clocktext = nullptr;
    int TimeValue = 15;
    Text* ScoreText = nullptr;
    Object* RestartBTN = nullptr;

    void Awake() override;
    void RunClock();

  private:
    Routine RunClockNumber();
};

// The game-over panel (its full content comes later): the final score and a restart button.
class GameoverPanel : public Component {
  public:
    static Ref<GameoverPanel> instance;
    bool _lost = false;
    Text* ScoreText = nullptr;
    void Awake() override;
    void LoadInfomation();
};
