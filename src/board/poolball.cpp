#include "board/poolball.h"

#include <algorithm>

#include "platform/log.h"

Ref<PoolBall> PoolBall::poolball;

void PoolBall::Awake() {
    ClaimSingleInstance(poolball, *this);  // the remaining steps run either way
    BallActive.clear();
    BallNotActive.clear();
    if (!Ball) return;
    for (int i = 0; i < size; ++i) {
        Object& b = RT().scene.Instantiate(Ball, &gameObject());
        DeActiveBall(b);
    }
}

Object* PoolBall::GetBall(Vec3 position) {
    std::erase_if(BallNotActive, [](const Ref<Object>& r) { return !r; });
    if (BallNotActive.empty()) {
        LogError("PoolBall: every ball is in play, none to lend");
        return nullptr;
    }
    Ref<Object> b = BallNotActive.front();
    BallNotActive.erase(BallNotActive.begin());
    BallActive.push_back(b);
    ++lent;
    // A ball may have gone back mid-move (lifted, shrinking away): it comes out as a fresh, falling ball.
    Tweens::KillAll(*b);
    b->SetActive(true);
    b->SetLocalScale(Vec3::One());
    b->SetPosition(position);
    if (auto* box = b->GetComponent<BoxCollider>()) box->SetEnabledCollider(true);
    if (auto* body = b->GetComponent<Body>()) {
        body->SetSimulated(true);
        body->SetVelocity({0, 0});
    }
    return b.get();
}

void PoolBall::DeActiveBall(Object& ball) {
    auto it = std::find(BallActive.begin(), BallActive.end(), Ref<Object>(&ball));
    if (it != BallActive.end()) {
        BallActive.erase(it);
    } else if (std::find(BallNotActive.begin(), BallNotActive.end(), Ref<Object>(&ball)) !=
               BallNotActive.end()) {
        // Two ends of one ball (a merge and the continue's clearing) must not lend it twice later.
        ball.SetActive(false);
        return;
    }
    BallNotActive.push_back(&ball);
    ball.SetActive(false);
}
