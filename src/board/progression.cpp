// Merge progression: the pool's growth, the level, the congratulation, combos and falling chains.
#include <algorithm>

#include "board/ball.h"
#include "board/boardevents.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "board/savedboard.h"
#include "platform/log.h"
#include "player/datacontroll.h"
#include "player/diamonmanager.h"
#include "services/bridgecontroller.h"

using KorvanePlay::Bridge::BridgeController;

namespace {
int StoredLevel() {
    return Prefs::GetInt("level");
}

// Stores `id` as the level when higher, and as the best level when that is passed too.
bool RaiseLevel(int id) {
    if (id <= StoredLevel()) return false;
    Prefs::SetInt("level", id);
    if (id > Prefs::GetInt("bestlevel")) Prefs::SetInt("bestlevel", id);
    return true;
}
}  // namespace

// Reaching 10 from 9 gives false, as the first multiple is 10 and the range ends at 9; going from
// 10 to 11 gives true. A previous maximum of 0 counts as a multiple, so a new game's first
// congratulation, at 7 or higher, is flagged.
bool Gamecontroll::CongratulationFlag(int previousMax, int id) {
    // Some multiple of 5 in previousMax .. id - 1: the first one at or above previousMax.
    long long lo = previousMax, hi = static_cast<long long>(id) - 1;
    long long first = lo % 5 == 0 ? lo : lo + (lo > 0 ? 5 - lo % 5 : -(lo % 5));
    return first <= hi;
}

// A ball numbered ID opens ID - 3 for dealing, unless that number is already in the pool or not
// above IDballdelete. The congratulation sits inside that branch, so it needs both a new pool
// number and a new highest ball of at least 7. The level is checked separately and can rise
// without either.
void Gamecontroll::AddBall(int ID) {
    LogInfo("MaxBallID " + std::to_string(MaxBallID));
    if (ID < 1 || ID > SavedBoard::kMaxBallNumber) {
        LogWarning("AddBall: no ball is numbered " + std::to_string(ID));
        return;
    }
    bool inPool = std::find(numberValue.begin(), numberValue.end(), ID - 3) != numberValue.end();
    if (!inPool && ID >= 4 && ID - 3 > IDballdelete) {
        numberValue.push_back(ID - 3);
        if (ID >= 7 && ID > MaxBallID) {
            // The flag compares against the old maximum, so it must be worked out before MaxBallID
            // is overwritten.
            bool flag = CongratulationFlag(MaxBallID, ID);
            ShowCongratulation(ID, flag);
            MaxBallID = ID;
            if (ID >= 15 && BridgeController::instance)
                BridgeController::instance->TrackingDataGame("Level" + std::to_string(ID));
        }
    }
    if (RaiseLevel(ID)) BoardEvents::Get().levelChanged.Emit();
}

void Gamecontroll::CheckLevel() {
    if (PoolBall::poolball)
        for (auto& o : PoolBall::poolball->BallActive)
            if (o) RaiseLevel(o->GetComponent<Ball>()->IDBall);
    BoardEvents::Get().levelChanged.Emit();
}

void Gamecontroll::ShowCongratulation(int value, bool cochiahetcho5) {
    BoardEvents::Get().newHighest.Emit(value, cochiahetcho5);
    BoardEvents::Get().sound.Emit(BoardSound::No);
    // While a column is full the countdown stops under the panel; CloseCongratulation starts it
    // again with the seconds left if lost is still set.
    if (lost) StopLoseCountdown();
}

// The first call of a combo only counts. Later ones pay the ball's number as score, with Combo1
// for the second to fifth call and Combo2 from the sixth. Stopping the earlier display keeps its
// one-second wait from hiding the new label too soon.
void Gamecontroll::Addcombo(Ball& ball) {
    int v = ball.IDBall;
    RT().routines.Stop(coCombo);
    coCombo = {};
    if (Combovalue > 0) {
        BoardEvents::Get().sound.Emit(Combovalue <= 4 ? BoardSound::Combo1 : BoardSound::Combo2);
        coCombo = RT().routines.Start(this, ComboDisplay(v));
    }
    ++Combovalue;
    RT().routines.Stop(Disablecomboco);
    Disablecomboco = RT().routines.Start(this, DisableCombo());
}

Routine Gamecontroll::ComboDisplay(int value) {
    AddScore(value);
    if (Score > Prefs::GetInt("hightestscore")) {
        Prefs::SetInt("hightestscore", Score);
        BoardEvents::Get().bestScoreChanged.Emit();
    }
    if (combotext) combotext->gameObject().SetActive(true);
    RestartAnimation("combo");
    if (combovalue) combovalue->text = std::to_string(Combovalue);
    BoardEvents::Get().scoreChanged.Emit(Score);
    co_await WaitSeconds(1);
    if (combotext) combotext->gameObject().SetActive(false);
}

Routine Gamecontroll::DisableCombo() {
    co_await WaitSeconds(600);
    StopCombo();
}

void Gamecontroll::StopCombo() {
    RT().routines.Stop(coCombo);
    coCombo = {};
    if (combotext) combotext->gameObject().SetActive(false);
    Combovalue = 0;
    // Forgotten, not stopped: the timer it held still ends a later combo when its time is up.
    Disablecomboco = {};
}

// Stopping the previous step also cancels its reset of BallDownCombovalue, which is what lets the
// chain count grow. A step that comes after the reset starts again at 1.
void Gamecontroll::BallDownCombo(Ball& ball) {
    RT().routines.Stop(coBalldownCombo);
    coBalldownCombo = RT().routines.Start(this, BallDownComboIE(Ref<Ball>(&ball)));
}

Routine Gamecontroll::BallDownComboIE(Ref<Ball> ball) {
    RestartAnimation("balldowncombo");
    int c = ++BallDownCombovalue;
    if (ComboBallDown && !comboballdownlist.empty()) {
        // Chains longer than the sprite list keep showing its last sprite.
        size_t idx = static_cast<size_t>(c - 1) < comboballdownlist.size() ? static_cast<size_t>(c - 1)
                                                                           : comboballdownlist.size() - 1;
        ComboBallDown->sprite = comboballdownlist[idx];
        ComboBallDown->SetNativeSize();
        Object& badge = ComboBallDown->gameObject();
        badge.SetSize(badge.size() * 2);
        badge.SetActive(true);
        badge.SetLocalScale(Vec3::One());
    }
    // Paid before the first wait, so a following step that stops this routine cannot cancel the
    // diamond.
    if (c >= 3) {
        BoardEvents::Get().chainPaid.Emit();
        if (DiamonManager::instance) DiamonManager::instance->DiamonAdd(1);
    }
    co_await WaitSeconds(0.25);
    if (BallDownCombovalue >= 2 && ball) {
        Ball& b = *ball;
        // The third step raises the ball by 2; past the sixth its number stays as it is.
        if (c <= 6) b.IDBall = Ball::Raised(b.IDBall, c - 1);
        AddBall(b.IDBall);
        // The new number and colour appear at the peak of the swell. The ball may be gone by then,
        // hence the check, and time is copied so the callback does not need this controller.
        Tweens::Scale(b.gameObject(), 1.5f, time).OnComplete([ball, t = time] {
            if (!ball) return;
            ball->SetValue();
            ball->ChangeColor();
            Tweens::Scale(ball->gameObject(), 1.0f, t);
        });
        if (c >= 3) {
            RestartAnimation("diamonmove");
            // One diamond was added at each step from the third, so the label shows the chain's
            // total: +3 at step 5.
            if (DiamonManager::instance && DiamonManager::instance->diamonaddinfor)
                DiamonManager::instance->diamonaddinfor->text = "+" + std::to_string(c - 2);
        }
    }
    co_await WaitSeconds(time);
    BallDownCombovalue = 0;
    if (ComboBallDown) ComboBallDown->gameObject().SetLocalScale({0, 0, 0});
    co_await WaitSeconds(1);
    PlayAnimationBackwards("diamonmove");
}
