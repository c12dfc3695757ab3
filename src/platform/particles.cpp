/*
 * Creates the child images in Awake and reuses them for each burst. Play sends them out from the
 * centre with random directions and speeds, and Update moves, scales and fades them until the
 * lifetime ends, then hides them. The number of particles is fixed by Awake, so changing count
 * afterwards has no effect.
 */
#include "platform/particles.h"

#include <cmath>
#include <numbers>

void ParticleSystem::Awake() {
    for (int i = 0; i < count; ++i) {
        Object& o = RT().scene.CreateObject("particle", &gameObject());
        o.SetSize({size, size});
        auto& img = o.AddComponent<Image>();
        img.sprite = sprite;
        img.raycastTarget = false;
        o.SetActive(false);
        parts_.push_back({&o, &img, {}, Color::White()});
    }
}

void ParticleSystem::Play() {
    if (Motion::Reduced()) return;  // bursts are all motion
    age_ = 0;
    playing_ = true;
    for (size_t i = 0; i < parts_.size(); ++i) {
        P& p = parts_[i];
        float a = rng_.Range(0.0f, 2 * std::numbers::pi_v<float>);
        float s = rng_.Range(speedMin, speedMax);
        p.vel = {std::cos(a) * s, std::sin(a) * s};
        p.color = colors.empty() ? Color::White() : colors[i % colors.size()];
        p.obj->SetLocalPosition({});
        p.obj->SetLocalScale(Vec3::One());
        p.img->color = p.color;
        p.obj->SetActive(true);
    }
}

void ParticleSystem::Update() {
    if (!playing_) return;
    float dt = Time::deltaTime();
    age_ += dt;
    // A lifetime of zero or less ends the burst on its first Update instead of dividing by zero.
    float t = lifetime > 0 ? age_ / lifetime : 1;
    if (t >= 1) {
        playing_ = false;
        for (P& p : parts_)
            p.obj->SetActive(false);
        return;
    }
    for (P& p : parts_) {
        p.vel.y += gravity * dt;
        Vec3 lp = p.obj->localPosition();
        p.obj->SetLocalPosition({lp.x + p.vel.x * dt, lp.y + p.vel.y * dt, 0});
        float sc = 1 + (endScale - 1) * t;
        p.obj->SetLocalScale({sc, sc, 1});
        // The fade starts slowly: at t = 0.5 the particle still has 75% of its alpha.
        p.img->color.a = p.color.a * (1 - t * t);
    }
}
