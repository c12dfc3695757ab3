#include "skills/itemcontroller.h"

#include <algorithm>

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
#include "skills/getitempopup.h"
#include "themes/audiocontroll.h"
#include "themes/shoppanel.h"

using KorvanePlay::Bridge::BridgeController;

Ref<Itemcontroller> Itemcontroller::instance;

struct Itemcontroller::PaidSkill {
    int skill;
    const char* usedKey;
    const char* paidKey;
    const char* priceKey;
    int basePrice;
    int step;
};

const Itemcontroller::PaidSkill Itemcontroller::kSkill1{
    1, "itemsp1", "skill1usediamon", "Item1diamonvalue", kPrice1, kStep1};
const Itemcontroller::PaidSkill Itemcontroller::kSkill2{
    2, "itemsp2", "skill2usediamon", "Item2diamonvalue", kPrice2, kStep2};

namespace {

Object* Child(Object* button, size_t index) {
    if (!button || button->Children().size() <= index) return nullptr;
    return button->Children()[index];
}

void ShowChild(Object* button, size_t index, bool shown) {
    if (Object* c = Child(button, index)) c->SetActive(shown);
}

void SetInteractable(Object* button, bool on) {
    if (!button) return;
    if (auto* b = button->GetComponent<Button>()) b->interactable = on;
    // A button that cannot be pressed looks it.
    if (auto* img = button->GetComponent<Image>()) img->color.a = on ? 1.0f : 0.45f;
}

// Skills 1 and 2: the price badge while the next press pays, the free badge before.
void ShowPriceBadge(Object* button, bool pays, int price) {
    ShowChild(button, 1, pays);
    ShowChild(button, 2, !pays);
    if (!pays) return;
    if (Object* badge = Child(button, 1))
        if (auto* t = badge->GetComponentInChildren<Text>()) t->text = std::to_string(price);
}

// The ball with the highest number: columns in board order, each bottom first; the first of equal
// highest numbers wins.
Object* HighestBall(const Gamecontroll& g) {
    Object* best = nullptr;
    int bestId = 0;
    for (size_t i = 0; i < g.Colum.size(); ++i)
        for (const Ref<Object>& o : g.ColumAt(static_cast<int>(i)).Balllist) {
            if (!o) continue;
            int id = o->GetComponent<Ball>()->IDBall;
            if (!best || id > bestId) best = o.get(), bestId = id;
        }
    return best;
}

bool Listed(const Gamecontroll& g, const Object& ball) {
    for (size_t i = 0; i < g.Colum.size(); ++i)
        if (g.ColumAt(static_cast<int>(i)).Holds(ball)) return true;
    return false;
}

float Balance() {
    return DiamonManager::instance ? DiamonManager::instance->diamon() : Prefs::GetFloat(DiamonManager::kKey);
}

void Spend(int price) {
    if (DiamonManager::instance)
        DiamonManager::instance->DiamonAdd(-static_cast<float>(price));
    else
        Prefs::SetFloat(DiamonManager::kKey, Balance() - static_cast<float>(price));
}
}  // namespace

bool Itemcontroller::Unlocked(int skill) {
    return Prefs::GetInt("tut" + std::to_string(skill) + "skill") == 1;
}

void Itemcontroller::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    BoardEvents& ev = BoardEvents::Get();
    ev.firstLaunch.Connect(*this, [this] {
        Item1diamonvalue(kPrice1);
        Item2diamonvalue(kPrice2);
    });
    ev.restarting.Connect(*this, [this] { ResetItem(); });
    ev.removedBallsStanding.Add(*this, [this] { return RemovedBallsStanding(); });
    ShowUnlocked();
}

void Itemcontroller::Start() {
    CheckItem();
    Ballcolor = Color(1, 0.2f, 0.4f, 1);
}

void Itemcontroller::ShowUnlocked() {
    // Hidden until the tutorial unlocks them.
    Object* buttons[] = {Item1BTN, Item2BTN, Item3BTN};
    for (int k = 0; k < 3; ++k)
        if (buttons[k]) buttons[k]->SetActive(Unlocked(k + 1));
}

int Itemcontroller::Price(int skill) const {
    const PaidSkill& s = skill == 1 ? kSkill1 : kSkill2;
    // An absent or damaged price (a store from before the skills) must not make a paid use free.
    return std::max(Prefs::GetInt(s.priceKey), s.basePrice);
}

bool Itemcontroller::Pays(const PaidSkill& s) {
    // Paid mode left on with the use not spent (a stored state) pays too.
    return TextFlag(s.usedKey) || IntFlag(s.paidKey);
}

bool Itemcontroller::CanPay(int skill) const {
    return !Pays(skill == 1 ? kSkill1 : kSkill2) || Balance() >= static_cast<float>(Price(skill));
}

// ---- readiness ----------------------------------------------------------------------------------

bool Itemcontroller::AtRest() const {
    const Gamecontroll* g = Gamecontroll::instance.get();
    if (!g) return false;
    if (g->DrawActive || g->Choise || g->BallChoise || g->moveBall || !g->canmove) return false;
    for (size_t i = 0; i < g->Colum.size(); ++i)
        if (g->ColumAt(static_cast<int>(i)).mergesRunning > 0) return false;
    // A restore or a game over holds the board file; the board is not the player's yet.
    if (DataControll::instance && DataControll::instance->boardHeld()) return false;
    return removals_.empty();
}

bool Itemcontroller::Covered() const {
    const Gamecontroll* g = Gamecontroll::instance.get();
    if (!g || g->_CheckADS || RT().gameTimeHeld()) return true;
    const BoardEvents& ev = BoardEvents::Get();
    if (ev.pauseMenuOpen.Any() || ev.pauseMenuShowing.Any() || ev.shopOpen.Any() ||
        ev.leaderboardShown.Any() || ev.congratulationShown.Any() || ev.gameLost.Any())
        return true;
    for (const Ref<Object>* panel : {&g->_ContinuePanel, &g->_GameOverPanel, &g->_CongratulationPanel})
        if (*panel && (*panel)->activeInHierarchy()) return true;
    return GetItemPopup::instance && GetItemPopup::instance->Shown();
}

bool Itemcontroller::Ready() const {
    return AtRest() && !Covered();
}

// ---- the skills ---------------------------------------------------------------------------------

Itemcontroller::Plan Itemcontroller::PlanSkill1() const {
    Plan plan;
    const Gamecontroll& g = *Gamecontroll::instance;
    const Columcontroll* tallest = nullptr;
    int best = 0;
    for (size_t i = 0; i < g.Colum.size(); ++i) {
        const Columcontroll& c = g.ColumAt(static_cast<int>(i));
        if (c.Count() > best) tallest = &c, best = c.Count();
    }
    if (!tallest) return plan;
    const Object* highest = HighestBall(g);
    for (const Ref<Object>& o : tallest->Balllist)
        if (o && o.get() != highest) plan.doomed.push_back(o);
    // The balls stay solid while they fade: a highest ball among them rests on them, then falls.
    plan.hang = false;
    plan.charged = best >= 2;
    return plan;
}

Itemcontroller::Plan Itemcontroller::PlanAbove(bool onlyBottom) const {
    Plan plan;
    const Gamecontroll& g = *Gamecontroll::instance;
    const Object* highest = HighestBall(g);
    for (size_t i = 0; i < g.Colum.size(); ++i) {
        const auto& list = g.ColumAt(static_cast<int>(i)).Balllist;
        int count = static_cast<int>(list.size());
        int kept = onlyBottom ? std::min(count, 1) : std::max(count - 2, 0);
        for (int k = kept; k < count; ++k)
            if (list[size_t(k)] && list[size_t(k)].get() != highest) plan.doomed.push_back(list[size_t(k)]);
    }
    // They touch nothing while they fade, so the balls above fall at once.
    plan.hang = true;
    return plan;
}

void Itemcontroller::Pay(const PaidSkill& s) {
    if (!Pays(s)) return;  // the free use
    int price = Price(s.skill);
    Spend(price);
    Prefs::SetInt(s.priceKey, price + s.step);
    IntFlag(s.paidKey, true);
}

void Itemcontroller::UsePaid(const PaidSkill& s, const Plan& plan) {
    // Nothing to take (a board of one ball): nothing is charged and the use is kept.
    if (plan.doomed.empty() || !CanPay(s.skill)) return;
    Apply(plan);
    // The board without the doomed balls is on disk before the use is spent: a kill in between
    // may give a removal away, never take diamonds for balls that come back.
    if (DataControll* data = DataControll::instance.get()) data->SaveBoardNow();
    if (plan.charged) Pay(s);
    TextFlag(s.usedKey, true);
    CheckItem();
}

void Itemcontroller::Item1() {
    if (Ready()) UsePaid(kSkill1, PlanSkill1());
}

void Itemcontroller::Item2() {
    if (Ready()) UsePaid(kSkill2, PlanAbove(false));
}

void Itemcontroller::Item3() {
    if (!Ready()) return;
    if (_Item3used()) {
        // The offer holds the countdown, which cannot be held in the half second it takes to
        // appear: it would run out under the offer.
        const BoardEvents& ev = BoardEvents::Get();
        if (ev.countdownActive.Any() && !ev.countdownShown.Any()) return;
        if (GetItemPopup::instance) GetItemPopup::instance->Open();
        CheckItem();
        return;
    }
    UseItem3();
}

void Itemcontroller::UseItem3() {
    Plan plan = PlanAbove(true);
    if (!plan.doomed.empty()) {
        _Item3used(true);
        Apply(plan);
    }
    CheckItem();
}

void Itemcontroller::AddSkill3() {
    Gamecontroll* g = Gamecontroll::instance.get();
    if (!g) return;
    g->_CheckADS = true;
    Ref<Itemcontroller> self(this);
    auto rewarded = [self] {
        if (!self) return;
        Itemcontroller& me = *self;
        if (ShopPanel::instance && ShopPanel::instance->watchvideovalue() <= 4)
            ShopPanel::instance->watchvideovalue(ShopPanel::instance->watchvideovalue() + 1);
        if (!me._addeditem3) {
            me._addeditem3 = true;
            if (GetItemPopup::instance) GetItemPopup::instance->Close();
            me._Item3used(false);
            me.CheckItem();
            // The video itself covered the board; only the board's own state may hold the use back,
            // and then it stays granted for a later press.
            if (me.AtRest()) me.UseItem3();
        }
        if (AudioControll::instance) AudioControll::instance->ChangeMusicContinue();
        if (Gamecontroll::instance) Gamecontroll::instance->_CheckADS = false;
        if (BridgeController::instance) BridgeController::instance->TrackingDataGame("Reward");
    };
    auto closed = [] {
        if (Gamecontroll::instance) Gamecontroll::instance->_CheckADS = false;
    };
    if (BridgeController::instance)
        BridgeController::instance->ShowRewardedAd(rewarded, closed);
    else
        closed();
}

void Itemcontroller::CheckItem() {
    ShowPriceBadge(Item1BTN, Pays(kSkill1), Price(1));
    ShowPriceBadge(Item2BTN, Pays(kSkill2), Price(2));
    if (!Item3BTN) return;
    bool spent = _Item3used();
    ShowChild(Item3BTN, 1, spent);
    if (_addeditem3 && spent)
        SetInteractable(Item3BTN, false);
    else if (!_addeditem3 && !spent)
        SetInteractable(Item3BTN, true);
}

void Itemcontroller::CheckItem3() {
    _Item3used(true);
    CheckItem();
}

void Itemcontroller::ResetItem() {
    _Skill1useDiamon(false);
    _Skill2useDiamon(false);
    Item1diamonvalue(kPrice1);
    Item2diamonvalue(kPrice2);
    _addeditem3 = false;
    _Item1used(false);
    _Item2used(false);
    _Item3used(false);
    SetInteractable(Item1BTN, true);
    SetInteractable(Item2BTN, true);
}

// ---- the removal effect -------------------------------------------------------------------------

void Itemcontroller::Apply(const Plan& plan) {
    Gamecontroll& g = *Gamecontroll::instance;
    auto doomed = [&](const Ref<Object>& o) {
        return std::find(plan.doomed.begin(), plan.doomed.end(), o) != plan.doomed.end();
    };
    // One step: the doomed balls leave their columns and the rest are renumbered in this frame, so
    // the board file written at its end holds none of them.
    for (size_t i = 0; i < g.Colum.size(); ++i) {
        Columcontroll& col = g.ColumAt(static_cast<int>(i));
        std::erase_if(col.Balllist, [&](const Ref<Object>& o) { return !o || doomed(o); });
        int row = 0;
        for (const Ref<Object>& o : col.Balllist) {
            Ball& b = *o->GetComponent<Ball>();
            Ball::Freeze(*o);
            b.body().SetSimulated(true);
            b.IDrow = ++row;
            // Links to a ball that is going are renewed by the next contact.
            if (doomed(b.BallTop)) b.BallTop = nullptr;
            if (doomed(b.BallDown)) b.BallDown = nullptr;
        }
    }
    for (const Ref<Object>& o : plan.doomed) {
        Ball& b = *o->GetComponent<Ball>();
        b.BallTop = nullptr;
        b.BallDown = nullptr;
        if (plan.hang) {
            if (b.BallBox) b.BallBox->SetEnabledCollider(false);
            b.body().SetSimulated(false);
        }
    }
    removals_.push_back(plan.doomed);
    RT().routines.Start(this, RemoveIE(plan.doomed, plan.hang));
    // A use that leaves no column full takes the countdown away.
    g.StartCheckLost();
    if (DataControll::instance) DataControll::instance->SaveDataBall();
}

bool Itemcontroller::Mine(const Object& ball) const {
    // A game over may have taken the ball back to the pool already, and it may be lent again.
    const Gamecontroll* g = Gamecontroll::instance.get();
    return ball.activeInHierarchy() && g && !Listed(*g, ball) && g->BallChoise.get() != &ball;
}

bool Itemcontroller::RemovedBallsStanding() const {
    for (const auto& batch : removals_)
        for (const Ref<Object>& o : batch)
            if (o && Mine(*o))
                if (auto* box = o->GetComponent<BoxCollider>(); box && box->colliderEnabled()) return true;
    return false;
}

bool Itemcontroller::Removing(const Object& ball) const {
    for (const auto& batch : removals_)
        for (const Ref<Object>& o : batch)
            if (o.get() == &ball) return Mine(ball);
    return false;
}

Routine Itemcontroller::RemoveIE(std::vector<Ref<Object>> balls, bool hang) {
    for (const Ref<Object>& o : balls)
        if (o && Mine(*o))
            if (Image* img = o->GetComponent<Ball>()->BallImage) Tweens::Color(*img, Ballcolor, kFadeSeconds);
    co_await WaitSeconds(kFadeSeconds);
    for (const Ref<Object>& o : balls)
        if (o && Mine(*o)) Ball::Stretch(*o, kStretchSeconds);  // a fade with reduced motion
    co_await WaitSeconds(kStretchSeconds);
    for (const Ref<Object>& o : balls) {
        if (!o || !Mine(*o)) continue;
        Object& ball = *o;
        Tweens::KillAll(ball);
        if (ObjectPooler::Instance)
            if (Object* fx = ObjectPooler::Instance->SpawnFromPool("deleteball", ball.position(), {}))
                if (auto* ps = fx->GetComponent<ParticleSystem>()) ps->Play();
        Ball::Unstretch(ball);
        if (hang) {
            if (auto* box = ball.GetComponent<BoxCollider>()) box->SetEnabledCollider(true);
            if (auto* body = ball.GetComponent<Body>()) body->SetSimulated(true);
        }
        if (Image* img = ball.GetComponent<Ball>()->BallImage) img->color = Color::White();
        if (PoolBall::poolball) PoolBall::poolball->DeActiveBall(ball);
        AudioControll::PlayEffect(&AudioControll::No);
    }
    std::erase(removals_, balls);
    if (DataControll::instance) DataControll::instance->SaveDataBall();
}
