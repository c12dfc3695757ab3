/*
 * Keeps game objects and a Box2D world in step, converting between canvas units and metres.
 * Component setters store a value, sometimes pass it straight to the engine, and mark the world
 * changed, so that the next Step syncs. A Step builds or updates engine bodies and fixtures,
 * advances the engine, writes positions back to the objects and then delivers the contacts queued
 * meanwhile. The engine owns its bodies, fixtures and joints; components hold plain pointers to
 * them, which have to be cleared whenever the engine object goes.
 */
#include "platform/physics.h"

#include <box2d/box2d.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/runtime.h"

namespace {
// A distance of 250 canvas units is 2.5 metres in the engine, and velocities scale the same way.
constexpr float kM = PhysicsWorld::kUnitsPerMetre;
b2Vec2 ToB2(Vec2 v) {
    return {v.x / kM, v.y / kM};
}
// Compares bit patterns with no tolerance, so even the smallest movement counts as a change.
template <class T>
bool Same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

// Box2D times every step and island with gettimeofday for a profile (b2World::GetProfile) that
// nothing here reads; that was a tenth of a step. These take the place of its timer: the library
// calls it through its PLT, so the executable's definitions win, and they reach the library's own
// only when asked to. Where a build of the library binds its own (-Bsymbolic), its timer stays.
namespace {
std::atomic<bool> box2dTimers{false};
template <class Fn>
Fn LibraryTimer(const char* symbol) {
    // RTLD_NEXT starts the search after this executable, so it finds the library's function and
    // not the replacement below, which would call itself. A symbol that isn't found gives null,
    // which the callers check.
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, symbol));
}
void LibraryReset(b2Timer* t) {
    static const auto fn = LibraryTimer<void (*)(b2Timer*)>("_ZN7b2Timer5ResetEv");
    if (fn) fn(t);
}
}  // namespace

void PhysicsWorld::UseBox2DTimers(bool on) {
    box2dTimers = on;
}
b2Timer::b2Timer() : m_start_sec(0), m_start_usec(0) {
    if (box2dTimers) LibraryReset(this);
}
void b2Timer::Reset() {
    if (box2dTimers) LibraryReset(this);
}
float b2Timer::GetMilliseconds() const {
    if (!box2dTimers) return 0;
    static const auto fn = LibraryTimer<float (*)(const b2Timer*)>("_ZNK7b2Timer15GetMillisecondsEv");
    return fn ? fn(this) : 0;
}

struct Body::Impl {
    PhysicsWorld* world = nullptr;
    b2Body* body = nullptr;
    b2Joint* joint = nullptr;  // keeps x fixed
    Vec3 synced{};             // object position after the last write-back or teleport
    bool massDirty = true;
    // What the last write-back started from and left: while the body sleeps and neither it nor
    // the object has moved since, writing back again would change nothing.
    bool written = false;
    b2Vec2 writtenFrom{};
    float writtenAngle = 0;
    uint64_t writtenVersion = 0;
};

// fixture and host are set and cleared together. host equals own for a static collider, and is the
// Body's engine body otherwise.
struct BoxCollider::Impl {
    PhysicsWorld* world = nullptr;
    b2Fixture* fixture = nullptr;
    b2Body* host = nullptr;  // the body the fixture sits on
    b2Body* own = nullptr;   // a static body of our own when the object has no Body
    Vec3 synced{};
    bool dirty = true;
};

// The ids are kept beside the pointers so that Deliver can tell whether both objects still live
// before it follows a pointer.
struct ContactEvent {
    ObjectId a, b;
    BoxCollider* ca;
    BoxCollider* cb;
    bool trigger;
};

class ContactCollector : public b2ContactListener {
  public:
    // Runs inside the engine's step, while the world is locked and bodies can't be created or
    // destroyed, so it only queues the event for Deliver. The user data is the collider pointer
    // stored by SyncCollider. One sensor of the two is enough to make the contact a trigger for
    // both sides.
    void BeginContact(b2Contact* contact) override {
        auto* ca = reinterpret_cast<BoxCollider*>(contact->GetFixtureA()->GetUserData().pointer);
        auto* cb = reinterpret_cast<BoxCollider*>(contact->GetFixtureB()->GetUserData().pointer);
        if (!ca || !cb) return;
        bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
        events.push_back({ca->gameObject().Id(), cb->gameObject().Id(), ca, cb, trigger});
    }
    std::vector<ContactEvent> events;
};

struct PhysicsWorld::Impl {
    explicit Impl(Vec2 g) : world(ToB2(g)) {
        world.SetContactListener(&contacts);
        b2BodyDef def;
        def.type = b2_staticBody;
        anchor = world.CreateBody(&def);
    }
    b2World world;
    b2Body* anchor;  // no fixture: the frozen-x joints hang on it
    ContactCollector contacts;
    std::vector<Body*> bodies;
    std::vector<BoxCollider*> colliders;
};

// ---- Body ----

Body::Body() : impl_(std::make_unique<Impl>()) {}
Body::~Body() {
    if (impl_->world) impl_->world->Remove(this);
}

namespace {
// The world is null before a component is added and after it is removed; there is then nothing to
// wake.
void Touch(PhysicsWorld* world) {
    if (world) world->Touch();
}
}  // namespace

// Only registers with the world; the engine body is made by the next sync. Without a runtime the
// component stays unregistered, and its setters just store their values.
void Body::Awake() {
    gameObject().WatchForPhysics();
    if (HasRuntime()) RT().physics.Add(this);
}
void Body::OnEnable() {
    Touch(impl_->world);
}
void Body::OnDisable() {
    Touch(impl_->world);
}
void Body::EnabledChanged() {
    Touch(impl_->world);
}

void Body::SetGravityScale(float g) {
    gravityScale_ = g;
    Touch(impl_->world);
    if (impl_->body) impl_->body->SetGravityScale(g);
}
float Body::mass() const {
    return mass_;
}
void Body::SetMass(float m) {
    mass_ = std::max(0.0001f, m);
    // The engine gets the new mass in the last pass of Sync, once the fixtures are in place.
    impl_->massDirty = true;
    Touch(impl_->world);
}
Vec2 Body::velocity() const {
    if (!impl_->body) return {};
    b2Vec2 v = impl_->body->GetLinearVelocity();
    return {v.x * kM, v.y * kM};
}
// Works only while an engine body exists, that is, after a sync has built one; before that the
// call is ignored. The explicit wake matters for a zero velocity, which Box2D doesn't take as a
// reason to wake a body.
void Body::SetVelocity(Vec2 v) {
    if (!impl_->body) return;
    impl_->body->SetLinearVelocity(ToB2(v));
    impl_->body->SetAwake(true);
    Touch(impl_->world);
}
void Body::SetSimulated(bool s) {
    simulated_ = s;
    Touch(impl_->world);
}
void Body::SetConstraints(unsigned c) {
    if (c == constraints_) return;
    constraints_ = c;
    Touch(impl_->world);
    if (impl_->body) {
        impl_->body->SetFixedRotation((c & FreezeRotation) != 0);
        // Dropping the joint makes the next SyncBody decide afresh: if x is still frozen, a new
        // joint is made at the body's position at that time.
        if (impl_->joint) {
            impl_->world->impl().world.DestroyJoint(impl_->joint);
            impl_->joint = nullptr;
        }
    }
}
void Body::SetBullet(bool b) {
    bullet_ = b;
    if (impl_->body) impl_->body->SetBullet(b);
    Touch(impl_->world);
}
bool Body::IsAwake() const {
    return impl_->body && impl_->body->IsAwake();
}

// ---- BoxCollider ----

BoxCollider::BoxCollider() : impl_(std::make_unique<Impl>()) {}
BoxCollider::~BoxCollider() {
    if (impl_->world) impl_->world->Remove(this);
}
void BoxCollider::Awake() {
    gameObject().WatchForPhysics();
    if (HasRuntime()) RT().physics.Add(this);
}
void BoxCollider::OnEnable() {
    Touch(impl_->world);
}
void BoxCollider::OnDisable() {
    Touch(impl_->world);
}
void BoxCollider::EnabledChanged() {
    Touch(impl_->world);
}
// Size, offset and trigger state are fixed into the fixture when it is made, so a change flags it
// for replacement in SyncCollider. friction is a plain field read at that same moment, so
// assigning it alone doesn't alter an existing fixture.
void BoxCollider::Rebuild() {
    impl_->dirty = true;
    Touch(impl_->world);
}
void BoxCollider::SetSize(Vec2 s) {
    if (s == size_) return;
    size_ = s;
    Rebuild();
}
void BoxCollider::SetOffset(Vec2 o) {
    if (o == offset_) return;
    offset_ = o;
    Rebuild();
}
void BoxCollider::SetTrigger(bool t) {
    if (t == trigger_) return;
    trigger_ = t;
    Rebuild();
}
void BoxCollider::SetEnabledCollider(bool e) {
    colliderEnabled_ = e;
    Touch(impl_->world);
}

// ---- World ----

PhysicsWorld::PhysicsWorld(Vec2 gravity) : impl_(std::make_unique<Impl>(gravity)), gravity_(gravity) {}

b2World& PhysicsWorld::engine() {
    return impl_->world;
}

// Components may outlive the world. Clearing their world pointer keeps their destructors from
// calling Remove on it; the engine objects themselves are freed with b2World.
PhysicsWorld::~PhysicsWorld() {
    for (Body* b : impl_->bodies)
        b->impl_->world = nullptr, b->impl_->body = nullptr, b->impl_->joint = nullptr;
    for (BoxCollider* c : impl_->colliders)
        c->impl_->world = nullptr, c->impl_->fixture = nullptr;
}

// Adding the same component twice is harmless, as the second call finds the world already set.
void PhysicsWorld::Add(Body* b) {
    if (b->impl_->world) return;
    b->impl_->world = this;
    impl_->bodies.push_back(b);
    changed_ = true;
}
void PhysicsWorld::Add(BoxCollider* c) {
    if (c->impl_->world) return;
    c->impl_->world = this;
    impl_->colliders.push_back(c);
    changed_ = true;
}
void PhysicsWorld::Remove(Body* b) {
    // Fixtures on it go with it; their colliders rebuild on their next sync.
    for (BoxCollider* c : impl_->colliders)
        if (c->impl_->host == b->impl_->body && b->impl_->body)
            c->impl_->fixture = nullptr, c->impl_->host = nullptr;
    DestroyBody(*b);
    std::erase(impl_->bodies, b);
    b->impl_->world = nullptr;
    changed_ = true;
}
void PhysicsWorld::Remove(BoxCollider* c) {
    DestroyFixture(*c);
    std::erase(impl_->colliders, c);
    c->impl_->world = nullptr;
    changed_ = true;
}

// The engine frees the fixtures along with the body, so each collider hosted on it must forget its
// pointers first. SyncCollider then sees no fixture and builds one when a host is available again.
void PhysicsWorld::DestroyBody(Body& b) {
    auto& bi = *b.impl_;
    if (!bi.body) return;
    for (BoxCollider* c : impl_->colliders)
        if (c->impl_->host == bi.body) c->impl_->fixture = nullptr, c->impl_->host = nullptr;
    impl_->world.DestroyBody(bi.body);  // its joint goes with it
    bi.body = nullptr;
    bi.joint = nullptr;
    bi.written = false;
}

// May be called with nothing built. The fixture goes before the static body that may carry it, and
// a Body's engine body is left alone because only own belongs to the collider.
void PhysicsWorld::DestroyFixture(BoxCollider& c) {
    auto& ci = *c.impl_;
    if (ci.fixture && ci.host) ci.host->DestroyFixture(ci.fixture);
    ci.fixture = nullptr;
    ci.host = nullptr;
    if (ci.own) impl_->world.DestroyBody(ci.own);
    ci.own = nullptr;
}

// Makes, removes or teleports the engine body to match the object. Turning the body off destroys
// it along with its velocity, so turning it on again starts it at rest at the object's current
// position.
void PhysicsWorld::SyncBody(Body& b) {
    auto& bi = *b.impl_;
    Object& o = b.gameObject();
    bool want = b.IsActiveAndEnabled() && b.simulated() && !o.destroyPending();
    if (!want) {
        if (bi.body) DestroyBody(b);
        return;
    }
    Vec3 p = o.position();
    if (!bi.body) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = ToB2(p.xy());
        def.angle = o.eulerAngles().z * b2_pi / 180.0f;
        def.gravityScale = b.gravityScale_;
        def.fixedRotation = (b.constraints_ & FreezeRotation) != 0;
        def.bullet = b.bullet_;
        bi.body = impl_->world.CreateBody(&def);
        bi.synced = p;
        bi.written = false;
        bi.massDirty = true;
    } else if (!(p == bi.synced)) {
        // Moved by code (a tween, a respawn): teleport and forget the old motion.
        bi.body->SetTransform(ToB2(p.xy()), bi.body->GetAngle());
        bi.body->SetLinearVelocity({0, 0});
        bi.body->SetAngularVelocity(0);
        bi.body->SetAwake(true);
        bi.synced = p;
        bi.written = false;
        // The old joint would pull the body back to its former x. The block below makes a new one
        // at the new place if x is still frozen.
        if (bi.joint) {
            impl_->world.DestroyJoint(bi.joint);
            bi.joint = nullptr;
        }
    }
    // A prismatic joint along (0, 1) leaves only vertical travel, and it also holds the angle at
    // referenceAngle. The anchor body sits unrotated at the origin, so the body's world position
    // serves directly as the anchor's local point.
    if ((b.constraints_ & FreezePositionX) && !bi.joint) {
        b2PrismaticJointDef jd;
        jd.bodyA = impl_->anchor;
        jd.bodyB = bi.body;
        jd.localAnchorA = bi.body->GetPosition();
        jd.localAnchorB = {0, 0};
        jd.localAxisA = {0, 1};
        jd.referenceAngle = bi.body->GetAngle();
        jd.collideConnected = false;
        bi.joint = impl_->world.CreateJoint(&jd);
    } else if (!(b.constraints_ & FreezePositionX) && bi.joint) {
        impl_->world.DestroyJoint(bi.joint);
        bi.joint = nullptr;
    }
}

// Picks the body that carries the fixture: the engine body of the object's Body, or a static one
// of its own when there is no Body. The SyncBody pass has to come first, since a Body without an
// engine body leaves its collider without a fixture.
void PhysicsWorld::SyncCollider(BoxCollider& c) {
    auto& ci = *c.impl_;
    Object& o = c.gameObject();
    bool want = c.IsActiveAndEnabled() && c.colliderEnabled_ && !o.destroyPending();
    if (!want) {
        if (ci.fixture || ci.own) DestroyFixture(c);
        return;
    }
    Body* body = o.GetComponent<Body>();
    b2Body* host = (body && body->impl_->body) ? body->impl_->body : nullptr;
    bool needOwn = !body;  // a Body that is off (not simulated) takes its colliders with it
    if (body && !host) {
        DestroyFixture(c);
        return;
    }
    Vec3 p = o.position();
    // A static collider that moved takes its body along, and the fixture can stay as it is.
    if (needOwn && ci.own && !(p == ci.synced)) {
        ci.own->SetTransform(ToB2(p.xy()), 0);
        ci.synced = p;
    }
    // The fixture is kept only if it sits on the host wanted now. Gaining or losing a Body changes
    // that host and forces a rebuild, even when the collider itself isn't dirty.
    bool rightHost = ci.fixture && (needOwn ? ci.host == ci.own && ci.own : ci.host == host);
    if (rightHost && !ci.dirty) return;
    DestroyFixture(c);
    if (needOwn) {
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = ToB2(p.xy());
        ci.own = impl_->world.CreateBody(&def);
        ci.synced = p;
        host = ci.own;
    }
    b2PolygonShape shape;
    // SetAsBox takes half extents in metres, so a 100 by 100 collider gives 0.5 and 0.5. The lower
    // limit keeps a zero size from making a degenerate polygon.
    shape.SetAsBox(std::max(0.001f, c.size_.x * 0.5f / kM), std::max(0.001f, c.size_.y * 0.5f / kM),
                   ToB2(c.offset_), 0);
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.density = 1;
    fd.friction = c.friction;
    fd.restitution = 0;
    fd.isSensor = c.trigger_;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    ci.fixture = host->CreateFixture(&fd);
    ci.host = host;
    ci.dirty = false;
    // Box2D recomputes the body's mass from its fixtures when one is added, which overwrites the
    // mass set by the game.
    if (body) body->impl_->massDirty = true;
}

// The order counts: bodies first, because colliders attach to them, and masses last, because new
// fixtures reset them.
void PhysicsWorld::Sync() {
    for (Body* b : impl_->bodies)
        SyncBody(*b);
    for (BoxCollider* c : impl_->colliders)
        SyncCollider(*c);
    for (Body* b : impl_->bodies) {
        auto& bi = *b->impl_;
        if (!bi.body || !bi.massDirty) continue;
        b2MassData md;
        bi.body->GetMassData(&md);
        float area = md.mass > 0 ? md.mass : 1;  // density 1: mass equals the area
        // Rescales the inertia from the area to the wanted mass. A 200 by 100 collider has an area
        // of 2 and an inertia of about 0.83; with a mass of 3 that becomes 0.83 / 2 * 3, about
        // 1.25. The centre of mass is then put at the body's origin, whatever the collider
        // offsets.
        md.I = md.I / area * b->mass_;
        md.mass = b->mass_;
        md.center = {0, 0};
        bi.body->SetMassData(&md);
        bi.massDirty = false;
    }
}

// Copies engine positions to the objects and notes whether any body is awake, which decides if the
// next Step may skip its work. That note is taken before the early continue, so it covers each
// existing body.
void PhysicsWorld::WriteBack() {
    anyAwake_ = false;
    for (Body* b : impl_->bodies) {
        auto& bi = *b->impl_;
        if (!bi.body) continue;
        anyAwake_ = anyAwake_ || bi.body->IsAwake();
        b2Vec2 p = bi.body->GetPosition();
        const float angle = bi.body->GetAngle();
        Object& o = b->gameObject();
        if (bi.written && !bi.body->IsAwake() && o.transformVersion() == bi.writtenVersion &&
            Same(p, bi.writtenFrom) && Same(angle, bi.writtenAngle))
            continue;
        Vec3 cur = o.position();
        o.SetPosition({p.x * kM, p.y * kM, cur.z});
        if (!(b->constraints_ & FreezeRotation)) {
            Vec3 e = o.localEulerAngles();
            e.z = angle * 180.0f / b2_pi;
            o.SetLocalEulerAngles(e);
        }
        // Read back from the object, not computed, because SyncBody compares exactly and would
        // take any rounding difference for a teleport and drop the velocity.
        bi.synced = o.position();
        bi.written = true;
        bi.writtenFrom = p;
        bi.writtenAngle = angle;
        // Taken after the writes above, so they don't count as a move by the game.
        bi.writtenVersion = o.transformVersion();
    }
}

// Swapping the queue out first leaves it empty for contacts that begin later. Each event is
// handled twice, once from each object's side.
void PhysicsWorld::Deliver() {
    std::vector<ContactEvent> events;
    events.swap(impl_->contacts.events);
    for (const ContactEvent& e : events) {
        for (int side = 0; side < 2; ++side) {
            ObjectId selfId = side == 0 ? e.a : e.b;
            ObjectId otherId = side == 0 ? e.b : e.a;
            BoxCollider* selfC = side == 0 ? e.ca : e.cb;
            BoxCollider* otherC = side == 0 ? e.cb : e.ca;
            // Checked for each side, since a handler on the first side may have destroyed either
            // object.
            if (!detail::IsAlive(selfId) || !detail::IsAlive(otherId)) continue;
            Object& self = selfC->gameObject();
            if (!self.activeInHierarchy()) continue;
            // Copy the list: a handler may add components.
            std::vector<Component*> comps;
            for (auto& c : self.Components())
                comps.push_back(c.get());
            for (Component* c : comps) {
                if (!c->enabled) continue;
                if (e.trigger)
                    c->OnTriggerEnter2D(*otherC);
                else
                    c->OnCollisionEnter2D(Collision2D{&otherC->gameObject(), otherC});
            }
        }
    }
}

void PhysicsWorld::Step() {
    // Nothing changed and everything sleeps: Box2D moves no body and begins no contact, so there
    // is nothing to sync, write back or deliver.
    const bool still = !changed_ && !anyAwake_;
    // Cleared before the sync and the handlers, so a Touch made by a handler stays set and makes
    // the next step sync.
    changed_ = false;
    if (!still) Sync();
    impl_->world.Step(kStep, 12, 10);
    ++steps_;
    if (still) return;
    WriteBack();
    Deliver();
}

// Both lists must be empty, because a registered component may hold pointers into the old engine
// world. The time left over is dropped too, so the new world starts from a full step.
void PhysicsWorld::ResetIfEmpty() {
    if (!impl_->bodies.empty() || !impl_->colliders.empty()) return;
    impl_ = std::make_unique<Impl>(gravity_);
    accumulator_ = 0;
}

// Time short of a full step is carried over: a dt of 0.04 s from zero runs two steps and keeps
// about 0.0067 s for the next call.
void PhysicsWorld::Advance(float dt) {
    accumulator_ += dt;
    // A hair of slack so a frame of exactly 1/60 s always takes exactly one step.
    while (accumulator_ + 1e-5f >= kStep) {
        accumulator_ -= kStep;
        Step();
    }
    // The slack can let a step run slightly early and leave a tiny negative remainder.
    if (accumulator_ < 0) accumulator_ = 0;
}
