#include "board/gamecontroll.h"

#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/poolball.h"
#include "player/datacontroll.h"
#include "screens/tutorialpanel.h"
#include "services/bridgecontroller.h"
#include "skills/itemcontroller.h"
#include "themes/audiocontroll.h"
#include "themes/settingpanel.h"
#include "themes/shoppanel.h"

using KorvanePlay::Bridge::BridgeController;

Ref<Gamecontroll> Gamecontroll::intance;

void Gamecontroll::Awake() {
    oldballs.clear();
    ClaimSingleInstance(intance, *this);  // the remaining steps run either way
    Score = DataControll::intance ? DataControll::intance->Score() : Prefs::GetInt("score");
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
    for (const char* id : {"colum", "infoingame", "drawbtn", "lumcayduoi"}) RestartAnimation(id);
    if (Prefs::GetString("tut") != "tut") {
        if (Itemcontroller::instance) {
            Itemcontroller::instance->Item1diamonvalue(150);
            Itemcontroller::instance->Item2diamonvalue(200);
        }
        if (DataControll::intance) DataControll::intance->Tutfirttime("tut");
        if (AudioControll::intance) {
            AudioControll::intance->musicvalue("true");
            AudioControll::intance->soundvalue("true");
            AudioSource* music = AudioBG::instance ? AudioBG::instance->Music : nullptr;
            if (AudioControll::intance->MusicOn() && music && !music->IsPlaying()) music->Play();
        }
        RunTut();
    } else if (DataControll::intance && DataControll::intance->PlayAgain() == "true") {
        DrawoldBall();
        DataControll::intance->PlayAgain("false");
    } else {
        Draw(3, 3, 0.5f);
    }
    IDballdelete = 1;
}

Columcontroll& Gamecontroll::ColumAt(int index) const { return *Colum.at(static_cast<size_t>(index))->GetComponent<Columcontroll>(); }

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
    if (TutorialPanel::intance) TutorialPanel::intance->RunTut1();
    DrawActive = false;
}

void Gamecontroll::OnApplicationPause(bool pause) {
    if (_CheckADS) {
        _CheckADS = false;
        return;
    }
    if (!pause) return;
    bool settingOpen = SettingPanel::intance && SettingPanel::intance->_active;
    bool shopOpen = ShopPanel::intance && ShopPanel::intance->inactive;
    if (settingOpen || shopOpen) return;
    if (SettingPanel::intance) SettingPanel::intance->OnSetting(true);
    Pause(false);
}

void Gamecontroll::CheckADSview() {
    if (SettingPanel::intance && SettingPanel::intance->_active) {
        SettingPanel::intance->OnSetting(false);
        Pause(true);
    }
}

