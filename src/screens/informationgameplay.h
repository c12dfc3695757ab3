// The information bar at the top of the play screen.
#pragma once

#include <string>

#include "platform/runtime.h"

class InformationGamePlay : public Component {
public:
    static Ref<InformationGamePlay> intance;
    Text* ScoreText = nullptr;
    Text* BestScoreText = nullptr;
    Text* LevelText = nullptr;
    Text* BestLevelText = nullptr;
    void Awake() override;
    void Start() override;
    void ChangeScore(const std::string& score);
    void ChangeLevel();
};
