// The controller of the play screen: the board (five columns, their capacity, the value pool),
// the flags that gate taps and deals, the game's score and highest number, and the routines that
// run combos and the lose countdown.
#pragma once

#include <map>
#include <vector>

#include "platform/random.h"
#include "platform/runtime.h"

class Columcontroll;
class Ball;

class Gamecontroll : public Component {
  public:
    struct OldBall {
        int IDBall = 0;
        int IDColum = 0;
        int IDrow = 0;
    };

    static Ref<Gamecontroll> instance;

    // Fields in declaration order.
    int MaxBallID = 0;
    std::vector<OldBall> oldballs;
    std::vector<Object*> Colum;
    std::vector<int> numberValue;
    int maxBall = 7;
    int Score = 0;
    bool Choise = false;
    Ref<Object> BallChoise;
    Vec3 StartSpaw{};
    bool canmove = false;
    Ref<Object> CollumGet;
    float time = 0.1f;
    bool lost = false;
    bool DrawActive = false;
    Ref<Object> _ContinuePanel;
    Ref<Object> _GameOverPanel;
    Ref<Object> _CongratulationPanel;
    bool moveBall = false;
    Text* combotext = nullptr;
    Text* combovalue = nullptr;
    Image* ComboBallDown = nullptr;
    std::vector<SpriteRef> comboballdownlist;
    Image* Khung = nullptr;
    int IDballdelete = 0;
    std::map<int, int> IDballdeleteDic;
    int maxValueOldball = 3;
    bool _needfix = false;
    RoutineHandle coCheckLost;
    bool _islostpause = false;
    std::vector<Ref<Object>> balldelete;
    int Combovalue = 0;
    RoutineHandle coCombo;
    RoutineHandle Disablecomboco;
    int BallDownCombovalue = 0;
    RoutineHandle coBalldownCombo;
    Ref<Object> Hand;
    bool _CheckADS = false;

    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool pause) override;

    void ChangeColor(bool _bool);
    void tut(bool active);
    void RunTut();
    void CheckADSview();

    Columcontroll& ColumAt(int index) const;
    // Adds to the score, stopping at the largest score instead of wrapping round.
    void AddScore(int amount);
    // The score the next game starts with, as stored (a negative one starts from 0).
    static int StoredScore();
    // Takes a ball from the pool at the column's spawn point, appends it with `value`, and lets it
    // fall in (the steps every deal, the opening board and the fix ball share).
    Ball* PlaceBall(Columcontroll& column, int value);

    // Dealing.
    void CheckColum();
    void Draw(int Value, float timeActive, float timeDelay);
    void DrawActi(bool value) { DrawActive = value; }
    void CheckDeleteBall();
    void DrawFixCongrac();
    // The number rule: an index into a working list of `n` numbers.
    static int PickIndex(int n, bool fillsColumn, int maxBallID, Random& random);
    // How many rows the deal control deals for these column counts.
    static int RowsFor(const std::vector<int>& columnCounts);

    // Progression and combos.
    void AddBall(int ID);
    void CheckLevel();
    void ShowCongratulation(int value, bool cochiahetcho5);
    void Addcombo(Ball& ball);
    void StopCombo();
    void BallDownCombo(Ball& ball);
    // Whether a congratulation for reaching `id` after `previousMax` pays its gift flag.
    static bool CongratulationFlag(int previousMax, int id);

    // Losing, continuing and restarting.
    void StartCheckLost();
    void RunClock();
    void Pause(bool returnPause);
    void GameOverFull();
    void Continue();
    void CongratulationBtn();
    // The congratulation goes; a countdown it took away comes back with the seconds it had left.
    void CloseCongratulation();
    void DeleteCollum();
    // The continue offer is taken (a watched video, or diamonds): the balls above the third row
    // go and play goes on.
    void TakeContinue();
    void Restart();
    void RestartDelay();
    void RestartGame();
    // Puts the lifted (or moving) ball back on top of the column it came from; it falls in.
    void PutBackLiftedBall();
    // Saved board.
    void DrawoldBall();
    void AddValueOldBall();

  private:
    Routine DrawTut();
    Routine DrawBall(int Value, float timeDelay);
    Routine ActiveDraw(float timeActive);
    Routine ComboDisplay(int value);
    Routine DisableCombo();
    Routine BallDownComboIE(Ref<Ball> ball);
    void StopLoseCountdown();
    void ResumeLoseCountdown();
    bool ContinueOfferShown() const;
    Routine Checklost(int Time);
    Routine deleteCollumIE();
    Routine DrawOldBallIE(int Value, float timeDelay);
    void ResetGameValues();
    // The stored side of a new game: values, the congratulation's gift, the skills.
    void StoreNewGame();
};
