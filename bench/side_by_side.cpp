/*
 * Turns timed rounds into benchmark counters and sets up what is timed. The report functions
 * convert the totals of a Side to microseconds and divide by a goal, so that over_goal above 1
 * means a missed goal in each of them. Board brings a real session to a known arrangement of
 * balls; CloneWorld then copies its physics world, and StepBare steps the copy without any game
 * code. A clone shows the board as it was when copied, so it has to be taken after the balls are
 * placed or thrown.
 */
#include "side_by_side.h"

#include <box2d/box2d.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "app/session.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "board/savedboard.h"
#include "platform/physics.h"

namespace Bench {

namespace {
// Sets the counters that both reports share. A bare side that measured nothing gives ratio 0
// instead of a division by zero.
void Both(benchmark::State& state, const Side& game, const Side& bare) {
    const double g = game.Each() * 1e6, b = bare.Each() * 1e6;
    state.counters["game_us"] = g;
    state.counters["bare_us"] = b;
    state.counters["ratio"] = b > 0 ? g / b : 0;
}
}  // namespace

// Both has to run first, because over_goal is computed from the ratio counter it stores. With 30
// us against 12 us and a goal of 2.5, the ratio is 2.5 and over_goal is 1.
void Report(benchmark::State& state, const Side& game, const Side& bare, double goal) {
    Both(state, game, bare);
    state.counters["goal"] = goal;
    state.counters["over_goal"] = state.counters["ratio"] / goal;
}

void ReportAbsolute(benchmark::State& state, const Side& game, const Side& bare, double limitUs) {
    Both(state, game, bare);
    state.counters["goal_us"] = limitUs;
    // Only the game side counts here: 50 us against a limit of 40 gives 1.25, whatever the ratio
    // is.
    state.counters["over_goal"] = game.Each() * 1e6 / limitUs;
}

void ReportFigure(benchmark::State& state, const char* name, double figure, double goal, bool atLeast) {
    state.counters[name] = figure;
    state.counters["goal"] = goal;
    // The division is turned round for a lower bound, so that above 1 still means missed: 5000
    // against at least 2500 gives 0.5. A figure of 0 becomes 1e9, so a run that measured nothing
    // fails its goal.
    state.counters["over_goal"] = atLeast ? (figure > 0 ? goal / figure : 1e9) : figure / goal;
}

namespace {
template <class T>
std::vector<T*> Listed(T* first) {
    std::vector<T*> out;
    for (T* x = first; x; x = x->GetNext())
        out.push_back(x);
    // Box2D lists the newest first: made in reverse, the copy lists them in the same order.
    std::reverse(out.begin(), out.end());
    return out;
}
}  // namespace

// Only reads the source. No contact listener or user data is carried over, so stepping the copy
// cannot call back into the game. Contacts are not copied either; Box2D finds them again when the
// copy is stepped.
std::unique_ptr<b2World> CloneWorld(b2World& source) {
    auto world = std::make_unique<b2World>(source.GetGravity());
    world->SetAllowSleeping(source.GetAllowSleeping());
    world->SetWarmStarting(source.GetWarmStarting());
    world->SetContinuousPhysics(source.GetContinuousPhysics());
    world->SetSubStepping(source.GetSubStepping());
    std::unordered_map<b2Body*, b2Body*> copies;
    for (b2Body* b : Listed(source.GetBodyList())) {
        b2BodyDef d;
        d.type = b->GetType();
        d.position = b->GetPosition();
        d.angle = b->GetAngle();
        d.linearVelocity = b->GetLinearVelocity();
        d.angularVelocity = b->GetAngularVelocity();
        d.linearDamping = b->GetLinearDamping();
        d.angularDamping = b->GetAngularDamping();
        d.allowSleep = b->IsSleepingAllowed();
        d.awake = b->IsAwake();
        d.fixedRotation = b->IsFixedRotation();
        d.bullet = b->IsBullet();
        d.enabled = b->IsEnabled();
        d.gravityScale = b->GetGravityScale();
        b2Body* c = world->CreateBody(&d);
        for (b2Fixture* f : Listed(b->GetFixtureList())) {
            b2FixtureDef fd;
            // CreateFixture clones the shape, so the copy does not depend on the source's fixtures
            // staying alive.
            fd.shape = f->GetShape();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.restitutionThreshold = f->GetRestitutionThreshold();
            fd.density = f->GetDensity();
            fd.isSensor = f->IsSensor();
            fd.filter = f->GetFilterData();
            c->CreateFixture(&fd);
        }
        // Has to follow the fixtures: CreateFixture recalculates the mass from density and would
        // overwrite a mass set earlier. Box2D ignores SetMassData on bodies that are not dynamic.
        if (d.type == b2_dynamicBody) {
            b2MassData md;
            b->GetMassData(&md);
            c->SetMassData(&md);
        }
        c->SetAwake(d.awake);
        copies[b] = c;
    }
    // Joints come after all the bodies, since both ends are looked up in the map from source body
    // to copy. Anchors, axis and reference angle are taken from the joint itself, not worked out
    // from the present pose, so translation and limits are measured from the same zero.
    for (b2Joint* j : Listed(source.GetJointList())) {
        if (j->GetType() != b2JointType::e_prismaticJoint) continue;  // the only kind the game makes
        auto* p = static_cast<b2PrismaticJoint*>(j);
        b2PrismaticJointDef jd;
        jd.bodyA = copies[p->GetBodyA()];
        jd.bodyB = copies[p->GetBodyB()];
        jd.localAnchorA = p->GetLocalAnchorA();
        jd.localAnchorB = p->GetLocalAnchorB();
        jd.localAxisA = p->GetLocalAxisA();
        jd.referenceAngle = p->GetReferenceAngle();
        jd.enableLimit = p->IsLimitEnabled();
        jd.lowerTranslation = p->GetLowerLimit();
        jd.upperTranslation = p->GetUpperLimit();
        jd.enableMotor = p->IsMotorEnabled();
        jd.maxMotorForce = p->GetMaxMotorForce();
        jd.motorSpeed = p->GetMotorSpeed();
        jd.collideConnected = p->GetCollideConnected();
        world->CreateJoint(&jd);
    }
    return world;
}

void StepBare(b2World& world) {
    // The game's own step: 1/60 s, 12 velocity and 10 position iterations, on the engine as it
    // comes (its profile timers running).
    PhysicsWorld::UseBox2DTimers(true);
    world.Step(PhysicsWorld::kStep, 12, 10);
    PhysicsWorld::UseBox2DTimers(false);
}

// The folder name is made of `what` and the process id, and any folder of that name is deleted
// first. Two boards alive at once in one process therefore need different names.
Board::Board(int ballsPerColumn, const char* what) {
    dir = (std::filesystem::temp_directory_path() /
           ("tumbloo-bench-" + std::string(what) + "-" + std::to_string(::getpid())))
              .string();
    std::filesystem::remove_all(dir);
    SessionOptions o;
    o.dataDir = dir;
    session_ = std::make_unique<Session>(std::move(o));
    session_->rt().store().SetString("tut", "tut");
    session_->StartGamePlay();
    session_->Advance(3.5);
    Gamecontroll& g = *Gamecontroll::instance;
    // Empties the columns of the balls the game dealt, so that only the balls placed below remain.
    // With ballsPerColumn 0 the board is left without them.
    for (Object* c : g.Colum) {
        auto& list = c->GetComponent<Columcontroll>()->Balllist;
        for (auto& b : list)
            PoolBall::poolball->DeActiveBall(*b);
        list.clear();
    }
    for (int row = 0; row < ballsPerColumn; ++row) {
        // Seven numbers are set aside per column: column 0 counts down from the maximum, column 1
        // from the maximum less 7, and row 6 of column 4 gets the maximum less 34. An eighth row
        // would repeat the number at the bottom of the next column.
        for (int c = 0; c < 5; ++c)
            g.PlaceBall(g.ColumAt(c), SavedBoard::kMaxBallNumber - row - c * 7);
        session_->Advance(0.6);
    }
    session_->Advance(3.0);
}

Board::~Board() {
    session_.reset();
    std::filesystem::remove_all(dir);
}

}  // namespace Bench
