/*
 * Gives each object its id and handle, and turns the static calls that create and destroy objects
 * into work for Lifecycle and the scene. Instantiate clones a tree while it is detached, names it,
 * remaps its references and only then places it, because placing it is what can start its
 * lifecycle. The prefab overloads take the same path from the prefab's root.
 */
#include "engine/core/Object.h"

#include <atomic>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneManager.h"
#include "engine/core/detail/Lifecycle.h"

namespace engine {
namespace {

// Atomic, so ids stay unique when objects are made on several threads. 0 is not handed out.
std::atomic<int64_t> nextInstanceId{1};

// Clones `original` detached, names the root and remaps Refs; lifecycle
// starts when the caller places the tree.
std::unique_ptr<GameObject> CloneForInstantiate(const GameObject& original) {
    CloneMap map;
    std::vector<Component*> cloned;
    auto tree = detail::Lifecycle::CloneTree(original, map, cloned);
    tree->SetName(original.name() + "(Clone)");
    // Waits for the whole tree: a Ref may point to an object that is cloned later than its holder.
    for (Component* component : cloned) component->RemapRefs(map);
    return tree;
}

// A root has no parent, so the original's world values become the clone's local ones: local x 2
// under an unrotated, unscaled parent at x 10 gives 12. They are set before the scene adopts the
// tree, so code that runs on arrival sees the final place.
GameObject* PlaceAsRoot(std::unique_ptr<GameObject> tree, const GameObject& original, Scene& scene) {
    const Transform& from = original.transform();
    Transform& to = tree->transform();
    to.SetLocalPosition(from.position());
    to.SetLocalRotation(from.rotation());
    to.SetLocalScale(from.lossyScale());
    return scene.AdoptRoot(std::move(tree));
}

}  // namespace

Object::Object() : handle(std::make_shared<detail::ObjectHandle>()), instanceId(nextInstanceId++) {
    handle->target = this;
}

Object::Object(const Object&) : Object() {}

namespace detail {
std::atomic<std::int64_t> destroyPendingObjects{0};
}

Object::~Object() {
    handle->target = nullptr;
    // An object can go while its request still stands; without this the count would not return to
    // 0 and the quick check would stop saving work.
    if (destroyPending) detail::destroyPendingObjects.fetch_sub(1, std::memory_order_relaxed);
}

GameObject* Object::Instantiate(const GameObject& original, GameObject* parent) {
    auto tree = CloneForInstantiate(original);
    if (parent != nullptr) return parent->AdoptChild(std::move(tree), false);
    return PlaceAsRoot(std::move(tree), original, SceneManager::SceneForNewObjects());
}

GameObject* Object::Instantiate(const GameObject& original, Scene& scene) {
    return PlaceAsRoot(CloneForInstantiate(original), original, scene);
}

GameObject* Object::Instantiate(const Prefab& prefab, GameObject* parent) {
    return Instantiate(prefab.root(), parent);
}

GameObject* Object::Instantiate(const Prefab& prefab, Scene& scene) {
    return Instantiate(prefab.root(), scene);
}

void Object::Destroy(GameObject* object, float delaySeconds) {
    if (object == nullptr) {
        Log::Warning("Destroy: the object is null");
        return;
    }
    detail::Lifecycle::RequestDestroy(*object, true, delaySeconds);
}

void Object::Destroy(Component* component, float delaySeconds) {
    if (component == nullptr) {
        Log::Warning("Destroy: the component is null");
        return;
    }
    detail::Lifecycle::RequestDestroy(*component, false, delaySeconds);
}

void Object::DestroyImmediate(GameObject* object) {
    if (object == nullptr) {
        Log::Warning("DestroyImmediate: the object is null");
        return;
    }
    detail::Lifecycle::RemoveNow(*object);
}

void Object::DestroyImmediate(Component* component) {
    if (component == nullptr) {
        Log::Warning("DestroyImmediate: the component is null");
        return;
    }
    detail::Lifecycle::RemoveNow(*component);
}

}  // namespace engine
