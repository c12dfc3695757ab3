#include "screens/informationgameplay.h"

#include "board/gamecontroll.h"
#include "player/datacontroll.h"

Ref<InformationGamePlay> InformationGamePlay::intance;

void InformationGamePlay::Awake() {
    if (intance) {
        Destroy(gameObject());
        return;
    }
    intance = this;
}

void InformationGamePlay::Start() {
    if (Gamecontroll::intance) ChangeScore(std::to_string(Gamecontroll::intance->Score));
    ChangeLevel();
}

void InformationGamePlay::ChangeScore(const std::string& score) {
    if (ScoreText) ScoreText->text = score;
    if (BestScoreText) BestScoreText->text = std::to_string(Prefs::GetInt("hightestscore"));
}

void InformationGamePlay::ChangeLevel() {
    if (LevelText) LevelText->text = std::to_string(Prefs::GetInt("level"));
    if (BestLevelText) BestLevelText->text = std::to_string(Prefs::GetInt("bestlevel"));
}
