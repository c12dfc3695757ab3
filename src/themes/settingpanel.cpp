#include "themes/settingpanel.h"

#include "board/ball.h"
#include "board/boardevents.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "services/bridgecontroller.h"
#include "themes/audiocontroll.h"
#include "themes/shoppanel.h"

using KorvanePlay::Bridge::BridgeController;

Ref<SettingPanel> SettingPanel::instance;

void SettingPanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    BoardEvents& ev = BoardEvents::Get();
    ev.pauseMenuRequested.Connect(*this, [this] { OnSetting(true); });
    ev.resumeRequested.Connect(*this, [this] { OnSetting(false); });
    ev.pauseMenuOpen.Add(*this, [this] { return _active; });
    ev.pauseMenuShowing.Add(*this, [this] { return _Onsetting; });
    ev.leaderboardShown.Add(*this, [this] { return _leaderboadActive; });
}

void SettingPanel::OnSetting(bool value) {
    if (Gamecontroll::instance && Gamecontroll::instance->DrawActive) return;
    AudioControll::PlayEffect(&AudioControll::Draw);
    if (value) {
        OnSettingCo = RT().routines.Start(this, OpenRoutine(value));
        _Onsetting = true;
    }
    if (!value && !_leaderboadActive) CloseSetting(false);
    if (_leaderboadActive) _leaderboadActive = false;  // the leaderboard view comes later
}

void SettingPanel::CloseSetting(bool value) {
    if (Gamecontroll::instance) Gamecontroll::instance->_CheckADS = true;
    Ref<SettingPanel> self(this);
    auto closed = [self, value] {
        if (!self) return;
        self->OffSettingCo = RT().routines.Start(self.get(), self->CloseRoutine(value));
        self->_Onsetting = false;
        if (Gamecontroll::instance) Gamecontroll::instance->_CheckADS = false;
    };
    if (BridgeController::instance)
        BridgeController::instance->ShowIntersitialAd(closed);
    else
        closed();
}

Routine SettingPanel::OpenRoutine(bool value) {
    // The handles stay set after their routine ends, so the guards ask whether it still runs.
    if (!value || RT().routines.IsRunning(OffSettingCo)) co_return;
    _active = true;
    if (ShopPanel::instance) {
        ShopPanel::instance->ShopInPause = true;
        ShopPanel::instance->ShopInGameOver = false;
    }
    PlayAnimationBackwards("infoingame");
    RestartAnimation("setting");
    RestartAnimation("choisestyle");
    PlayAnimationBackwards("drawbtn");
    RestartAnimation("ballsetting");
    PlayAnimationBackwards("gameover");
    if (Exit) Exit->SetActive(true);
    co_await WaitSeconds(0);
    if (Gamecontroll::instance) Gamecontroll::instance->ChangeColor(false);
    co_await WaitSeconds(0.5);
    OnSettingCo = {};
}

Routine SettingPanel::CloseRoutine(bool value) {
    if (value || RT().routines.IsRunning(OnSettingCo)) co_return;
    _active = false;
    if (Gamecontroll::instance) Gamecontroll::instance->ChangeColor(true);
    RestartAnimation("infoingame");
    PlayAnimationBackwards("setting");
    PlayAnimationBackwards("choisestyle");
    RestartAnimation("drawbtn");
    PlayAnimationBackwards("ballsetting");
    if (Exit) Exit->SetActive(false);
    co_await WaitSeconds(0.5);
    if (PoolBall::poolball)
        for (auto& b : PoolBall::poolball->BallActive)
            if (b) {
                b->GetComponent<Ball>()->ChangeColor();
                Ball::Freeze(*b);
            }
    OffSettingCo = {};
}
