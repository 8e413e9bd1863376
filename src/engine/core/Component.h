// Component: behaviour attached to a GameObject. This header is where the
// lifecycle is written down; the rest of the engine and the game rely on it.
//
// Lifecycle (only for objects in a loaded scene; a template's components
// never get any call):
//   Awake      once, when the component first finds its object active in the
//              hierarchy: on AddComponent to an active object, when a clone
//              lands active, or later when the object (or a parent) becomes
//              active. Runs even if `enabled` is false.
//   OnEnable   each time the component becomes active and enabled: right
//              after Awake, on SetActive(true) of the object or of a parent,
//              on SetEnabled(true). Within one activation, objects go parents
//              first, depth-first in sibling order; each component gets Awake
//              and OnEnable before the next component's.
//   Start      once, in the Start phase of the next frame (or of the current
//              one if its Start phase has not run yet), before the first
//              Update; only while active and enabled. Components added during
//              Update therefore start and update from the next frame.
//   Update / LateUpdate(dt)
//              every frame while active, enabled and started; dt is the game
//              clock's delta (0 while paused). Order: scenes in load order,
//              then the persistent scene; depth-first, sibling order;
//              components in add order; over a snapshot taken when the phase
//              begins.
//   OnDisable  each time it stops being active and enabled: SetActive(false)
//              of the object or a parent (parents first), SetEnabled(false),
//              and before OnDestroy.
//   OnDestroy  once, at removal, only if Awake ran. Destroy() defers removal
//              to the end of the frame; from the Destroy() call on, the
//              component gets no further Start, Update or LateUpdate. For a
//              destroyed tree OnDisable runs on the whole tree first, then
//              OnDestroy, parents first; Refs into it read null afterwards.
//   OnApplicationFocus(bool) / OnApplicationPause(bool) / OnApplicationQuit()
//              sent to every component on an active object whose Awake ran.
//   OnMessage(name)
//              GameObject::SendMessage (animation events use it).
// An exception leaving any of these is logged as an error with its message;
// the frame goes on.
//
// Every concrete component type starts its body with MUSTER_COMPONENT(Name):
// it gives the type name (for the registry, templates and class-name
// comparisons), Clone() from the copy constructor, a type id that lookups
// compare instead of casting, and which of Update / LateUpdate the class
// overrides (the frame passes visit only those). A component with Ref
// fields overrides RemapRefs so that clones point into their own tree.
//
// Naming: read-only properties are lowerCamel accessors (gameObject(),
// enabled()); everything that acts is PascalCase (SetEnabled, StartTask).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/CloneMap.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
  public:
    ~Component() override;
    Component& operator=(const Component&) = delete;

    // The owning object; never null once attached.
    GameObject* gameObject() const { return owner; }
    Transform& transform() const;

    bool enabled() const { return isEnabled; }
    void SetEnabled(bool value);
    // Enabled, on an object active in the hierarchy of a loaded scene, and
    // OnEnable delivered.
    bool isActiveAndEnabled() const { return enableDelivered; }

    // True from Destroy() of this component or of its object (or an
    // ancestor) until the removal.
    bool IsDestroyPending() const override;

    // Given by MUSTER_COMPONENT.
    virtual std::string_view TypeName() const = 0;
    // One address per concrete type (MUSTER_COMPONENT); type lookups compare it instead of casting.
    virtual const void* TypeId() const { return nullptr; }
    // Which frame passes the type overrides (kUpdatePass, kLateUpdatePass; MUSTER_COMPONENT works it
    // out from the class), so the passes call only those. Without the macro: both.
    static constexpr unsigned kUpdatePass = 1;
    static constexpr unsigned kLateUpdatePass = 2;
    virtual unsigned FramePasses() const { return kUpdatePass | kLateUpdatePass; }
    // Counts, per concrete type, components arriving in a scene (MUSTER_COMPONENT), so a list of one
    // type knows whether it can have gained members. Main thread only, like the scenes.
    virtual void CountSceneEntry() const {}
    virtual std::unique_ptr<Component> Clone() const = 0;
    // After a tree was cloned: point Ref fields that referred into the
    // original tree at the clones (`ref = map.Remap(ref)`).
    virtual void RemapRefs(const CloneMap& map) { (void)map; }

    // Shortcuts to the owning object's lookups (defined in GameObject.h).
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    // Runs the task until its first wait and keeps it; returns an id for
    // StopTask, or 0 (with an error line) when the object is not active in a
    // loaded scene or the task is empty.
    TaskId StartTask(Task task);
    void StopTask(TaskId id);
    void StopAllTasks();
    int RunningTaskCount() const;

  protected:
    Component() = default;
    // Copies the component's own settings (`enabled`), not its attachment,
    // lifecycle state or tasks.
    Component(const Component& other) : Object(other), isEnabled(other.isEnabled) {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The engine's own no-op Update and LateUpdate note that the type does not override them, so the
    // frame passes leave the component out from then on.
    virtual void Update(float deltaTime) {
        (void)deltaTime;
        noUpdate = true;
    }
    virtual void LateUpdate(float deltaTime) {
        (void)deltaTime;
        noLateUpdate = true;
    }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool hasFocus) { (void)hasFocus; }
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationQuit() {}
    virtual void OnMessage(std::string_view message) { (void)message; }

  private:
    friend class GameObject;
    friend class detail::Lifecycle;
    friend class detail::TaskRunner;

    void FinishTask(detail::TaskRunner& runner);

    GameObject* owner = nullptr;
    bool isEnabled = true;
    bool awoken = false;
    bool enableDelivered = false;
    bool started = false;
    bool startQueued = false;
    bool removing = false;
    bool destroyDelivered = false;
    bool noUpdate = false;
    bool noLateUpdate = false;
    std::uint64_t enableStamp = 0;  // when OnEnable was last delivered (Lifecycle's count)
    std::vector<std::unique_ptr<detail::TaskRunner>> tasks;
};

namespace detail {
// T gives its own id (MUSTER_COMPONENT in T itself, not only in a base).
template <class T>
concept HasOwnTypeId = requires {
    typename T::MusterComponentSelf;
}
&&std::is_same_v<typename T::MusterComponentSelf, T>;

// `component` as a T, or nullptr: an id comparison for a final type with its own id, otherwise a cast
// (a base class or interface may be any of many types). An exact match never needs the cast.
// The concrete types lately found not to be a T. A lookup passes over the object's other components
// before it meets its match; each miss is the same answer for every object of that concrete type, so
// the cast runs once per type rather than once per component visited.
template <class T>
struct NotATypes {
    static constexpr std::size_t kSize = 8;
    const std::type_info* types[kSize] = {};
    std::size_t next = 0;

    bool Holds(const std::type_info* type) const {
        for (const std::type_info* known : types)
            if (known == type) return true;
        return false;
    }
    void Add(const std::type_info* type) {
        types[next] = type;
        next = (next + 1) % kSize;
    }
    static NotATypes& Mine() {
        thread_local NotATypes cache;
        return cache;
    }
};

template <class T>
T* ComponentAs(Component* component) {
    if constexpr (HasOwnTypeId<T>) {
        if (component->TypeId() == T::StaticTypeId()) return static_cast<T*>(component);
        if constexpr (std::is_final_v<T>) return nullptr;
    }
    const std::type_info* type = &typeid(*component);
    NotATypes<T>& misses = NotATypes<T>::Mine();
    if (misses.Holds(type)) return nullptr;
    T* typed = dynamic_cast<T*>(component);
    if (typed == nullptr) misses.Add(type);
    return typed;
}

template <class T>
std::unique_ptr<Component> CloneComponent(const T& self) {
    if constexpr (std::is_copy_constructible_v<T>) {
        return std::make_unique<T>(self);
    } else {
        throw std::logic_error(std::string(T::StaticTypeName()) +
                               " cannot be cloned: give it a copy constructor or override Clone()");
    }
}
}  // namespace detail

}  // namespace engine

// Opens the body of a concrete component class (leaves the access private).
#define MUSTER_COMPONENT_NAMED(ClassName, NameText)                                             \
  public:                                                                                       \
    using MusterComponentSelf [[maybe_unused]] = ClassName;                                     \
    static const void* StaticTypeId() {                                                         \
        static const char id = 0;                                                               \
        return &id;                                                                             \
    }                                                                                           \
    const void* TypeId() const override {                                                       \
        return StaticTypeId();                                                                  \
    }                                                                                           \
    static std::uint64_t& StaticSceneEntries() {                                                \
        static std::uint64_t entries = 0;                                                       \
        return entries;                                                                         \
    }                                                                                           \
    void CountSceneEntry() const override {                                                     \
        ++StaticSceneEntries();                                                                 \
    }                                                                                           \
    unsigned FramePasses() const override {                                                     \
        using NoOp = void (::engine::Component::*)(float);                                      \
        return (std::is_same_v<decltype(&ClassName::Update), NoOp> ? 0u : kUpdatePass) |        \
               (std::is_same_v<decltype(&ClassName::LateUpdate), NoOp> ? 0u : kLateUpdatePass); \
    }                                                                                           \
    static constexpr std::string_view StaticTypeName() {                                        \
        return NameText;                                                                        \
    }                                                                                           \
    std::string_view TypeName() const override {                                                \
        return StaticTypeName();                                                                \
    }                                                                                           \
    std::unique_ptr<::engine::Component> Clone() const override {                               \
        return ::engine::detail::CloneComponent<ClassName>(*this);                              \
    }                                                                                           \
                                                                                                \
  private:
#define MUSTER_COMPONENT(ClassName) MUSTER_COMPONENT_NAMED(ClassName, #ClassName)
