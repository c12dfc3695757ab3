// The information bar at the top of the play screen: copies of values owned by the board and
// the store, refreshed when the board says so.
#pragma once

#include <string>

#include "platform/runtime.h"

class InformationGamePlay : public Component {
  public:
    static Ref<InformationGamePlay> instance;
    Text* Score = nullptr;
    Text* HightestScoreText = nullptr;
    Text* Leveltext = nullptr;
    Text* BestLeveltext = nullptr;
    Text* Turn = nullptr;
    void Awake() override;
    void Start() override;
    void ChangeScore(const std::string& score);
    void ChangeHightestScore();
    void ChangeLevel();
    void ChangeTurn(const std::string& turn);
    // What the bar shows of the store.
    static std::string BestScoreText();
    static std::string LevelText();
    static std::string BestLevelText();
};
