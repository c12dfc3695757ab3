// Objects, components and weak references: the scene model every game class lives in.
//
// An Object has a name, a tag, an active flag, a transform (canvas units, y up) and components.
// Components are created with AddComponent; Awake runs once the object (or the whole screen being
// built) is complete, Start runs before the first Update of an active component, and destruction
// is deferred to the end of the frame. A Ref<T> is a weak handle: it reads empty once its object
// has been destroyed, also across screen loads and runtimes.
#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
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
bool IsAlive(ObjectId id);
}

class Component {
  public:
    virtual ~Component() = default;
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& gameObject() const { return *object_; }
    bool enabled = true;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*pause*/) {}
    virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
    virtual void OnTriggerEnter2D(BoxCollider& /*other*/) {}
    // Immediate-mode overlay, painted after the scene.
    virtual void OnGUI(Gui& /*gui*/) {}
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
    bool IsActiveAndEnabled() const;

  private:
    friend class Object;
    friend class Scene;
    Object* object_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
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

class Object {
  public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    std::string name;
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
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) { localPosition_ = p; }
    Vec3 position() const;
    void SetPosition(Vec3 world);
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }
    Vec3 lossyScale() const;
    Vec3 localEulerAngles() const { return localEuler_; }
    void SetLocalEulerAngles(Vec3 e) { localEuler_ = e; }
    Vec3 eulerAngles() const;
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
        for (auto& [k, p] : lookup_)
            if (k == key) return static_cast<T*>(p);
        T* found = nullptr;
        for (auto& c : components_)
            if ((found = dynamic_cast<T*>(c.get()))) break;
        lookup_.emplace_back(key, found);
        return found;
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
    Object() = default;
    void AttachComponent(std::unique_ptr<Component> c);
    void RefreshActive(bool parentActive);

    Scene* scene_ = nullptr;
    ObjectId id_{};
    size_t index_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool persistent_ = false;
    bool destroyPending_ = false;
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    mutable std::vector<std::pair<const std::type_info*, void*>> lookup_;  // type -> T* (or null)
    Vec3 localPosition_{};
    Vec3 localScale_{1, 1, 1};
    Vec3 localEuler_{};
    Vec2 size_{100, 100};
};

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

    // Lookup by name among live objects; active ones first.
    Object* Find(const std::string& name) const;
    std::vector<Object*> Roots() const;
    size_t ObjectCount() const;

    // Frame steps.
    void RunStarts();
    void RunUpdates();
    void BroadcastPause(bool pause);
    void ForEachActiveComponent(const std::function<void(Component&)>& fn);

    // Guard against structural changes while the scene is walked.
    bool walking() const { return walking_ > 0; }

  private:
    friend class Object;
    void Register(Component* c);
    void QueueStart(Component* c);
    void DestroyNow(Object& obj);
    void AwakeFrom(size_t first);

    std::vector<std::unique_ptr<Object>> objects_;  // unordered; Object::index_ finds an entry
    std::vector<Component*> components_;            // creation order
    std::vector<Component*> startQueue_;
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
