#include "screens/informationgameplay.h"

#include "board/boardevents.h"
#include "board/gamecontroll.h"

Ref<InformationGamePlay> InformationGamePlay::instance;

void InformationGamePlay::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    BoardEvents& ev = BoardEvents::Get();
    ev.scoreChanged.Connect(*this, [this](int score) { ChangeScore(std::to_string(score)); });
    ev.bestScoreChanged.Connect(*this, [this] { ChangeHightestScore(); });
    ev.levelChanged.Connect(*this, [this] { ChangeLevel(); });
}

void InformationGamePlay::Start() {
    ChangeHightestScore();
    ChangeLevel();
    if (Gamecontroll::instance) ChangeScore(std::to_string(Gamecontroll::instance->Score));
}

void InformationGamePlay::ChangeScore(const std::string& score) {
    if (Score) Score->text = score;
}
void InformationGamePlay::ChangeHightestScore() {
    if (HightestScoreText) HightestScoreText->text = BestScoreText();
}
void InformationGamePlay::ChangeLevel() {
    if (Leveltext) Leveltext->text = LevelText();
    if (BestLeveltext) BestLeveltext->text = BestLevelText();
}
std::string InformationGamePlay::BestScoreText() {
    return std::to_string(Prefs::GetInt("hightestscore"));
}
std::string InformationGamePlay::LevelText() {
    return std::to_string(Prefs::GetInt("level"));
}
std::string InformationGamePlay::BestLevelText() {
    return std::to_string(Prefs::GetInt("bestlevel"));
}
void InformationGamePlay::ChangeTurn(const std::string& turn) {
    if (Turn) Turn->text = turn;
}
