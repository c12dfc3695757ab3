#include "platform/object.h"

#include <algorithm>
#include <stdexcept>

#include "platform/runtime.h"

namespace detail {
namespace {
struct Slot {
    uint64_t serial = 0;  // 0: free
};
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots;
    return slots;
}
std::vector<uint32_t>& FreeList() {
    static std::vector<uint32_t> free;
    return free;
}
uint64_t g_serial = 0;
}  // namespace

bool IsAlive(ObjectId id) {
    auto& slots = Slots();
    return id.serial != 0 && id.slot < slots.size() && slots[id.slot].serial == id.serial;
}

ObjectId AllocId(Object*) {
    auto& slots = Slots();
    auto& free = FreeList();
    ObjectId id;
    id.serial = ++g_serial;
    if (!free.empty()) {
        id.slot = free.back();
        free.pop_back();
    } else {
        id.slot = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[id.slot].serial = id.serial;
    return id;
}

void FreeId(ObjectId id) {
    if (!IsAlive(id)) return;
    Slots()[id.slot].serial = 0;
    FreeList().push_back(id.slot);
}
}  // namespace detail

bool Component::IsActiveAndEnabled() const {
    return enabled && object_ && object_->activeInHierarchy();
}

// ---- Object ----

Object::~Object() {
    detail::FreeId(id_);
}

void Object::AttachComponent(std::unique_ptr<Component> c) {
    c->object_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    lookup_.clear();
    scene_->Register(raw);
}

void Object::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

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
    for (Object* p = parent; p; p = p->parent_)
        if (p == this) throw std::logic_error("SetParent would make a cycle");
    Vec3 world = position();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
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

Vec3 Object::lossyScale() const {
    Vec3 s = localScale_;
    for (const Object* p = parent_; p; p = p->parent_) {
        s.x *= p->localScale_.x;
        s.y *= p->localScale_.y;
        s.z *= p->localScale_.z;
    }
    return s;
}

Vec3 Object::position() const {
    if (!parent_) return localPosition_;
    Vec3 pp = parent_->position();
    Vec3 ps = parent_->lossyScale();
    return {pp.x + localPosition_.x * ps.x, pp.y + localPosition_.y * ps.y, pp.z + localPosition_.z * ps.z};
}

void Object::SetPosition(Vec3 world) {
    if (!parent_) {
        localPosition_ = world;
        return;
    }
    Vec3 pp = parent_->position();
    Vec3 ps = parent_->lossyScale();
    auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    localPosition_ = {div(world.x - pp.x, ps.x), div(world.y - pp.y, ps.y), div(world.z - pp.z, ps.z)};
}

Vec3 Object::eulerAngles() const {
    Vec3 e = localEuler_;
    for (const Object* p = parent_; p; p = p->parent_)
        e = e + p->localEuler_;
    return e;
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
    objects_.clear();
    components_.clear();
    startQueue_.clear();
    pendingDestroy_.clear();
}

Object& Scene::CreateObject(std::string name, Object* parent) {
    auto obj = std::unique_ptr<Object>(new Object());
    obj->scene_ = this;
    obj->name = std::move(name);
    obj->id_ = detail::AllocId(obj.get());
    obj->index_ = objects_.size();
    Object& ref = *obj;
    objects_.push_back(std::move(obj));
    if (parent) {
        ref.parent_ = parent;
        parent->children_.push_back(&ref);
        ref.activeInHierarchy_ = parent->activeInHierarchy_;
    }
    return ref;
}

void Scene::Register(Component* c) {
    components_.push_back(c);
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
    pendingDestroy_.emplace_back(&obj, obj.id_);
}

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
    }
    for (auto& c : obj.components_) {
        auto it = std::find(components_.begin(), components_.end(), c.get());
        if (it != components_.end()) *it = nullptr;
        auto st = std::find(startQueue_.begin(), startQueue_.end(), c.get());
        if (st != startQueue_.end()) *st = nullptr;
    }
    componentsDirty_ = true;
    size_t idx = obj.index_;
    std::unique_ptr<Object> owned = std::move(objects_[idx]);
    if (idx != objects_.size() - 1) {
        objects_[idx] = std::move(objects_.back());
        objects_[idx]->index_ = idx;
    }
    objects_.pop_back();
    // `owned` goes here: components' destructors run, the id is freed.
}

void Scene::FlushDestroyed() {
    while (!pendingDestroy_.empty()) {
        std::vector<std::pair<Object*, ObjectId>> batch;
        batch.swap(pendingDestroy_);
        for (auto& [o, id] : batch)
            if (detail::IsAlive(id)) DestroyNow(*o);  // else it went with its parent
    }
    if (componentsDirty_ && walking_ == 0) {
        components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
        startQueue_.erase(std::remove(startQueue_.begin(), startQueue_.end(), nullptr), startQueue_.end());
        componentsDirty_ = false;
    }
}

void Scene::DestroyScreenObjects() {
    std::vector<std::pair<Object*, ObjectId>> roots;
    for (auto& o : objects_)
        if (!o->parent_ && !o->persistent_) roots.emplace_back(o.get(), o->id_);
    for (auto& [o, id] : roots)
        if (detail::IsAlive(id)) DestroyNow(*o);
    FlushDestroyed();
}

Object* Scene::Find(const std::string& name) const {
    Object* inactive = nullptr;
    // Walk roots in creation order so the first-created object of a name wins.
    std::function<Object*(Object*)> walk = [&](Object* o) -> Object* {
        if (o->name == name) {
            if (o->activeInHierarchy_) return o;
            if (!inactive) inactive = o;
        }
        for (Object* ch : o->children_)
            if (Object* f = walk(ch)) return f;
        return nullptr;
    };
    for (Object* r : Roots())
        if (Object* f = walk(r)) return f;
    return inactive;
}

std::vector<Object*> Scene::Roots() const {
    std::vector<Object*> roots;
    for (auto& o : objects_)
        if (!o->parent_ && !o->destroyPending_) roots.push_back(o.get());
    // objects_ is unordered (swap removal); serials give creation order.
    std::sort(roots.begin(), roots.end(), [](Object* a, Object* b) { return a->id_.serial < b->id_.serial; });
    return roots;
}

size_t Scene::ObjectCount() const {
    return objects_.size();
}

void Scene::RunStarts() {
    // Start may activate more objects; their Start runs in this same pass.
    size_t guard = 0;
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

void Scene::RunUpdates() {
    ++walking_;
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c || !c->started_ || !c->enabled || !c->object_->activeInHierarchy_) continue;
        c->Update();
    }
    --walking_;
}

void Scene::ForEachActiveComponent(const std::function<void(Component&)>& fn) {
    ++walking_;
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
