// Objects, components and weak references: the scene model every game class lives in.
//
// An Object has a name, a tag, an active flag, a transform (canvas units, y up) and components.
// Components are created with AddComponent; Awake runs once the object (or the whole screen being
// built) is complete, Start runs before the first Update of an active component, and destruction
// is deferred to the end of the frame. A Ref<T> is a weak handle: it reads empty once its object
// has been destroyed, also across screen loads and runtimes.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/math.h"

class Object;
class Component;
class Scene;
struct Collision2D;
class BoxCollider;
class Gui;
struct PointerEvent;

// Slot plus a process-wide serial: a stale id never matches a newer object in the same slot.
struct ObjectId {
    uint32_t slot = 0;
    uint64_t serial = 0;
    bool operator==(const ObjectId&) const = default;
};

namespace detail {
// Serial per slot (0: free); weak references compare against it.
extern std::vector<uint64_t> g_slotSerials;
inline bool IsAlive(ObjectId id) {
    return id.serial != 0 && id.slot < g_slotSerials.size() && g_slotSerials[id.slot] == id.serial;
}
}  // namespace detail

class Component {
  public:
    virtual ~Component() = default;
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& gameObject() const { return *object_; }

    // Whether the component takes part. It reads and is assigned as a bool; a change is passed on
    // to EnabledChanged.
    class Switch {
      public:
        Switch(const Switch&) = delete;
        Switch& operator=(const Switch& o) { return *this = static_cast<bool>(o); }
        inline Switch& operator=(bool on);
        operator bool() const { return on_; }  // NOLINT: reads as the bool it is

      private:
        friend class Component;
        explicit Switch(Component* owner) : owner_(owner) {}
        Component* owner_;
        bool on_ = true;
    };
    Switch enabled{this};

    virtual void Awake() {}
    virtual void Start() {}
    // The defaults of Update and OnGUI do nothing and mark the component, so the frame's walks
    // leave it out from then on.
    virtual void Update() { noUpdate_ = true; }
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*pause*/) {}
    virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
    virtual void OnTriggerEnter2D(BoxCollider& /*other*/) {}
    // Immediate-mode overlay, painted after the scene.
    virtual void OnGUI(Gui& /*gui*/) { noGui_ = true; }
    // Pointer handlers; a component that overrides WantsPointer() receives them.
    virtual bool WantsPointer() const { return false; }
    virtual void OnPointerDown(PointerEvent& /*e*/) {}
    virtual void OnPointerUp(PointerEvent& /*e*/) {}
    virtual void OnPointerClick(PointerEvent& /*e*/) {}
    virtual void OnDrag(PointerEvent& /*e*/) {}
    // Drag handlers: a press that moves a few units away from where it began becomes a drag of
    // the nearest object (the one pressed or a parent) with a component that wants drags; the
    // press then clicks nothing.
    virtual bool WantsDrag() const { return false; }
    virtual void OnBeginDrag(PointerEvent& /*e*/) {}
    virtual void OnEndDrag(PointerEvent& /*e*/) {}

    bool Started() const { return started_; }
    inline bool IsActiveAndEnabled() const;

  protected:
    // After `enabled` changed.
    virtual void EnabledChanged() {}

  private:
    friend class Object;
    friend class Scene;
    Object* object_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool noUpdate_ = false;
    bool noGui_ = false;
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT: lets code write `ref = nullptr`
    Ref(T* p);              // NOLINT: implicit, like assigning a plain reference
    Ref(T& p) : Ref(&p) {}  // NOLINT

    T* get() const { return (ptr_ && detail::IsAlive(id_)) ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const {
        T* p = get();
        assert(p && "dereferenced an empty Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }
    void reset() {
        ptr_ = nullptr;
        id_ = {};
    }

  private:
    T* ptr_ = nullptr;
    ObjectId id_{};
};

// An object's name. It reads as a std::string; assigning one keeps the scene's lookup by name
// up to date.
class ObjectName {
  public:
    ObjectName(const ObjectName&) = delete;
    ObjectName& operator=(const ObjectName& o) { return *this = o.s_; }
    ObjectName& operator=(std::string s);
    ObjectName& operator=(const char* s) { return *this = std::string(s); }
    ObjectName& operator=(std::string_view s) { return *this = std::string(s); }

    operator const std::string&() const { return s_; }  // NOLINT: reads as the string it is
    const std::string& str() const { return s_; }
    bool empty() const { return s_.empty(); }
    std::size_t size() const { return s_.size(); }
    std::size_t length() const { return s_.size(); }
    const char* c_str() const { return s_.c_str(); }
    const char* data() const { return s_.data(); }
    char operator[](std::size_t i) const { return s_[i]; }
    auto begin() const { return s_.begin(); }
    auto end() const { return s_.end(); }
    template <class... A>
    std::size_t find(A&&... a) const {
        return s_.find(std::forward<A>(a)...);
    }
    template <class... A>
    std::size_t rfind(A&&... a) const {
        return s_.rfind(std::forward<A>(a)...);
    }
    template <class... A>
    int compare(A&&... a) const {
        return s_.compare(std::forward<A>(a)...);
    }
    std::string substr(std::size_t pos = 0, std::size_t n = std::string::npos) const {
        return s_.substr(pos, n);
    }
    bool starts_with(std::string_view p) const { return s_.starts_with(p); }
    bool ends_with(std::string_view p) const { return s_.ends_with(p); }

    friend bool operator==(const ObjectName& a, const ObjectName& b) { return a.s_ == b.s_; }
    friend bool operator==(const ObjectName& a, const std::string& b) { return a.s_ == b; }
    friend bool operator==(const ObjectName& a, const char* b) { return a.s_ == b; }
    friend bool operator==(const ObjectName& a, std::string_view b) { return a.s_ == b; }
    friend std::string operator+(const ObjectName& a, const std::string& b) { return a.s_ + b; }
    friend std::string operator+(const ObjectName& a, const char* b) { return a.s_ + b; }
    friend std::string operator+(const ObjectName& a, char b) { return a.s_ + b; }
    friend std::string operator+(const std::string& a, const ObjectName& b) { return a + b.s_; }
    friend std::string operator+(const char* a, const ObjectName& b) { return a + b.s_; }
    friend std::ostream& operator<<(std::ostream& out, const ObjectName& n);

  private:
    friend class Object;
    friend class Scene;
    explicit ObjectName(Object* owner) : owner_(owner) {}
    std::string s_;
    Object* owner_;
};

class Object {
  public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    ObjectName name{this};
    std::string tag;

    ObjectId Id() const { return id_; }
    Scene& scene() const { return *scene_; }

    // Activity.
    void SetActive(bool value);
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }

    // Hierarchy; later siblings are drawn on top.
    Object* Parent() const { return parent_; }
    void SetParent(Object* parent, bool keepWorldPosition = false);
    const std::vector<Object*>& Children() const { return children_; }
    int SiblingIndex() const;
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // Moves the object to `index` among its siblings (clamped to the last place).
    void SetSiblingIndex(int index);
    // First descendant (depth first, self excluded) with this name, or null.
    Object* FindChild(const std::string& childName) const;

    // Transform. Positions are canvas units (1080 x 1920 reference), y up, origin at the centre.
    // World values are kept until the object or a parent moves.
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) { SetLocal(localPosition_, p); }
    Vec3 position() const {
        if (worldDirty_) UpdateWorld();
        return worldPosition_;
    }
    void SetPosition(Vec3 world);
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { SetLocal(localScale_, s); }
    Vec3 lossyScale() const {
        if (worldDirty_) UpdateWorld();
        return worldScale_;
    }
    Vec3 localEulerAngles() const { return localEuler_; }
    void SetLocalEulerAngles(Vec3 e) { SetLocal(localEuler_, e); }
    Vec3 eulerAngles() const {
        if (worldDirty_) UpdateWorld();
        return worldEuler_;
    }
    // Changes whenever the object's world transform may have changed (it or a parent moved,
    // scaled, turned or was reparented).
    uint64_t transformVersion() const { return transformVersion_; }
    // From now on a change of the world transform, or a destroy, tells the physics world.
    void WatchForPhysics() { physicsWatched_ = true; }
    // Rectangle size in local units (before scale), like a UI element's size.
    Vec2 size() const { return size_; }
    void SetSize(Vec2 s) { size_ = s; }
    // The object's rectangle in world space (scale applied).
    Rect WorldRect() const;

    // Components.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        AttachComponent(std::move(c));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        // Lookups by type are remembered: game code asks for the same few types every frame.
        const std::type_info* key = &typeid(T);
        const auto& hot = hot_[HotSlot(key)];
        if (hot.first == key) return static_cast<T*>(hot.second);
        return static_cast<T*>(LookUp(key, [](Component* c) -> void* { return dynamic_cast<T*>(c); }));
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = true) const {
        if (auto* p = GetComponent<T>()) return p;
        for (Object* ch : children_) {
            if (!includeInactive && !ch->activeSelf_) continue;
            if (auto* p = ch->GetComponentInChildren<T>(includeInactive)) return p;
        }
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Object* o = this; o; o = o->parent_)
            if (auto* p = o->GetComponent<T>()) return p;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    bool persistent() const { return persistent_; }
    bool destroyPending() const { return destroyPending_; }

  private:
    friend class Scene;
    friend class ObjectName;
    Object() = default;
    void AttachComponent(std::unique_ptr<Component> c);
    // The first component `cast` accepts, remembered under `key`.
    void* LookUp(const std::type_info* key, void* (*cast)(Component*)) const;
    static std::size_t HotSlot(const std::type_info* key) {
        const auto a = reinterpret_cast<std::uintptr_t>(key);
        return ((a >> 4) ^ (a >> 9)) & (kHotSlots - 1);
    }
    static constexpr std::size_t kHotSlots = 4;
    void RefreshActive(bool parentActive);
    void SetLocal(Vec3& field, Vec3 value);
    void MarkWorldDirty();
    void UpdateWorld() const;

    Scene* scene_ = nullptr;
    ObjectId id_{};
    size_t index_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool persistent_ = false;
    bool destroyPending_ = false;
    bool named_ = false;  // in the scene's lookup by name
    bool physicsWatched_ = false;
    mutable bool worldDirty_ = true;
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    mutable std::vector<std::pair<const std::type_info*, void*>> lookup_;  // type -> T* (or null)
    // The last lookups, by a hash of the type: most reads end here.
    mutable std::array<std::pair<const std::type_info*, void*>, kHotSlots> hot_{};
    Vec3 localPosition_{};
    Vec3 localScale_{1, 1, 1};
    Vec3 localEuler_{};
    Vec2 size_{100, 100};
    mutable Vec3 worldPosition_{};
    mutable Vec3 worldScale_{1, 1, 1};
    mutable Vec3 worldEuler_{};
    uint64_t transformVersion_ = 0;
};

Component::Switch& Component::Switch::operator=(bool on) {
    if (on != on_) {
        on_ = on;
        owner_->EnabledChanged();
    }
    return *this;
}

bool Component::IsActiveAndEnabled() const {
    return enabled && object_ && object_->activeInHierarchy();
}

template <class T>
Ref<T>::Ref(T* p) : ptr_(p) {
    if (!p) return;
    if constexpr (std::is_base_of_v<Object, T>)
        id_ = p->Id();
    else
        id_ = p->gameObject().Id();
}

// A template that builds an object tree under `parent` and returns its root.
using Prefab = std::function<Object&(Object* parent)>;

class Scene {
  public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Object& CreateObject(std::string name, Object* parent = nullptr);
    // Runs `build`, then Awake on every component it created, in creation order.
    void Build(const std::function<void()>& build);
    Object& Instantiate(const Prefab& prefab, Object* parent = nullptr);

    // Deferred to the end of the frame; the object and its children.
    void Destroy(Object& obj);
    void DontDestroyOnLoad(Object& obj);
    // Destroys every object that is not persistent, at once (screen change).
    void DestroyScreenObjects();
    // End of frame: carry out pending destructions.
    void FlushDestroyed();

    // Destroys everything now (runtime shutdown), running OnDestroy.
    void Clear();

    // Lookup by name among live objects: the first in hierarchy order (roots in creation order,
    // then depth first) that is active, else the first inactive one.
    Object* Find(const std::string& name) const;
    // Objects without a parent that are not being destroyed, in creation order.
    const std::vector<Object*>& Roots() const;
    size_t ObjectCount() const;

    // Frame steps.
    void RunStarts();
    void RunUpdates();
    void BroadcastPause(bool pause);
    void ForEachActiveComponent(const std::function<void(Component&)>& fn);
    // OnGUI of every active, enabled component, in creation order.
    void RunGui(Gui& gui);

    // Guard against structural changes while the scene is walked.
    bool walking() const { return walking_ > 0; }

  private:
    friend class Object;
    friend class ObjectName;
    void Register(Component* c);
    void QueueStart(Component* c);
    void DestroyNow(Object& obj);
    void AwakeFrom(size_t first);
    void Renamed(Object& obj, const std::string& oldName);
    void Unname(Object& obj, const std::string& name);
    bool BeforeInWalk(const Object* a, const Object* b) const;

    std::vector<std::unique_ptr<Object>> objects_;  // unordered; Object::index_ finds an entry
    std::vector<Component*> components_;            // creation order
    std::vector<Component*> startQueue_;
    // Components whose Update or OnGUI may do something, in creation order; classes seen keeping
    // the empty defaults are left out.
    std::vector<Component*> updaters_;
    std::vector<Component*> guis_;
    std::unordered_set<std::type_index> noUpdate_, noGui_;
    std::unordered_map<std::string, std::vector<Object*>> byName_;
    mutable std::vector<Object*> roots_;
    mutable bool rootsDirty_ = true;
    std::vector<std::pair<Object*, ObjectId>> pendingDestroy_;
    int buildDepth_ = 0;
    int walking_ = 0;
    bool componentsDirty_ = false;
};

// Weak references compare ids against this process-wide table.
namespace detail {
ObjectId AllocId(Object* obj);
void FreeId(ObjectId id);
}  // namespace detail

// The single-instance rule of the game's controllers: the first live one takes `slot`; a later
// one destroys its own object (a destroyed instance counts as none). True when `self` holds it.
template <class T>
bool ClaimSingleInstance(Ref<T>& slot, T& self) {
    if (slot && slot.get() != &self) {
        self.gameObject().scene().Destroy(self.gameObject());
        return false;
    }
    slot = &self;
    return true;
}
