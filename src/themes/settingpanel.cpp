#include "themes/settingpanel.h"

#include "board/ball.h"
#include "board/boardevents.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "leaderboard/leaderboadpanel.h"
#include "platform/haptics.h"
#include "platform/services.h"
#include "player/datacontroll.h"
#include "services/bridgecontroller.h"
#include "themes/audiocontroll.h"
#include "themes/shoppanel.h"

using KorvanePlay::Bridge::BridgeController;

Ref<SettingPanel> SettingPanel::instance;

namespace {
AudioControll* Audio() {
    return AudioControll::instance.get();
}
AudioSource* BackgroundTrack() {
    return AudioBG::instance ? AudioBG::instance->Music : nullptr;
}
}  // namespace

void SettingPanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    LoadStyle();
    LocalPosBall.clear();
    LocalPosCollum.clear();
    // Before anything on the screen has moved.
    Motion::SetReduced(_reducemotion());
    BoardEvents& ev = BoardEvents::Get();
    ev.pauseMenuRequested.Connect(*this, [this] { OnSetting(true); });
    ev.resumeRequested.Connect(*this, [this] { OnSetting(false); });
    ev.moveRefused.Connect(*this, [this] { Vibrate(); });
    // After the sound holder has switched sound and music on.
    ev.firstLaunch.Connect(*this, [this] { RefreshSwitches(); });
    ev.pauseMenuOpen.Add(*this, [this] { return _active; });
    ev.pauseMenuShowing.Add(*this, [this] { return _Onsetting; });
    ev.leaderboardShown.Add(*this, [this] { return _leaderboadActive; });
}

void SettingPanel::Start() {
    _leaderboadActive = false;
    _Onsetting = false;
    RefreshSwitches();
}

// The three objects of `Button` are ordered among their siblings by the stored style.
void SettingPanel::LoadStyle() {
    if (Button.size() < 3 || !Button[0] || !Button[1] || !Button[2]) return;
    std::string style = Prefs::GetString("style");
    if (style.empty()) {
        Button[0]->SetAsFirstSibling();
        Button[1]->SetSiblingIndex(2);
    } else if (style == "cream") {
        Button[1]->SetAsFirstSibling();
    } else if (style == "fruit") {
        Button[2]->SetAsFirstSibling();
        Button[1]->SetSiblingIndex(2);
    }
}

void SettingPanel::Show(::Button* sw, bool on) {
    if (!sw) return;
    if (auto* img = sw->gameObject().GetComponent<Image>()) {
        img->sprite = on ? OnBTN : OffBTN;
        img->color.a = 1;
    }
}

SettingPanel::Shown SettingPanel::Showing(const ::Button* sw) const {
    auto* img = sw ? sw->gameObject().GetComponent<Image>() : nullptr;
    if (!img || !img->sprite) return Shown::None;
    if (img->sprite == OnBTN) return Shown::On;
    if (img->sprite == OffBTN) return Shown::Off;
    return Shown::None;
}

void SettingPanel::RefreshSwitches() {
    if (AudioControll* a = Audio()) {
        // A value not stored yet (before the first run stored it) leaves the picture as it is.
        if (a->soundvalue() == a->True) Show(SoundBTN, true);
        if (a->soundvalue() == a->False) Show(SoundBTN, false);
        if (a->musicvalue() == a->True) Show(MusicBTN, true);
        if (a->musicvalue() == a->False) Show(MusicBTN, false);
    }
    Show(VibrateBTN, _vibrate());
    Show(MotionBTN, _reducemotion());
}

void SettingPanel::OnOffSound() {
    AudioControll* a = Audio();
    if (!a) return;
    if (a->soundvalue() == a->True) {
        a->soundvalue(a->False);
        Show(SoundBTN, false);
        a->SirenFollowsSwitch();
    } else if (a->soundvalue() == a->False) {
        // The click is heard although sound was off a moment ago.
        if (a->Draw) a->Draw->Play();
        a->soundvalue(a->True);
        Show(SoundBTN, true);
        a->SirenFollowsSwitch();
    }
}

void SettingPanel::OnOffMusic() {
    AudioControll* a = Audio();
    if (!a) return;
    if (a->soundvalue() == a->True && a->Draw) a->Draw->Play();
    if (a->musicvalue() == a->True) {
        a->musicvalue(a->False);
        Show(MusicBTN, false);
        if (AudioSource* m = BackgroundTrack()) m->Stop();
    } else if (a->musicvalue() == a->False) {
        a->musicvalue(a->True);
        Show(MusicBTN, true);
        if (AudioSource* m = BackgroundTrack()) m->Play();
    }
}

void SettingPanel::OnOffVibrate() {
    if (_vibrate()) {
        _vibrate(false);
        Show(VibrateBTN, false);
    } else {
        _vibrate(true);
        Show(VibrateBTN, true);
        Vibrate();  // so the player feels what was switched on
    }
}

void SettingPanel::OnOffMotion() {
    AudioControll::PlayEffect(&AudioControll::Draw);
    bool reduce = !_reducemotion();
    _reducemotion(reduce);
    Motion::SetReduced(reduce);
    Show(MotionBTN, reduce);
}

void SettingPanel::Vibrate() const {
    if (_vibrate()) Services::Current().Vibration().Rumble(0.6f, 120);
}

void SettingPanel::Update() {
    if (!RT().KeyDown(Key::Escape)) return;
    // As going to the background: the shop covers the game, and a pause menu would open unseen
    // under it.
    if (BoardEvents::Get().shopOpen.Any()) return;
    if (_active) {
        if (Gamecontroll::instance) Gamecontroll::instance->CheckADSview();
    } else if (!_Onsetting) {
        OnSetting(true);
    }
}

void SettingPanel::OnSetting(bool value) {
    if (Gamecontroll::instance && Gamecontroll::instance->DrawActive) return;
    AudioControll::PlayEffect(&AudioControll::Draw);
    // An open while the close still runs is dropped; it must not leave the panel counted as
    // showing, or every deal is refused and Escape does nothing until the pause control is pressed.
    if (value && !RT().routines.IsRunning(OffSettingCo)) {
        OnSettingCo = RT().routines.Start(this, OpenRoutine(value));
        _Onsetting = true;
    }
    if (!value && !_leaderboadActive) CloseSetting(false);
    // A close request while the leaderboard shows only hides the leaderboard; so does an open.
    if (_leaderboadActive) LeaderBoadActive(false);
}

void SettingPanel::LeaderBoadActive(bool active) {
    if (active) {
        if (ExitSetting) ExitSetting->SetActive(false);
        RestartAnimation("leaderboad");
        RestartAnimation("leaderbtnsetting");
        PlayAnimationBackwards("setting");
        PlayAnimationBackwards("choisestyle");
        if (BridgeController::instance) BridgeController::instance->ShowLeaderBoard();
        return;
    }
    if (LeaderboadPanel::instance && LeaderboadPanel::instance->shown()) LeaderboadPanel::instance->OFF();
    _leaderboadActive = false;
    PlayAnimationBackwards("leaderbtnsetting");
    RestartAnimation("setting");
    RestartAnimation("choisestyle");
    if (ExitSetting) ExitSetting->SetActive(true);
}

void SettingPanel::Rate() {
    BridgeController* bridge = BridgeController::instance.get();
    if (!bridge) return;
    if (Prefs::GetInt("Rate") == 1) {
        bridge->Moregames();
        return;
    }
    bridge->RateGame({});
    if (DataControll::instance)
        DataControll::instance->Rategame("rated");
    else
        Prefs::SetString("rate", "rated");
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
    if (Backdrop) Backdrop->SetActive(true);
    // Values can change while the panel is away (the first run switches sound and music on).
    RefreshSwitches();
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
    LocalPosBall.clear();
    if (Gamecontroll::instance) Gamecontroll::instance->ChangeColor(false);
    LocalPosCollum.clear();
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
    if (BoardEvents::Get().gameLost.Any()) RestartAnimation("gameover");
    if (Exit) Exit->SetActive(false);
    co_await WaitSeconds(0.5);
    // The panel has slid away: taps reach the board again.
    if (Backdrop) Backdrop->SetActive(false);
    if (PoolBall::poolball)
        for (auto& b : PoolBall::poolball->BallActive)
            if (b) {
                b->GetComponent<Ball>()->ChangeColor();
                Ball::Freeze(*b);
            }
    OffSettingCo = {};
}
