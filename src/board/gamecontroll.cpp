#include "board/gamecontroll.h"

#include <algorithm>
#include <limits>

#include "board/ball.h"
#include "board/boardevents.h"
#include "board/columcontroll.h"
#include "board/poolball.h"
#include "platform/log.h"
#include "player/datacontroll.h"
#include "services/bridgecontroller.h"

using KorvanePlay::Bridge::BridgeController;

Ref<Gamecontroll> Gamecontroll::instance;

void Gamecontroll::Awake() {
    oldballs.clear();
    ClaimSingleInstance(instance, *this);  // the remaining steps run either way
    Score = DataControll::instance ? DataControll::instance->Score() : Prefs::GetInt("score");
    if (Score < 0) {
        LogWarning("stored score " + std::to_string(Score) + " is negative; the game goes on from 0");
        Score = 0;
    }
    if (BridgeController::instance) {
        auto& bridge = *BridgeController::instance;
        if (bridge.levelconditional() == 0) bridge.levelconditional(1);
        bridge.levelconditional(17);
    } else {
        Prefs::SetInt("levelconditional", 17);
    }
    MaxBallID = 0;
    IDballdeleteDic.clear();
}

void Gamecontroll::Start() {
    ChangeColor(true);
    DrawActive = false;
    Choise = false;
    canmove = true;
    moveBall = false;
    for (const char* id : {"colum", "infoingame", "drawbtn", "lumcayduoi"})
        RestartAnimation(id);
    bool firstRun = Prefs::GetString("tut") != "tut";
    // Settings that could not be read (damaged and moved aside, or not readable at all) start
    // empty: that is not a new player when the saved board is intact, and the board is what they
    // would lose.
    bool rescue = firstRun && RT().store().openedWithoutValues() && !oldballs.empty();
    if (rescue)
        LogWarning("settings could not be read: the saved board is restored instead of the first-run board");
    if (firstRun) {
        // The skill prices and the sound switches take their first values.
        BoardEvents::Get().firstLaunch.Emit();
        if (DataControll::instance) DataControll::instance->Tutfirttime("tut");
        if (rescue)
            DrawoldBall();
        else
            RunTut();
    } else if (DataControll::instance && DataControll::instance->PlayAgain() == "true") {
        // "Playagain" stays "true": the game is under way from its first frame, so closing it during
        // the restore keeps the board for the next start.
        DrawoldBall();
    } else {
        Draw(3, 3, 0.5f);
    }
    IDballdelete = 1;
}

int Gamecontroll::StoredScore() {
    return std::max(0, Prefs::GetInt("score"));  // what DataControll::Score reads
}

void Gamecontroll::AddScore(int amount) {
    long long sum = static_cast<long long>(Score) + amount;
    Score = static_cast<int>(std::clamp<long long>(sum, 0, std::numeric_limits<int>::max()));
}

Columcontroll& Gamecontroll::ColumAt(int index) const {
    return *Colum.at(static_cast<size_t>(index))->GetComponent<Columcontroll>();
}

Ball* Gamecontroll::PlaceBall(Columcontroll& col, int value) {
    Object* obj = PoolBall::poolball ? PoolBall::poolball->GetBall(col.spaw) : nullptr;
    if (!obj) return nullptr;
    col.Balllist.push_back(obj);
    Ball& b = *obj->GetComponent<Ball>();
    b.IDColum = col.IDColum;
    b.IDrow = col.Count();
    b.BallTop = nullptr;
    b.BallDown = nullptr;
    b.IDBall = value;
    b.SetValue();
    b.ChangeColor();
    Ball::Freeze(*obj);
    return &b;
}

void Gamecontroll::ChangeColor(bool _bool) {
    if (Khung) Tweens::Color(*Khung, _bool ? Color::White() : Color(1, 1, 1, 0), 0.001f);
}

void Gamecontroll::tut(bool active) {
    if (Hand) Hand->SetActive(active);
}

void Gamecontroll::RunTut() {
    RestartAnimation("turntab");
    RT().routines.Start(this, DrawTut());
}

Routine Gamecontroll::DrawTut() {
    DrawActive = true;
    co_await WaitSeconds(1);
    static constexpr int kOpening[5] = {1, 1, 3, 2, 3};
    for (size_t k = 0; k < Colum.size() && k < 5; ++k) {
        co_await WaitSeconds(0.02 * static_cast<double>(k));
        PlaceBall(ColumAt(static_cast<int>(k)), kOpening[k]);
    }
    BoardEvents::Get().openingBoardDealt.Emit();
    DrawActive = false;
}

void Gamecontroll::OnApplicationPause(bool pause) {
    if (_CheckADS) {
        _CheckADS = false;
        return;
    }
    if (!pause) return;
    BoardEvents& ev = BoardEvents::Get();
    if (ev.pauseMenuOpen.Any() || ev.shopOpen.Any()) return;
    ev.pauseMenuRequested.Emit();
    Pause(false);
}

void Gamecontroll::CheckADSview() {
    BoardEvents& ev = BoardEvents::Get();
    if (ev.pauseMenuOpen.Any()) {
        ev.resumeRequested.Emit();
        Pause(true);
    }
}
