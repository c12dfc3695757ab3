// 2D physics components over one Box2D world (kept out of this header).
//
// Units: 100 canvas units are one metre. A Body is a dynamic body on its object; a BoxCollider
// without a Body on its object (or a parent) is static. Code that moves an object with a body
// moves the body with it (a teleport that also drops the body's velocity). Contact-begin and
// trigger-enter events are collected during a step and delivered after it to both objects.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

class PhysicsWorld;
class b2World;

struct Collision2D {
    Object* gameObject = nullptr;     // the other object
    BoxCollider* collider = nullptr;  // the other collider
};

enum Constraints : unsigned { None = 0, FreezePositionX = 1, FreezeRotation = 2 };

class Body : public Component {
  public:
    Body();
    ~Body() override;

    float gravityScale() const { return gravityScale_; }
    void SetGravityScale(float g);
    float mass() const;
    void SetMass(float m);
    Vec2 velocity() const;  // canvas units per second
    void SetVelocity(Vec2 v);
    bool simulated() const { return simulated_; }
    void SetSimulated(bool s);
    unsigned constraints() const { return constraints_; }
    void SetConstraints(unsigned c);
    // Fast bodies check for tunnelling against other moving bodies.
    void SetBullet(bool b);
    bool IsAwake() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  protected:
    void EnabledChanged() override;

  private:
    friend class PhysicsWorld;
    friend class BoxCollider;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    float gravityScale_ = 1;
    float mass_ = 1;
    bool simulated_ = true;
    bool bullet_ = false;
    unsigned constraints_ = None;
};

class BoxCollider : public Component {
  public:
    BoxCollider();
    ~BoxCollider() override;

    Vec2 size() const { return size_; }
    void SetSize(Vec2 s);
    Vec2 offset() const { return offset_; }
    void SetOffset(Vec2 o);
    bool isTrigger() const { return trigger_; }
    void SetTrigger(bool t);
    float friction = 0.2f;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void SetEnabledCollider(bool e);
    bool colliderEnabled() const { return colliderEnabled_; }

  protected:
    void EnabledChanged() override;

  private:
    friend class PhysicsWorld;
    friend class Body;
    void Rebuild();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Vec2 size_{100, 100};
    Vec2 offset_{};
    bool trigger_ = false;
    bool colliderEnabled_ = true;
};

class PhysicsWorld {
  public:
    explicit PhysicsWorld(Vec2 gravity = {0, -981});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr float kUnitsPerMetre = 100.0f;
    // Box2D's own profile timers, which the game goes without: the benchmarks turn them back on
    // for the bare engine they compare against.
    static void UseBox2DTimers(bool on);

    // Runs the fixed steps due for `dt` seconds, each followed by its callbacks.
    void Advance(float dt);
    void Step();
    int stepsTaken() const { return steps_; }
    // With no body or collider left, starts over with a new world: what Box2D keeps between bodies
    // (its proxy tree, its pools) would otherwise make a new screen play differently after an old one.
    void ResetIfEmpty();
    Vec2 gravity() const { return gravity_; }

    struct Impl;
    Impl& impl() { return *impl_; }
    // The engine itself, for benchmarks that measure it bare beside the game.
    b2World& engine();

    void Add(Body* b);
    void Remove(Body* b);
    void Add(BoxCollider* c);
    void Remove(BoxCollider* c);
    // Something a step reads from the game may have changed: the next step syncs every body and
    // collider. While nothing has and every body sleeps, a step leaves the game as it is.
    void Touch() { changed_ = true; }

  private:
    void Sync();
    void SyncBody(Body& b);
    void SyncCollider(BoxCollider& c);
    void DestroyFixture(BoxCollider& c);
    void DestroyBody(Body& b);
    void WriteBack();
    void Deliver();
    std::unique_ptr<Impl> impl_;
    Vec2 gravity_;
    float accumulator_ = 0;
    int steps_ = 0;
    bool changed_ = true;
    bool anyAwake_ = true;  // after the last step
};
