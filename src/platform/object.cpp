/*
 * Holds a scene's objects as a parent tree, with their components, and runs the component hooks.
 * The Scene owns the objects and keeps side lists of raw pointers for names, starts, updates and
 * GUI calls. Destroy() just marks and queues an object; FlushDestroyed() later frees it through
 * DestroyNow(), which sets list entries to null so that a running walk keeps its positions. An
 * object caches its world transform and marks it dirty down the tree when a local value changes.
 * An ObjectId pairs a slot with a serial, so an id can outlive its object and still be tested.
 */
#include "platform/object.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include "platform/runtime.h"

namespace detail {
// Constant-initialised, so usable from any static initialiser.
std::vector<uint64_t> g_slotSerials;
namespace {
std::vector<uint32_t> g_freeSlots;
uint64_t g_serial = 0;
}  // namespace

// Serials go up and are not reused, while slots are. If the object with serial 5 leaves slot 2 and
// a new one takes it with serial 9, the old id no longer matches the slot. A serial of 0 marks a
// free slot, which is why counting starts at 1.
ObjectId AllocId(Object*) {
    ObjectId id;
    id.serial = ++g_serial;
    if (!g_freeSlots.empty()) {
        id.slot = g_freeSlots.back();
        g_freeSlots.pop_back();
    } else {
        id.slot = static_cast<uint32_t>(g_slotSerials.size());
        g_slotSerials.emplace_back();
    }
    g_slotSerials[id.slot] = id.serial;
    return id;
}

void FreeId(ObjectId id) {
    if (!IsAlive(id)) return;
    g_slotSerials[id.slot] = 0;
    g_freeSlots.push_back(id.slot);
}
}  // namespace detail

// ---- ObjectName ----

ObjectName& ObjectName::operator=(std::string s) {
    if (s == s_) return *this;
    // The scene needs the old name to find the entry to move in its name index, so it is saved
    // before the change.
    std::string old = std::move(s_);
    s_ = std::move(s);
    if (owner_->scene_) owner_->scene_->Renamed(*owner_, old);
    return *this;
}

std::ostream& operator<<(std::ostream& out, const ObjectName& n) {
    return out << n.s_;
}

// ---- Object ----

Object::~Object() {
    detail::FreeId(id_);
}

// The component is linked and listed before Register(), because that may call Awake() at once, and
// Awake() may look up its siblings. Both look-up caches are emptied, since a cached null could now
// be wrong.
void Object::AttachComponent(std::unique_ptr<Component> c) {
    c->object_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    lookup_.clear();
    hot_ = {};
    scene_->Register(raw);
}

// Finds the first attached component that `cast` accepts. The answer is cached per type, null
// included, in `lookup_`, and copied to a `hot_` slot that a look-up of another type may
// overwrite.
void* Object::LookUp(const std::type_info* key, void* (*cast)(Component*)) const {
    auto& hot = hot_[HotSlot(key)];
    for (const auto& entry : lookup_)
        if (entry.first == key) {
            hot = entry;
            return entry.second;
        }
    void* found = nullptr;
    for (auto& c : components_)
        if ((found = cast(c.get()))) break;
    lookup_.emplace_back(key, found);
    hot = lookup_.back();
    return found;
}

void Object::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// Works down the tree with the parent's state. Hooks run just where the effective state flips: a
// child with activeSelf_ false stays inactive when its parent turns on and gets no call. The new
// state is stored before the hooks, so they see it.
void Object::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        for (auto& c : components_) {
            if (now) {
                if (c->awoken_) c->OnEnable();
                if (!c->started_) scene_->QueueStart(c.get());
            } else {
                // Deactivation stops the component's routines, as a phone engine does.
                if (HasRuntime()) RT().routines.StopAll(c.get());
                if (c->awoken_) c->OnDisable();
            }
        }
    }
    for (Object* ch : children_)
        ch->RefreshActive(activeInHierarchy_);
}

void Object::SetParent(Object* parent, bool keepWorldPosition) {
    if (parent == parent_) return;
    // Checked before anything changes, so a throw leaves the tree as it was.
    for (Object* p = parent; p; p = p->parent_)
        if (p == this) throw std::logic_error("SetParent would make a cycle");
    // Read while the old parent still counts. With keepWorldPosition just the position is kept;
    // world scale and angles follow the new parent.
    Vec3 world = position();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    scene_->rootsDirty_ = true;
    worldDirty_ = false;  // so that the mark reaches the children too
    MarkWorldDirty();
    if (keepWorldPosition) SetPosition(world);
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

int Object::SiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Object::SetAsLastSibling() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    sib.push_back(this);
}

void Object::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // The object is out of the list by now: from A B C D, moving A to 2 leaves B C D and inserts
    // before D, giving B C A D. A negative index goes to the front, one past the end to the back.
    size_t at = std::min(static_cast<size_t>(std::max(index, 0)), sib.size());
    sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(at), this);
}

Object* Object::FindChild(const std::string& childName) const {
    for (Object* ch : children_) {
        if (ch->name == childName) return ch;
        if (Object* found = ch->FindChild(childName)) return found;
    }
    return nullptr;
}

void Object::SetLocal(Vec3& field, Vec3 value) {
    // Bit for bit: -0 and 0 are not the same value here.
    if (std::memcmp(&field, &value, sizeof value) == 0) return;
    field = value;
    MarkWorldDirty();
}

void Object::MarkWorldDirty() {
    // A dirty object's children are dirty already: a child's world values are only ever worked out
    // after its parent's.
    if (worldDirty_) return;
    worldDirty_ = true;
    ++transformVersion_;
    if (physicsWatched_ && HasRuntime()) RT().physics.Touch();
    for (Object* ch : children_)
        ch->MarkWorldDirty();
}

void Object::UpdateWorld() const {
    // The same sums in the same order as walking up from the object itself.
    Vec3 s = localScale_;
    Vec3 e = localEuler_;
    for (const Object* p = parent_; p; p = p->parent_) {
        s.x *= p->localScale_.x;
        s.y *= p->localScale_.y;
        s.z *= p->localScale_.z;
        e = e + p->localEuler_;
    }
    if (!parent_) {
        worldPosition_ = localPosition_;
    } else {
        // A parent at x 10 with scale 2 and a local x of 3 give 16. The parent's angles add to the
        // child's but do not turn its position.
        Vec3 pp = parent_->position();
        Vec3 ps = parent_->lossyScale();
        worldPosition_ = {pp.x + localPosition_.x * ps.x, pp.y + localPosition_.y * ps.y,
                          pp.z + localPosition_.z * ps.z};
    }
    worldScale_ = s;
    worldEuler_ = e;
    worldDirty_ = false;
}

void Object::SetPosition(Vec3 world) {
    if (!parent_) {
        SetLocalPosition(world);
        return;
    }
    Vec3 pp = parent_->position();
    Vec3 ps = parent_->lossyScale();
    // The inverse of UpdateWorld(): world 16 under a parent at 10 with scale 2 gives local 3. An
    // axis with parent scale 0 has no inverse, so its local value becomes 0.
    auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    SetLocalPosition({div(world.x - pp.x, ps.x), div(world.y - pp.y, ps.y), div(world.z - pp.z, ps.z)});
}

Rect Object::WorldRect() const {
    Vec3 s = lossyScale();
    Vec3 p = position();
    return {{p.x, p.y}, {size_.x * std::abs(s.x), size_.y * std::abs(s.y)}};
}

// ---- Scene ----

Scene::Scene() = default;

Scene::~Scene() {
    Clear();
}

void Scene::Clear() {
    // The whole world goes: order between objects does not matter, OnDestroy runs before any is freed.
    walking_ = 0;
    for (auto& o : objects_)
        for (auto& c : o->components_)
            if (c->awoken_) c->OnDestroy();
    for (auto& o : objects_)
        o->children_.clear();
    byName_.clear();
    for (auto& o : objects_)
        o->named_ = false;
    objects_.clear();
    components_.clear();
    startQueue_.clear();
    updaters_.clear();
    guis_.clear();
    pendingDestroy_.clear();
    roots_.clear();
    rootsDirty_ = true;
}

Object& Scene::CreateObject(std::string name, Object* parent) {
    auto obj = std::unique_ptr<Object>(new Object());
    obj->id_ = detail::AllocId(obj.get());
    obj->index_ = objects_.size();
    obj->name.s_ = std::move(name);
    obj->scene_ = this;
    Object& ref = *obj;
    objects_.push_back(std::move(obj));
    byName_[ref.name.s_].push_back(&ref);
    ref.named_ = true;
    if (parent) {
        ref.parent_ = parent;
        parent->children_.push_back(&ref);
        ref.activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        rootsDirty_ = true;
    }
    return ref;
}

// Takes `name` rather than reading it from the object, because after a rename the object already
// carries the new one. Empty entries are removed, so a name no object has is missing from the
// index.
void Scene::Unname(Object& obj, const std::string& name) {
    if (!obj.named_) return;
    auto it = byName_.find(name);
    if (it == byName_.end()) return;
    std::erase(it->second, &obj);
    if (it->second.empty()) byName_.erase(it);
    obj.named_ = false;
}

void Scene::Renamed(Object& obj, const std::string& oldName) {
    if (!obj.named_) return;  // not in the scene (any more)
    Unname(obj, oldName);
    byName_[obj.name.s_].push_back(&obj);
    obj.named_ = true;
}

// A class known to do nothing in Update() or OnGUI() is kept out of that list from the start.
// Inside Build() Awake() is put off, so that it sees the finished tree.
void Scene::Register(Component* c) {
    components_.push_back(c);
    const std::type_index type(typeid(*c));
    if (!noUpdate_.contains(type)) updaters_.push_back(c);
    if (!noGui_.contains(type)) guis_.push_back(c);
    if (c->object_->activeInHierarchy_) QueueStart(c);
    if (buildDepth_ == 0) {
        c->awoken_ = true;
        c->Awake();
    }
}

void Scene::QueueStart(Component* c) {
    if (c->startQueued_ || c->started_) return;
    c->startQueued_ = true;
    startQueue_.push_back(c);
}

void Scene::AwakeFrom(size_t first) {
    // Index loop: Awake may create more components (a pool filling itself); those are awoken by
    // their own Instantiate before it returns, and skipped here.
    for (size_t i = first; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c->awoken_) continue;
        c->awoken_ = true;
        c->Awake();
    }
}

// Components made by `build` are appended from `first` on and awoken together when it returns. The
// depth is lowered before AwakeFrom(), so at the outermost level a component attached in Awake()
// is awoken at once. It is lowered on a throw too, or later components would not be awoken on
// registration.
void Scene::Build(const std::function<void()>& build) {
    size_t first = components_.size();
    ++buildDepth_;
    try {
        build();
    } catch (...) {
        --buildDepth_;
        throw;
    }
    --buildDepth_;
    AwakeFrom(first);
}

Object& Scene::Instantiate(const Prefab& prefab, Object* parent) {
    Object* root = nullptr;
    Build([&] { root = &prefab(parent); });
    return *root;
}

void Scene::Destroy(Object& obj) {
    if (obj.destroyPending_) return;
    obj.destroyPending_ = true;
    if (obj.physicsWatched_ && HasRuntime()) RT().physics.Touch();
    if (!obj.parent_) rootsDirty_ = true;
    // The id is queued with the pointer, because the object may be freed earlier with its parent;
    // the pointer is then not touched.
    pendingDestroy_.emplace_back(&obj, obj.id_);
}

// Set on the root, as DestroyScreenObjects() tests roots alone and a child goes with its root.
void Scene::DontDestroyOnLoad(Object& obj) {
    Object* root = &obj;
    while (root->parent_)
        root = root->parent_;
    root->persistent_ = true;
}

void Scene::DestroyNow(Object& obj) {
    // Children first, so a parent never outlives the walk over its children list.
    while (!obj.children_.empty())
        DestroyNow(*obj.children_.back());
    for (auto& c : obj.components_) {
        if (HasRuntime()) RT().routines.StopAll(c.get());
        if (c->awoken_) c->OnDestroy();
    }
    if (HasRuntime()) RT().tweens.KillTarget(obj.id_);
    if (obj.parent_) {
        auto& sib = obj.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &obj), sib.end());
        obj.parent_ = nullptr;
    } else {
        rootsDirty_ = true;
    }
    Unname(obj, obj.name.s_);
    auto forget = [](std::vector<Component*>& list, Component* c) {
        auto it = std::find(list.begin(), list.end(), c);
        // Set to null, not erased: a walk in progress goes by index, and erasing would shift the
        // entries after this one. FlushDestroyed() erases the nulls once nothing is walking.
        if (it != list.end()) *it = nullptr;
    };
    for (auto& c : obj.components_) {
        forget(components_, c.get());
        forget(startQueue_, c.get());
        forget(updaters_, c.get());
        forget(guis_, c.get());
    }
    componentsDirty_ = true;
    size_t idx = obj.index_;
    std::unique_ptr<Object> owned = std::move(objects_[idx]);
    // Fills the gap with the last object: freeing index 1 of 5 moves the object at 4 to 1 and
    // corrects its `index_`. This needs no shifting but loses creation order, which Roots()
    // restores by serial.
    if (idx != objects_.size() - 1) {
        objects_[idx] = std::move(objects_.back());
        objects_[idx]->index_ = idx;
    }
    objects_.pop_back();
    // `owned` goes here: components' destructors run, the id is freed.
}

void Scene::FlushDestroyed() {
    // OnDestroy() may queue more objects, so batches are taken until none is left.
    while (!pendingDestroy_.empty()) {
        std::vector<std::pair<Object*, ObjectId>> batch;
        batch.swap(pendingDestroy_);
        for (auto& [o, id] : batch)
            if (detail::IsAlive(id)) DestroyNow(*o);  // else it went with its parent
    }
    if (componentsDirty_ && walking_ == 0) {
        std::erase(components_, nullptr);
        std::erase(startQueue_, nullptr);
        std::erase(updaters_, nullptr);
        std::erase(guis_, nullptr);
        componentsDirty_ = false;
    }
}

void Scene::DestroyScreenObjects() {
    // Collected first, since DestroyNow() reorders `objects_` while it works.
    std::vector<std::pair<Object*, ObjectId>> roots;
    for (auto& o : objects_)
        if (!o->parent_ && !o->persistent_) roots.emplace_back(o.get(), o->id_);
    for (auto& [o, id] : roots)
        if (detail::IsAlive(id)) DestroyNow(*o);
    FlushDestroyed();
}

// Hierarchy order: roots by creation, then each parent before its children in sibling order.
bool Scene::BeforeInWalk(const Object* a, const Object* b) const {
    auto chain = [](const Object* o) {
        std::vector<const Object*> up;
        for (; o; o = o->parent_)
            up.push_back(o);
        std::reverse(up.begin(), up.end());
        return up;
    };
    // Both paths run from the root down. They are followed while equal; at the first difference
    // below a shared root the two entries are siblings, and their order in the parent's list
    // decides.
    auto ca = chain(a), cb = chain(b);
    if (ca[0] != cb[0]) return ca[0]->id_.serial < cb[0]->id_.serial;
    size_t i = 1;
    while (i < ca.size() && i < cb.size() && ca[i] == cb[i])
        ++i;
    if (i == ca.size() || i == cb.size()) return ca.size() < cb.size();  // an ancestor comes first
    const auto& sib = ca[i - 1]->children_;
    return std::find(sib.begin(), sib.end(), ca[i]) < std::find(sib.begin(), sib.end(), cb[i]);
}

Object* Scene::Find(const std::string& name) const {
    auto it = byName_.find(name);
    if (it == byName_.end()) return nullptr;
    Object* active = nullptr;
    Object* inactive = nullptr;
    for (Object* o : it->second) {
        // Under a root on its way out, it is no longer in the hierarchy.
        const Object* root = o;
        while (root->parent_)
            root = root->parent_;
        if (root->destroyPending_) continue;
        // Keeps the first match in walk order for active and inactive objects apart; an inactive
        // one is returned just when no active one has the name.
        Object*& best = o->activeInHierarchy_ ? active : inactive;
        if (!best || BeforeInWalk(o, best)) best = o;
    }
    return active ? active : inactive;
}

const std::vector<Object*>& Scene::Roots() const {
    if (rootsDirty_) {
        roots_.clear();
        for (auto& o : objects_)
            if (!o->parent_ && !o->destroyPending_) roots_.push_back(o.get());
        // objects_ is unordered (swap removal); serials give creation order.
        std::sort(roots_.begin(), roots_.end(),
                  [](Object* a, Object* b) { return a->id_.serial < b->id_.serial; });
        rootsDirty_ = false;
    }
    return roots_;
}

size_t Scene::ObjectCount() const {
    return objects_.size();
}

void Scene::RunStarts() {
    // Start may activate more objects; their Start runs in this same pass.
    size_t guard = 0;
    // At most 64 batches per call, so Starts that keep activating more objects cannot hang the
    // frame; what is left waits in the queue for the next call.
    while (!startQueue_.empty() && guard++ < 64) {
        std::vector<Component*> batch;
        batch.swap(startQueue_);
        ++walking_;
        for (Component* c : batch) {
            if (!c) continue;
            c->startQueued_ = false;
            if (c->started_ || !c->awoken_) continue;
            if (!c->enabled || !c->object_->activeInHierarchy_) continue;
            c->started_ = true;
            c->Start();
        }
        --walking_;
    }
}

namespace {
// Runs one hook over a list; a component found keeping the empty default teaches that its whole
// class does nothing there, and the class leaves the list.
template <class Run, class Skip, class Idle>
void RunHook(std::vector<Component*>& list, std::unordered_set<std::type_index>& idleTypes, int& walking,
             Run run, Skip skip, Idle idle) {
    ++walking;
    // The length is fixed first, so components added by a hook wait for the next pass; `walking`
    // keeps nulls in place meanwhile, so the indexes still hold.
    const size_t n = list.size();
    bool learned = false;
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || skip(*c)) continue;
        run(*c);
        // Still listed: a component destroyed meanwhile is not.
        if (list[i] == c && idle(*c) && idleTypes.emplace(typeid(*c)).second) learned = true;
    }
    --walking;
    if (!learned) return;
    for (Component*& c : list)
        if (c && idleTypes.contains(typeid(*c))) c = nullptr;
    if (walking == 0) std::erase(list, nullptr);
}
}  // namespace

void Scene::RunUpdates() {
    RunHook(
        updaters_, noUpdate_, walking_, [](Component& c) { c.Update(); },
        [](const Component& c) { return !c.started_ || !c.enabled || !c.object_->activeInHierarchy_; },
        [](const Component& c) { return c.noUpdate_; });
}

void Scene::RunGui(Gui& gui) {
    RunHook(
        guis_, noGui_, walking_, [&gui](Component& c) { c.OnGUI(gui); },
        [](const Component& c) { return !c.awoken_ || !c.enabled || !c.object_->activeInHierarchy_; },
        [](const Component& c) { return c.noGui_; });
}

void Scene::ForEachActiveComponent(const std::function<void(Component&)>& fn) {
    ++walking_;
    // Components added by `fn` lie past `n` and are not visited.
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c || !c->awoken_ || !c->object_->activeInHierarchy_) continue;
        fn(*c);
    }
    --walking_;
}

void Scene::BroadcastPause(bool pause) {
    ForEachActiveComponent([pause](Component& c) { c.OnApplicationPause(pause); });
}
