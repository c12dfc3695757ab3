// Losing, continuing and restarting: the board check, the 10-second countdown, the continue
// offer, game over, and the new game.
#include "board/ball.h"
#include "board/boardevents.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/objectpooler.h"
#include "board/poolball.h"
#include "platform/particles.h"
#include "player/datacontroll.h"
#include "player/diamonmanager.h"
#include "services/bridgecontroller.h"

using KorvanePlay::Bridge::BridgeController;

namespace {
void AskInterstitial(std::function<void()> action) {
    if (BridgeController::instance)
        BridgeController::instance->ShowIntersitialAd(std::move(action));
    else
        action();
}
BoardEvents& Events() {
    return BoardEvents::Get();
}
}  // namespace

void Gamecontroll::StartCheckLost() {
    lost = false;
    for (size_t i = 0; i < Colum.size(); ++i)
        if (ColumAt(static_cast<int>(i)).Count() >= maxBall) {
            lost = true;
            RunClock();
            break;
        }
    if (lost) return;
    RT().routines.Stop(coCheckLost);
    coCheckLost = {};
    // A countdown paused meanwhile (the pause menu) has nothing left to resume.
    _islostpause = false;
    Events().countdownCancelled.Emit();
}

void Gamecontroll::RunClock() {
    BoardEvents& ev = Events();
    // Under the shop the player cannot see the board: the shop's close checks the board again.
    if (!lost || ev.countdownShown.Any() || ev.congratulationShown.Any() || ev.shopOpen.Any()) return;
    if (ContinueOfferShown()) return;
    // A countdown already waiting to appear keeps going.
    if (ev.countdownActive.Any() && RT().routines.IsRunning(coCheckLost)) return;
    RT().routines.Stop(coCheckLost);
    coCheckLost = {};
    ev.countdownArmed.Emit(0.5f, 10);
    coCheckLost = RT().routines.Start(this, Checklost(10));
}

Routine Gamecontroll::Checklost(int Time) {
    co_await WaitSeconds(Time);
    if (!lost) co_return;
    DataControll* data = DataControll::instance.get();
    if (!data || data->firtlost() != "true") {
        if (data && Score > data->hightestScore()) data->hightestScore(Score);
        ChangeColor(false);
        Events().sound.Emit(BoardSound::Fail);
        Events().continueOffered.Emit();
        if (data) data->firtlost("true");
        RT().routines.StopAll(this);
    } else {
        GameOverFull();
    }
}

void Gamecontroll::GameOverFull() {
    if (DataControll* data = DataControll::instance.get(); data && Score > data->hightestScore())
        data->hightestScore(Score);  // the leaderboard sends it when it hears the game over
    ChangeColor(false);
    if (DataControll::instance) DataControll::instance->HoldBoardFile(true);
    for (size_t i = 0; i < Colum.size(); ++i)
        ColumAt(static_cast<int>(i)).Balllist.clear();
    if (PoolBall::poolball) {
        auto copy = PoolBall::poolball->BallActive;
        for (auto& b : copy) {
            if (!b) continue;
            // A ball still moving (a drop, a merge) must not land in a column after the game ended.
            Tweens::KillAll(*b);
            PoolBall::poolball->DeActiveBall(*b);
        }
    }
    BallChoise = nullptr;
    Choise = false;
    // Nor may a deal go on dealing under the game-over panel.
    RT().routines.StopAll(this);
    // The columns let go of the returned balls too, so no list points at a ball at rest.
    for (size_t i = 0; i < Colum.size(); ++i)
        ColumAt(static_cast<int>(i)).Balllist.clear();
    Events().gameOver.Emit();
}

void Gamecontroll::StopLoseCountdown() {
    Events().countdownPaused.Emit();
    RT().routines.Stop(coCheckLost);
    coCheckLost = {};
}

// A move or merge that lands after the run-out, or a congratulation closed over the offer, must not
// start the countdown again: its run-out would end the game while the offer still stands.
bool Gamecontroll::ContinueOfferShown() const {
    return _ContinuePanel && _ContinuePanel->activeInHierarchy();
}

void Gamecontroll::ResumeLoseCountdown() {
    if (ContinueOfferShown()) return;
    int left = Events().countdownLeft.Ask(10);
    Events().countdownResumed.Emit(left);
    coCheckLost = RT().routines.Start(this, Checklost(left));
    _islostpause = false;
}

void Gamecontroll::Pause(bool returnPause) {
    BoardEvents& ev = Events();
    if (!returnPause) {
        if (!ev.countdownShown.Any() || DrawActive) return;
        _islostpause = true;
        StopLoseCountdown();
        return;
    }
    // A pause menu closed over a panel that holds the countdown (the skill 3 offer, a
    // congratulation) leaves it to that panel, whose own close brings it back.
    if (DrawActive || !_islostpause || ev.leaderboardShown.Any() || ev.itemOfferShown.Any() ||
        ev.congratulationShown.Any())
        return;
    ResumeLoseCountdown();
}

void Gamecontroll::CloseCongratulation() {
    Events().congratulationClosed.Emit();
    // The panel took the countdown away; a column still full brings it back where it stood.
    if (lost) ResumeLoseCountdown();
}

void Gamecontroll::Continue() {
    _CheckADS = true;
    Ref<Gamecontroll> self(this);
    AskInterstitial([self] {
        if (!self) return;
        self->CloseCongratulation();
        self->_CheckADS = false;
    });
}

void Gamecontroll::CongratulationBtn() {
    _CheckADS = true;
    Ref<Gamecontroll> self(this);
    AskInterstitial([self] {
        if (!self) return;
        PlayAnimationBackwards("congrat");
        self->CloseCongratulation();
        self->_CheckADS = false;
        self->CheckDeleteBall();
    });
}

void Gamecontroll::DeleteCollum() {
    _CheckADS = true;
    Ref<Gamecontroll> self(this);
    auto rewarded = [self] {
        if (!self) return;
        Events().rewardedVideoPaid.Emit();
        self->TakeContinue();
        if (BridgeController::instance) BridgeController::instance->TrackingDataGame("Reward");
        self->_CheckADS = false;
    };
    auto closed = [self] {
        if (self) self->_CheckADS = false;
    };
    if (BridgeController::instance)
        BridgeController::instance->ShowRewardedAd(rewarded, closed);
    else
        closed();
}

void Gamecontroll::TakeContinue() {
    DrawActive = false;
    RT().routines.StopAll(this);
    // A lifted ball goes back on top of its column first, so the clearing treats it as every
    // other ball of its row instead of the pool swallowing it.
    PutBackLiftedBall();
    RT().routines.Start(this, deleteCollumIE());
    Choise = false;
    canmove = true;
    lost = false;
    ChangeColor(true);
    // The offer and the congratulation close, the game-over flag clears, the music moves on.
    Events().continued.Emit();
}

void Gamecontroll::PutBackLiftedBall() {
    Ref<Object> held = BallChoise;
    if (!held) return;
    Columcontroll* from = CollumGet ? CollumGet->GetComponent<Columcontroll>() : nullptr;
    Ball& b = *held->GetComponent<Ball>();
    if (!from && b.IDColum >= 0 && b.IDColum < static_cast<int>(Colum.size())) from = &ColumAt(b.IDColum);
    // Its lift or drop must not finish later and move it again.
    Tweens::KillAll(*held);
    BallChoise = nullptr;
    Choise = false;
    if (!from) {
        if (PoolBall::poolball) PoolBall::poolball->DeActiveBall(*held);
        return;
    }
    held->SetPosition(from->spaw);
    Ball::Freeze(*held);
    b.body().SetSimulated(true);
    b.IDColum = from->IDColum;
    from->Balllist.push_back(held);
    b.IDrow = from->Count();
    b.BallTop = nullptr;
    b.BallDown = nullptr;
    from->Returnmove(false, 0.2f);
}

Routine Gamecontroll::deleteCollumIE() {
    balldelete.clear();
    for (size_t i = 0; i < Colum.size() && i < 5; ++i) {
        Columcontroll& col = ColumAt(static_cast<int>(i));
        for (auto& b : col.Balllist)
            if (b && b->GetComponent<Ball>()->IDrow >= 4) balldelete.push_back(b);
        for (auto& b : balldelete)
            if (b) col.Remove(*b);
    }
    for (auto& ref : balldelete) {
        if (!ref) continue;
        Object& o = *ref;
        if (auto* box = o.GetComponent<BoxCollider>()) box->SetEnabledCollider(false);
        if (auto* body = o.GetComponent<Body>()) body->SetSimulated(false);
        Ref<Object> ball = ref;
        Ball::Stretch(o, 0.2f).OnComplete([ball] {
            if (!ball) return;
            if (ObjectPooler::Instance)
                if (Object* fx = ObjectPooler::Instance->SpawnFromPool("deleteball", ball->position(), {}))
                    if (auto* ps = fx->GetComponent<ParticleSystem>()) ps->Play();
            Ball::Unstretch(*ball);
            if (auto* box = ball->GetComponent<BoxCollider>()) box->SetEnabledCollider(true);
            if (auto* body = ball->GetComponent<Body>()) body->SetSimulated(true);
            if (PoolBall::poolball) PoolBall::poolball->DeActiveBall(*ball);
            Events().sound.Emit(BoardSound::No);
        });
    }
    co_await WaitSeconds(0.2);
    StartCheckLost();
    if (DataControll::instance) DataControll::instance->SaveDataBall();
    DrawActive = false;
}

void Gamecontroll::ResetGameValues() {
    _needfix = false;
    MaxBallID = 0;
    maxValueOldball = 3;
    IDballdelete = 1;
    if (DataControll* data = DataControll::instance.get()) {
        data->ForgetPendingSave();
        data->Score(0);
        data->Level(0);
        data->PlayAgain("false");
        data->firtlost("false");
    }
}

void Gamecontroll::StoreNewGame() {
    MaxBallID = 0;
    // The congratulation's gift and the skills start again; the game-over flag clears.
    Events().restarting.Emit();
    ResetGameValues();
}

void Gamecontroll::Restart() {
    _CheckADS = true;
    Ref<Gamecontroll> self(this);
    AskInterstitial([self] {
        if (!self) return;
        Gamecontroll& g = *self;
        g.StoreNewGame();
        if (DiamonManager::instance) DiamonManager::instance->RunDiamonTween.Complete();
        RT().screens.LoadAsync("GamePlay");
        g._CheckADS = false;
    });
}

void Gamecontroll::RestartDelay() {
    // The lost game's reward is paid: its values go now, so a game closed within the second
    // starts fresh instead of coming back to this game over and paying again.
    StoreNewGame();
    Ref<Gamecontroll> self(this);
    struct Later {
        static Routine Run(Ref<Gamecontroll> g) {
            co_await WaitSeconds(1);
            if (g) g->Restart();
        }
    };
    RT().routines.Start(this, Later::Run(self));
}

void Gamecontroll::RestartGame() {
    if (!Events().gameLost.Any()) return;
    ResetGameValues();
    Events().gameReset.Emit();
}
