#include "screens/congratulationpanel.h"

#include "board/boardevents.h"
#include "board/gamecontroll.h"
#include "platform/particles.h"
#include "player/diamonmanager.h"
#include "screens/panelparts.h"

Ref<CongratulationPanel> CongratulationPanel::instance;

namespace {
Text* FirstText(Object* o) {
    return o ? o->GetComponentInChildren<Text>() : nullptr;
}
void Pay(int v) {
    if (DiamonManager::instance) DiamonManager::instance->DiamonAdd(static_cast<float>(v));
}
}  // namespace

int CongratulationPanel::diamonvalue() {
    return Prefs::HasKey(kGiftKey) ? Prefs::GetInt(kGiftKey) : kFirstGift;
}
void CongratulationPanel::diamonvalue(int v) {
    Prefs::SetInt(kGiftKey, v);
}

void CongratulationPanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    _active = false;
    BoardEvents& ev = BoardEvents::Get();
    ev.newHighest.Connect(*this, [this](int value, bool gift) { LoadInfomation(value, gift); });
    // Hidden by the board (its continue path, or the continue offer taken): the next number opens
    // the panel afresh.
    for (Signal<>* hidden : {&ev.congratulationClosed, &ev.continued})
        hidden->Connect(*this, [this] {
            gameObject().SetActive(false);
            _active = false;
            shown_ = Buttons::None;
        });
    ev.restarting.Connect(*this, [] { diamonvalue(kFirstGift); });
    ev.congratulationShown.Add(*this, [this] { return gameObject().activeInHierarchy(); });
}

void CongratulationPanel::LoadInfomation(int value, bool cochiahetcho5) {
    if (Gamecontroll::instance) Gamecontroll::instance->ChangeColor(false);
    _valuechecktut = value;
    gameObject().SetActive(true);
    const bool gift = HasGift(value, cochiahetcho5);
    ShowButtons(gift ? Buttons::Gift : Buttons::Plain);
    if (DiamonGift) DiamonGift->SetActive(gift);
    if (gift) {
        const int g = diamonvalue();
        if (Text* t = FirstText(DiamonGift)) t->text = "+ " + std::to_string(g);
        Pay(g);
        diamonvalue(diamonvalue() + 5);
    }
    if (ScoreText) ScoreText->text = std::to_string(value);
    if (!_active) {
        _active = true;
        RestartAnimation("congrat");
        if (Particles) {
            Particles->SetActive(true);
            if (auto* ps = Particles->GetComponent<ParticleSystem>()) ps->Play();
        }
    }
}

// Buttons that do not apply are scaled to zero and put away, so an animation still bringing them
// in cannot show them. The kind's animation runs at every opening, and again when a number of the
// other kind arrives while the panel is up: the panel always has a button to leave by.
void CongratulationPanel::ShowButtons(Buttons kind) {
    const bool gift = kind == Buttons::Gift;
    for (Object* b : {ContinueX3BTN, NothanskBTN})
        if (b) {
            b->SetActive(gift);
            if (!gift) b->SetLocalScale({0, 0, 0});
        }
    if (ContinueBTN) {
        ContinueBTN->SetActive(!gift);
        if (gift) ContinueBTN->SetLocalScale({0, 0, 0});
    }
    if (!_active || shown_ != kind) RestartAnimation(gift ? "congratx3" : "congratnogift");
    shown_ = kind;
}

void CongratulationPanel::OffCongraction() {
    if (Gamecontroll::instance) Gamecontroll::instance->StartCheckLost();
    _active = false;
    if (Gamecontroll::instance) Gamecontroll::instance->ChangeColor(true);
    RewardItem();
    if (Particles) Particles->SetActive(false);
}

void CongratulationPanel::RewardItem() {
    BoardEvents::Get().unlockCheck.Emit(_valuechecktut);
}

void CongratulationPanel::X3diamongift() {
    PanelParts::OfferVideo(*this, [this] {
        RewardItem();
        PlayAnimationBackwards("congrat");
        PlayAnimationBackwards("congratx3");
        // The gift already grew when the panel opened: the video pays twice the next one.
        Pay(2 * diamonvalue());
        OffCongraction();
        // Closed through the board, so a countdown the panel took away comes back.
        if (Gamecontroll::instance) Gamecontroll::instance->CloseCongratulation();
    });
}

bool CongratulationPanel::giftShown() const {
    return DiamonGift && DiamonGift->activeSelf() && gameObject().activeInHierarchy();
}

std::string CongratulationPanel::giftText() const {
    Text* t = FirstText(DiamonGift);
    return t ? t->text : "";
}
