#include "screens/gameoverpanel.h"

#include "board/boardevents.h"
#include "board/gamecontroll.h"
#include "player/datacontroll.h"
#include "player/diamonmanager.h"
#include "screens/panelparts.h"
#include "screens/uieffect.h"
#include "services/bridgecontroller.h"
#include "themes/audiocontroll.h"
#include "themes/shoppanel.h"

using KorvanePlay::Bridge::BridgeController;

Ref<GameoverPanel> GameoverPanel::instance;

namespace {
int StoredLevel() {
    return DataControll::instance ? DataControll::instance->Level() : Prefs::GetInt("level");
}
int StoredBest() {
    return DataControll::instance ? DataControll::instance->hightestScore() : Prefs::GetInt("hightestscore");
}
Text* FirstText(Object* o) {
    return o ? o->GetComponentInChildren<Text>() : nullptr;
}
}  // namespace

void GameoverPanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    _lost = false;
    BoardEvents& ev = BoardEvents::Get();
    ev.gameOver.Connect(*this, [this] {
        gameObject().SetActive(true);
        LoadInfomation();
    });
    for (Signal<>* cleared : {&ev.continued, &ev.restarting, &ev.gameReset})
        cleared->Connect(*this, [this] { _lost = false; });
    ev.gameLost.Add(*this, [this] { return _lost; });
}

std::string GameoverPanel::GiftText(int level) {
    return "+ " + std::to_string(level > 3 ? level : 0);
}

std::string GameoverPanel::giftShown() const {
    Text* t = FirstText(DiamonGift);
    return t ? t->text : "";
}

// The lose countdown takes itself away at game over; the board has cleared the columns.
void GameoverPanel::LoadInfomation() {
    if (DiamonManager::instance) DiamonManager::instance->OpenButton(false);
    if (ShopPanel::instance) {
        ShopPanel::instance->ShopInGameOver = true;
        ShopPanel::instance->ShopInPause = false;
    }
    _lost = true;
    AudioControll::PlayEffect(&AudioControll::Fail);
    PlayAnimationBackwards("infoingame");
    PlayAnimationBackwards("drawbtn");
    RestartAnimation("choisestyle");
    RestartAnimation("gameover");

    const int level = StoredLevel();
    const int score = Gamecontroll::instance ? Gamecontroll::instance->Score : 0;
    if (ScoreText) ScoreText->text = std::to_string(score);
    if (hightestScoreText) hightestScoreText->text = std::to_string(StoredBest());
    if (LevelText) LevelText->text = std::to_string(level);
    if (level > 3) RestartAnimation("gameoverx3");
    if (Text* gift = FirstText(DiamonGift)) gift->text = GiftText(level);

    // A new game over offers both ways again.
    PanelParts::SetUsable(PlayBTN, true);
    PanelParts::SetUsable(X3diamonBTN, true);
    PanelParts::SetUsable(LeaderboardBTN, true);
}

void GameoverPanel::EndOffers() {
    PanelParts::SetUsable(PlayBTN, false);
    PanelParts::SetUsable(X3diamonBTN, false);
}

void GameoverPanel::Pay(int v) {
    RestartAnimation("diamonmove");
    if (DiamonManager* counter = DiamonManager::instance.get()) {
        counter->DiamonAdd(static_cast<float>(v));
        if (counter->diamonaddinfor) counter->diamonaddinfor->text = "+" + std::to_string(v);
    }
    EndOffers();
}

void GameoverPanel::Adddiamon() {
    if (!PanelParts::Usable(PlayBTN) && PlayBTN) return;
    const int level = StoredLevel();
    if (level <= 3) {
        // Nothing to collect, but the button still leads on: the player is never stuck here.
        if (Text* gift = FirstText(DiamonGift)) gift->text = "+ 0";
        EndOffers();
    } else {
        Pay(level);
        if (UIEffect::instance) UIEffect::instance->SpawnCoinObj();
    }
    if (Gamecontroll::instance) Gamecontroll::instance->RestartDelay();
}

void GameoverPanel::AddX3diamon() {
    if (!PanelParts::Usable(X3diamonBTN) && X3diamonBTN) return;
    PanelParts::OfferVideo(*this, [this] {
        // The other way was taken while the video showed: a game pays once.
        if (!PanelParts::Usable(X3diamonBTN) && X3diamonBTN) return;
        const int v = 3 * StoredLevel();
        Pay(v);
        if (!Gamecontroll::instance) return;
        if (v <= 0) {
            Gamecontroll::instance->Restart();
            return;
        }
        if (UIEffect::instance) UIEffect::instance->SpawnCoinObj();
        Gamecontroll::instance->RestartDelay();
    });
}

void GameoverPanel::Leaderboadactive() {
    if (BridgeController::instance) BridgeController::instance->ShowLeaderBoard();
}

void GameoverPanel::Rate() {
    if (!BridgeController::instance) return;
    if (Prefs::GetInt("Rate") == 1) {
        BridgeController::instance->Moregames();
        return;
    }
    BridgeController::instance->RateGame(nullptr);
    if (DataControll::instance) DataControll::instance->Rategame("rated");
}
