// Object: base of everything a Ref<T> can point at (game objects, components,
// scenes). Each one has an instance id and a handle block that outlives it, so
// weak references can tell that it is gone. Not for plain data.
//
// Creation and destruction of scene objects are static members here, as on
// the platform the game was written for: inside a component `Destroy(x)` and
// `Instantiate(t)` need no qualification.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace engine {

class Object;
class GameObject;
class Component;
class Prefab;
class Scene;

namespace detail {
class Lifecycle;

// Shared by an object and every Ref to it; `target` is cleared when the
// object's memory goes.
struct ObjectHandle {
    Object* target = nullptr;
};

// How many objects alive now carry a Destroy() request: while none do, a destroy-pending check needs
// to look at no object (nor walk up any chain of parents).
extern std::atomic<std::int64_t> destroyPendingObjects;
inline bool AnyDestroyPending() {
    return destroyPendingObjects.load(std::memory_order_relaxed) != 0;
}
}  // namespace detail

class Object {
  public:
    virtual ~Object();
    Object& operator=(const Object&) = delete;

    // Unique for the life of the process, never reused.
    int64_t InstanceId() const { return instanceId; }

    // True from the Destroy() call until the object is removed at the end of
    // the frame (a game object also counts as pending when an ancestor is).
    virtual bool IsDestroyPending() const { return destroyPending; }

    // Deep clone of a live object tree or of a template, with copies of every
    // component; Ref fields that pointed into the original tree point into the
    // clone (see Component::RemapRefs). Awake / OnEnable run on the clones if
    // they land active in a loaded scene. The clone's root is named after the
    // original followed by "(Clone)".
    // With a parent the original's local position, rotation and scale are kept
    // relative to the parent; without one the clone becomes a root of the
    // active scene at the original's world position, rotation and scale.
    static GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
    static GameObject* Instantiate(const GameObject& original, Scene& scene);
    static GameObject* Instantiate(const Prefab& prefab, GameObject* parent = nullptr);
    static GameObject* Instantiate(const Prefab& prefab, Scene& scene);

    // Removal at the end of the frame (or of the first frame at least
    // `delaySeconds` of game time later): the tree is deactivated (OnDisable,
    // parents first), then OnDestroy runs on every component whose Awake ran,
    // parents first, and the memory goes; Refs then read null. A null object
    // logs a warning; the root of a detached tree (a template's root) is
    // released by its owner instead, so destroying it logs an error.
    static void Destroy(GameObject* object, float delaySeconds = 0.0f);
    static void Destroy(Component* component, float delaySeconds = 0.0f);
    // The same at once. For tools and tests: never on an object whose code is
    // still running further up the stack.
    static void DestroyImmediate(GameObject* object);
    static void DestroyImmediate(Component* component);

  protected:
    Object();
    // A copy is a new object: new id, new handle, not pending.
    Object(const Object& other);

  private:
    template <class T>
    friend class Ref;
    friend class detail::Lifecycle;

    std::shared_ptr<detail::ObjectHandle> handle;
    int64_t instanceId = 0;
    bool destroyPending = false;
};

}  // namespace engine
