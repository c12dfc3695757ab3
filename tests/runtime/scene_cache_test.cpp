// The scene keeps world transforms, the lookup by name and the frame's walks between frames; after
// any sequence of changes each must read exactly as if worked out again from scratch.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>

#include "platform/runtime.h"

namespace {
bool Same(Vec3 a, Vec3 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// From scratch: folds up the parents as the transform is defined.
Vec3 RefScale(const Object& o) {
    Vec3 s = o.localScale();
    for (const Object* p = o.Parent(); p; p = p->Parent())
        s = {s.x * p->localScale().x, s.y * p->localScale().y, s.z * p->localScale().z};
    return s;
}
Vec3 RefEuler(const Object& o) {
    Vec3 e = o.localEulerAngles();
    for (const Object* p = o.Parent(); p; p = p->Parent())
        e = e + p->localEulerAngles();
    return e;
}
Vec3 RefPosition(const Object& o) {
    const Object* p = o.Parent();
    if (!p) return o.localPosition();
    Vec3 pp = RefPosition(*p), ps = RefScale(*p), l = o.localPosition();
    return {pp.x + l.x * ps.x, pp.y + l.y * ps.y, pp.z + l.z * ps.z};
}
// The hierarchy walk: roots in creation order, parents before children; active first.
Object* RefFind(const Scene& scene, const std::string& name, const std::vector<Object*>& all) {
    std::vector<Object*> roots;
    for (Object* o : all)
        if (detail::IsAlive(o->Id()) && !o->Parent() && !o->destroyPending()) roots.push_back(o);
    std::sort(roots.begin(), roots.end(),
              [](Object* a, Object* b) { return a->Id().serial < b->Id().serial; });
    Object* inactive = nullptr;
    std::function<Object*(Object*)> walk = [&](Object* o) -> Object* {
        if (o->name == name) {
            if (o->activeInHierarchy()) return o;
            if (!inactive) inactive = o;
        }
        for (Object* ch : o->Children())
            if (Object* f = walk(ch)) return f;
        return nullptr;
    };
    (void)scene;
    for (Object* r : roots)
        if (Object* f = walk(r)) return f;
    return inactive;
}

struct SceneCache : ::testing::Test {
    Runtime rt{Runtime::Options{}};
};
}  // namespace

// Seeded runs of random edits on a small tree: moves, scales and turns (through both setters),
// reparenting, sibling moves, activation, renames into and out of a shared name, and destruction.
TEST_F(SceneCache, WorldTransformsAndLookupsMatchAFreshWalkAfterEveryEdit) {
    const std::vector<std::string> names = {"a", "b", "deal", "column-0", "label"};
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
        auto real = [&] { return std::uniform_real_distribution<float>(-3, 3)(rng); };
        std::vector<Object*> all;
        for (int i = 0; i < 14; ++i) {
            Object* parent = all.empty() || pick(4) == 0 ? nullptr : all[pick(all.size())];
            all.push_back(&rt.scene.CreateObject(names[pick(names.size())], parent));
        }
        std::vector<Object*> live = all;
        // A destroyed object is freed: whether one lives is asked by the id it had, not through it.
        std::map<Object*, ObjectId> ids;
        for (Object* o : all)
            ids[o] = o->Id();
        for (int step = 0; step < 300; ++step) {
            Object& o = *live[pick(live.size())];
            switch (pick(10)) {
                case 0:
                    o.SetLocalPosition({real() * 100, real() * 100, real()});
                    break;
                case 1:
                    o.SetLocalScale({real(), real(), 1});
                    break;
                case 2:
                    o.SetLocalEulerAngles({0, real() * 90, real() * 90});
                    break;
                case 3:
                    o.SetPosition({real() * 50, real() * 50, 0});
                    break;
                case 4: {
                    Object* p = live[pick(live.size())];
                    bool cycle = false;
                    for (Object* q = p; q; q = q->Parent())
                        cycle = cycle || q == &o;
                    if (!cycle) o.SetParent(pick(3) == 0 ? nullptr : p, pick(2) == 0);
                    break;
                }
                case 5:
                    o.SetSiblingIndex(static_cast<int>(pick(4)));
                    break;
                case 6:
                    o.SetActive(!o.activeSelf());
                    break;
                case 7:
                    o.name = names[pick(names.size())];
                    break;
                case 8:
                    if (pick(8) == 0 && live.size() > 4) {
                        Destroy(o);
                        if (pick(2) == 0) rt.scene.FlushDestroyed();
                    }
                    break;
                default:
                    o.SetLocalPosition(o.localPosition());  // the same value again
                    break;
            }
            std::erase_if(live, [&](Object* x) { return !detail::IsAlive(ids[x]); });
            for (Object* x : live) {
                ASSERT_TRUE(Same(x->position(), RefPosition(*x))) << x->name << " at step " << step;
                ASSERT_TRUE(Same(x->lossyScale(), RefScale(*x))) << x->name << " at step " << step;
                ASSERT_TRUE(Same(x->eulerAngles(), RefEuler(*x))) << x->name << " at step " << step;
            }
            for (const std::string& n : names)
                ASSERT_EQ(rt.scene.Find(n), RefFind(rt.scene, n, live)) << n << " at step " << step;
            ASSERT_EQ(rt.scene.Find("nobody"), nullptr);
        }
        rt.scene.Clear();
    }
}

namespace {
std::vector<std::string>* g_log = nullptr;
struct Quiet : Component {};  // keeps the empty Update and OnGUI
struct Ticking : Component {
    std::string id;
    void Update() override { g_log->push_back(id); }
};
struct Painting : Component {
    std::string id;
    void OnGUI(Gui&) override { g_log->push_back("gui " + id); }
};
}  // namespace

// Components of classes without an Update are left out of the walk once seen; the others keep
// their creation order, including ones made after the walk has learned which classes to skip.
TEST_F(SceneCache, TheUpdateWalkKeepsCreationOrderAndSkipsOnlyEmptyDefaults) {
    std::vector<std::string> log;
    g_log = &log;
    auto ticking = [&](const std::string& id) {
        auto& t = NewObject(id).AddComponent<Ticking>();
        t.id = id;
        return &t;
    };
    NewObject("q1").AddComponent<Quiet>();
    ticking("t1");
    NewObject("q2").AddComponent<Quiet>();
    Ticking* t2 = ticking("t2");
    NewObject("p1").AddComponent<Painting>().id = "p1";
    rt.Frame(1.0 / 60);
    rt.BuildFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"t1", "t2", "gui p1"}));

    log.clear();
    NewObject("q3").AddComponent<Quiet>();
    ticking("t3");
    t2->enabled = false;
    rt.Frame(1.0 / 60);
    t2->enabled = true;
    rt.Frame(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"t1", "t3", "t1", "t2", "t3"}));

    // Destruction waits for the end of the frame.
    log.clear();
    Destroy(t2->gameObject());
    rt.Frame(1.0 / 60);
    rt.Frame(1.0 / 60);
    rt.BuildFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"t1", "t2", "t3", "t1", "t3", "gui p1"}));
    g_log = nullptr;
}
