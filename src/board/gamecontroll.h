// The controller of the play screen: the board (five columns, their capacity, the value pool),
// the flags that gate taps and deals, the game's score and highest number, and the routines that
// run combos and the lose countdown.
#pragma once

#include <map>
#include <vector>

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

    static Ref<Gamecontroll> intance;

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

    // Dealing.
    void CheckColum();
    void Draw(int rows, float blockSeconds, float delay);
    // Progression and combos.
    void AddBall(int id);
    void Addcombo(Ball& ball);
    void BallDownCombo(Ball& ball);
    void StopCombo();
    // Losing.
    void StartCheckLost();
    void Pause(bool resume);
    // Saved board.
    void DrawoldBall();

private:
    Routine DrawTut();
};
