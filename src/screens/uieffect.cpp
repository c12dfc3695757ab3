#include "screens/uieffect.h"

#include "board/boardevents.h"
#include "board/objectpooler.h"
#include "screens/jumpobject.h"

Ref<UIEffect> UIEffect::instance;

void UIEffect::Awake() {
    // A second effect is left alone; it just does not register.
    if (instance) return;
    instance = this;
    BoardEvents::Get().chainPaid.Connect(*this, [this] { SpawnCoinObj(); });
}

void UIEffect::SpawnCoinObj() {
    RT().routines.Start(this, SpawnCoin());
}

Routine UIEffect::SpawnCoin() {
    if (!botLeft || !topRight || !coinParent || !target) co_return;
    // Over any panel that opened after the counter was built.
    gameObject().SetAsLastSibling();
    Rand().InitState(kSeed);
    const Vec3 lo = botLeft->position();
    const Vec3 hi = topRight->position();
    const Vec3 spawn = coinParent->position();
    std::vector<Ref<Object>> coins;
    for (int i = 0; i < kCoins; ++i) {
        const float x = Rand().Range(lo.x, hi.x);
        const float y = Rand().Range(lo.y, hi.y);
        const float s = Rand().Range(0.75f, 1.25f);
        Object* coin =
            ObjectPooler::Instance ? ObjectPooler::Instance->SpawnFromPool(kPoolTag, spawn, {}) : nullptr;
        if (!coin) continue;
        // A diamond still hopping for an earlier burst would hide itself under this one when it lands.
        Tweens::KillAll(*coin);
        if (auto* hop = coin->GetComponent<JumpObject>()) RT().routines.StopAll(hop);
        coin->SetParent(coinParent.get(), true);
        coin->SetLocalScale({0, 0, 0});
        const Vec3 to{x, y, spawn.z};
        Tweens::Move(*coin, to, 0.5f * Vec3::Distance(spawn, to) / unit).SetEase(Ease::Linear);
        Tweens::Scale(*coin, s, 0.1f).SetEase(Ease::Linear);
        coins.push_back(coin);
    }
    co_await WaitSeconds(0.5);
    for (Ref<Object>& coin : coins) {
        // A diamond a later burst took over may have landed already: it hops with that burst only.
        if (coin && coin->activeInHierarchy() && target && coinParent) {
            auto* jump = coin->GetComponent<JumpObject>();
            if (!jump) jump = &coin->AddComponent<JumpObject>();
            const Vec3 dest = target->position();
            jump->Jump(dest, coin->position().x - coinParent->position().x,
                       0.1f * Vec3::Distance(coin->position(), dest) / unit);
        }
        co_await WaitSeconds(0.02);
    }
}
