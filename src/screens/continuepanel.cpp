#include "screens/continuepanel.h"

#include "board/boardevents.h"
#include "board/gamecontroll.h"
#include "player/datacontroll.h"
#include "player/diamonmanager.h"
#include "screens/lostclock.h"
#include "screens/panelparts.h"
#include "services/bridgecontroller.h"
#include "themes/audiocontroll.h"

using KorvanePlay::Bridge::BridgeController;

Ref<ContinuePanel> ContinuePanel::instance;

namespace {
float Balance() {
    return DiamonManager::instance ? DiamonManager::instance->diamon() : Prefs::GetFloat(DiamonManager::kKey);
}
bool VideoReady() {
    return BridgeController::instance && BridgeController::instance->IsRewardedAdAvailable();
}
}  // namespace

int ContinuePanel::continuediamonprice() {
    return Prefs::HasKey(kPriceKey) ? Prefs::GetInt(kPriceKey) : kDefaultPrice;
}

void ContinuePanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    BoardEvents& ev = BoardEvents::Get();
    ev.continueOffered.Connect(*this, [this] {
        gameObject().SetActive(true);
        RestartAnimation("continuetable");
        RunClock();
    });
    ev.continued.Connect(*this, [this] { gameObject().SetActive(false); });
}

// A video may load, or fail to, while the offer is up: the diamonds button follows it.
void ContinuePanel::Update() {
    RefreshDiamondsOffer();
}

void ContinuePanel::RefreshDiamondsOffer() {
    const bool video = VideoReady();
    if (WatchBTN && PanelParts::Usable(WatchBTN) != video) PanelParts::SetUsable(WatchBTN, video);
    if (!DiamondsBTN) return;
    if (DiamondsBTN->activeSelf() == video) DiamondsBTN->SetActive(!video);
    if (video) return;
    const int price = continuediamonprice();
    if (DiamondsPrice) DiamondsPrice->text = std::to_string(price);
    const bool covers = Balance() >= static_cast<float>(price);
    if (PanelParts::Usable(DiamondsBTN) != covers) PanelParts::SetUsable(DiamondsBTN, covers);
}

void ContinuePanel::ContinueForDiamonds() {
    const int price = continuediamonprice();
    if (!gameObject().activeInHierarchy() || VideoReady() || Balance() < static_cast<float>(price)) return;
    if (!Gamecontroll::instance) return;
    Gamecontroll::instance->TakeContinue();
    // The cleared board is on disk before the price is taken: a kill in between may give the
    // continue away, never take the diamonds and bring the full board back.
    if (DataControll* data = DataControll::instance.get()) data->SaveBoardNow();
    if (DiamonManager::instance) DiamonManager::instance->DiamonAdd(static_cast<float>(-price));
}

void ContinuePanel::RunClock() {
    RefreshDiamondsOffer();
    if (LostClock::instance) LostClock::instance->Active(0.1f, false, 0);
    if (ScoreText)
        ScoreText->text =
            "Score : " + std::to_string(Gamecontroll::instance ? Gamecontroll::instance->Score : 0);
    Image* circle = CirlerClock ? CirlerClock->GetComponent<Image>() : nullptr;
    Ref<ContinuePanel> self(this);
    if (circle) {
        TweenRef seq = Tweens::Sequence(&gameObject());
        seq.Append(Tweens::Fill(*circle, 0, static_cast<float>(TimeValue)).SetEase(Ease::Linear));
        seq.OnStart([self, circle] {
            circle->fillAmount = 1;
            if (self && self->RestartBTN) self->RestartBTN->SetActive(false);
        });
    }
    if (Clocktext) Clocktext->text = std::to_string(TimeValue);
    RT().routines.Start(this, RunClockNumber());
}

Routine ContinuePanel::RunClockNumber() {
    while (TimeValue > 1) {
        --TimeValue;
        AudioControll::PlayEffect(&AudioControll::Demnguoc);
        if (Clocktext) Clocktext->text = std::to_string(TimeValue);
        co_await WaitSeconds(1);
        if (TimeValue == 10 && RestartBTN) RestartBTN->SetActive(true);
        if (TimeValue < 2) {
            if (Clocktext) Clocktext->text = "0";
            co_await WaitSeconds(1);
            gameObject().SetActive(false);  // ends this routine too, as the panel's routines stop
            if (Gamecontroll::instance) Gamecontroll::instance->Restart();
            co_return;
        }
    }
}
