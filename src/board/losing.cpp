// Losing, continuing and restarting: the board check, the 10-second countdown, the continue
// offer, game over, and the new game.
#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/objectpooler.h"
#include "board/poolball.h"
#include "platform/particles.h"
#include "player/datacontroll.h"
#include "player/diamonmanager.h"
#include "screens/congratulationpanel.h"
#include "screens/continuepanel.h"
#include "screens/lostclock.h"
#include "services/bridgecontroller.h"
#include "skills/itemcontroller.h"
#include "themes/audiocontroll.h"
#include "themes/settingpanel.h"
#include "themes/shoppanel.h"

using KorvanePlay::Bridge::BridgeController;

namespace {
void AskInterstitial(std::function<void()> action) {
    if (BridgeController::instance)
        BridgeController::instance->ShowIntersitialAd(std::move(action));
    else
        action();
}
bool CongratulationShown(const Gamecontroll& g) {
    return g._CongratulationPanel && g._CongratulationPanel->activeInHierarchy();
}
void StopAlarm() {
    if (AudioControll::instance && AudioControll::instance->Sos) AudioControll::instance->Sos->Stop();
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
    if (LostClock* clock = LostClock::instance.get()) {
        clock->Active(0.1f, false, 0);
        clock->RunClockTween.Complete();
        clock->RunClockTween = TweenRef();
        clock->TimePause = 10;
        clock->StopRoutines();
    }
}

void Gamecontroll::RunClock() {
    LostClock* clock = LostClock::instance.get();
    if (!lost || (clock && clock->Clockojb && clock->Clockojb->activeInHierarchy()) ||
        CongratulationShown(*this))
        return;
    // A countdown already waiting to appear keeps going.
    if (clock && clock->gameObject().activeSelf() && RT().routines.IsRunning(coCheckLost)) return;
    RT().routines.Stop(coCheckLost);
    coCheckLost = {};
    if (clock) clock->Active(0.5f, true, 10);
    coCheckLost = RT().routines.Start(this, Checklost(10));
}

Routine Gamecontroll::Checklost(int Time) {
    co_await WaitSeconds(Time);
    if (!lost) co_return;
    DataControll* data = DataControll::instance.get();
    if (!data || data->firtlost() != "true") {
        if (data && Score > data->hightestScore()) data->hightestScore(Score);
        if (_ContinuePanel) _ContinuePanel->SetActive(true);
        ChangeColor(false);
        RestartAnimation("continuetable");
        AudioControll::PlayEffect(&AudioControll::Fail);
        if (ContinuePanel::instance) ContinuePanel::instance->RunClock();
        if (data) data->firtlost("true");
        RT().routines.StopAll(this);
    } else {
        GameOverFull();
    }
}

void Gamecontroll::GameOverFull() {
    if (DataControll* data = DataControll::instance.get(); data && Score > data->hightestScore())
        data->hightestScore(Score);  // the leaderboard submission comes with the leaderboard
    if (_GameOverPanel) _GameOverPanel->SetActive(true);
    ChangeColor(false);
    if (LostClock::instance) LostClock::instance->Active(0, false, 0);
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
    if (GameoverPanel::instance) GameoverPanel::instance->LoadInfomation();
}

void Gamecontroll::StopLoseCountdown() {
    StopAlarm();
    if (LostClock* clock = LostClock::instance.get()) {
        clock->StopRoutines();
        clock->gameObject().SetActive(false);
        if (clock->SOS) clock->SOS->SetActive(false);
    }
    RT().routines.Stop(coCheckLost);
    coCheckLost = {};
    if (LostClock::instance) LostClock::instance->Stoptween();
}

void Gamecontroll::ResumeLoseCountdown() {
    LostClock* clock = LostClock::instance.get();
    if (AudioControll::instance && AudioControll::instance->SoundOn() && AudioControll::instance->Sos)
        AudioControll::instance->Sos->Play();
    int left = clock ? clock->TimePause : 10;
    if (clock) {
        clock->gameObject().SetActive(true);
        if (clock->SOS) clock->SOS->SetActive(true);
    }
    coCheckLost = RT().routines.Start(this, Checklost(left));
    if (clock) clock->RunClock(left);
    _islostpause = false;
}

void Gamecontroll::Pause(bool returnPause) {
    LostClock* clock = LostClock::instance.get();
    if (!returnPause) {
        if (!clock || !clock->Clockojb || !clock->Clockojb->activeInHierarchy() || DrawActive) return;
        _islostpause = true;
        StopLoseCountdown();
        return;
    }
    bool leaderboard = SettingPanel::instance && SettingPanel::instance->_leaderboadActive;
    if (DrawActive || !_islostpause || leaderboard) return;
    ResumeLoseCountdown();
}

void Gamecontroll::Continue() {
    _CheckADS = true;
    Ref<Gamecontroll> self(this);
    AskInterstitial([self] {
        if (!self) return;
        Gamecontroll& g = *self;
        if (g._CongratulationPanel) g._CongratulationPanel->SetActive(false);
        if (g.lost) g.ResumeLoseCountdown();
        g._CheckADS = false;
    });
}

void Gamecontroll::CongratulationBtn() {
    _CheckADS = true;
    Ref<Gamecontroll> self(this);
    AskInterstitial([self] {
        if (!self) return;
        PlayAnimationBackwards("congrat");
        if (self->_CongratulationPanel) self->_CongratulationPanel->SetActive(false);
        self->_CheckADS = false;
        self->CheckDeleteBall();
    });
}

void Gamecontroll::DeleteCollum() {
    _CheckADS = true;
    Ref<Gamecontroll> self(this);
    auto rewarded = [self] {
        if (!self) return;
        Gamecontroll& g = *self;
        if (ShopPanel::instance && ShopPanel::instance->watchvideovalue() <= 4)
            ShopPanel::instance->watchvideovalue(ShopPanel::instance->watchvideovalue() + 1);
        g.DrawActive = false;
        RT().routines.StopAll(&g);
        // A lifted ball goes back on top of its column first, so the clearing treats it as every
        // other ball of its row instead of the pool swallowing it.
        g.PutBackLiftedBall();
        RT().routines.Start(&g, g.deleteCollumIE());
        g.Choise = false;
        g.canmove = true;
        if (GameoverPanel::instance) GameoverPanel::instance->_lost = false;
        g.lost = false;
        if (g._ContinuePanel) g._ContinuePanel->SetActive(false);
        if (g._CongratulationPanel) g._CongratulationPanel->SetActive(false);
        g.ChangeColor(true);
        if (AudioControll::instance) AudioControll::instance->ChangeMusicContinue();
        if (BridgeController::instance) BridgeController::instance->TrackingDataGame("Reward");
        g._CheckADS = false;
    };
    auto closed = [self] {
        if (self) self->_CheckADS = false;
    };
    if (BridgeController::instance)
        BridgeController::instance->ShowRewardedAd(rewarded, closed);
    else
        closed();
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
        Tweens::Scale(o, Vec3{1.2f, 2, 1}, 0.2f).OnComplete([ball] {
            if (!ball) return;
            if (ObjectPooler::Instance)
                if (Object* fx = ObjectPooler::Instance->SpawnFromPool("deleteball", ball->position(), {}))
                    if (auto* ps = fx->GetComponent<ParticleSystem>()) ps->Play();
            ball->SetLocalScale(Vec3::One());
            if (auto* box = ball->GetComponent<BoxCollider>()) box->SetEnabledCollider(true);
            if (auto* body = ball->GetComponent<Body>()) body->SetSimulated(true);
            if (PoolBall::poolball) PoolBall::poolball->DeActiveBall(*ball);
            AudioControll::PlayEffect(&AudioControll::No);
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
        data->Score(0);
        data->Level(0);
        data->PlayAgain("false");
        data->firtlost("false");
    }
}

void Gamecontroll::Restart() {
    _CheckADS = true;
    Ref<Gamecontroll> self(this);
    AskInterstitial([self] {
        if (!self) return;
        Gamecontroll& g = *self;
        g.MaxBallID = 0;
        if (CongratulationPanel::instance) CongratulationPanel::instance->diamonvalue = 5;
        if (Itemcontroller::instance) Itemcontroller::instance->ResetItem();
        g.ResetGameValues();
        if (DiamonManager::instance) DiamonManager::instance->RunDiamonTween.Complete();
        RT().screens.LoadAsync("GamePlay");
        if (GameoverPanel::instance) GameoverPanel::instance->_lost = false;
        g._CheckADS = false;
    });
}

void Gamecontroll::RestartDelay() {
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
    if (!GameoverPanel::instance || !GameoverPanel::instance->_lost) return;
    ResetGameValues();
    GameoverPanel::instance->_lost = false;
}
