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
    Random scatter(kSeed);
    const Vec3 lo = botLeft->position();
    const Vec3 hi = topRight->position();
    const Vec3 spawn = coinParent->position();
    std::vector<Ref<Object>> coins;
    // With reduced motion the diamonds fade in and out at the counter instead of flying.
    const bool still = Motion::Reduced();
    for (int i = 0; i < kCoins; ++i) {
        const float x = scatter.Range(lo.x, hi.x);
        const float y = scatter.Range(lo.y, hi.y);
        const float s = scatter.Range(0.75f, 1.25f);
        Object* coin =
            ObjectPooler::Instance ? ObjectPooler::Instance->SpawnFromPool(kPoolTag, spawn, {}) : nullptr;
        if (!coin) continue;
        // A diamond still hopping for an earlier burst would hide itself under this one when it lands.
        Tweens::KillAll(*coin);
        if (auto* hop = coin->GetComponent<JumpObject>()) RT().routines.StopAll(hop);
        coin->SetParent(coinParent.get(), true);
        Image* img = coin->GetComponent<Image>();
        if (img) img->color.a = 1;
        if (still) {
            coin->SetPosition(target->position());
            coin->SetLocalScale({s, s, 1});
            if (img) {
                img->color.a = 0;
                Tweens::Color(*img, Color::White(), Motion::kFade);
            }
        } else {
            coin->SetLocalScale({0, 0, 0});
            const Vec3 to{x, y, spawn.z};
            Tweens::Move(*coin, to, 0.5f * Vec3::Distance(spawn, to) / unit).SetEase(Ease::Linear);
            Tweens::Scale(*coin, s, 0.1f).SetEase(Ease::Linear);
        }
        coins.push_back(coin);
    }
    co_await WaitSeconds(0.5);
    for (Ref<Object>& coin : coins) {
        // A diamond a later burst took over may have landed already: it goes with that burst only.
        bool mine = coin && coin->activeInHierarchy();
        if (mine && still) {
            Ref<Object> c = coin;
            if (Image* img = coin->GetComponent<Image>())
                Tweens::Color(*img, Color(1, 1, 1, 0), Motion::kFade).OnComplete([c] {
                    if (c) c->SetActive(false);
                });
            else
                coin->SetActive(false);
        } else if (mine && target && coinParent) {
            auto* jump = coin->GetComponent<JumpObject>();
            if (!jump) jump = &coin->AddComponent<JumpObject>();
            const Vec3 dest = target->position();
            jump->Jump(dest, coin->position().x - coinParent->position().x,
                       0.1f * Vec3::Distance(coin->position(), dest) / unit);
        }
        co_await WaitSeconds(0.02);
    }
}
