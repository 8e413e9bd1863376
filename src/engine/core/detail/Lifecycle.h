// Lifecycle: the engine-internal side of Component's lifecycle (see
// Component.h): activation sync, the Start queue, the per-frame passes and
// removal. Only engine/core includes this; game code never does.
#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace engine::detail {

class Lifecycle {
  public:
    // In a loaded scene, active in the hierarchy, not being removed.
    static bool IsLive(const GameObject& object);

    // Delivers whatever Awake / OnEnable / OnDisable the component's current
    // situation calls for; idempotent.
    static void Sync(Component& component);
    // Recomputes the cached activeInHierarchy and scene of a subtree, then
    // syncs every component in it, parents first.
    static void Refresh(GameObject& top);
    // Sets owningScene on a subtree (no callbacks).
    static void SetScene(GameObject& top, Scene* scene);
    // The hierarchy changed: `placed` (a subtree, when given) arrived at or moved to where it now is, or
    // a component was added to it; without one, things were only removed. Moves the hierarchy version;
    // the frame passes' lists take the change in without a scene walk.
    static void NoteChange(GameObject* placed);

    static void QueueStart(Component& component);
    static void RunStartPass();
    static void RunUpdatePass(float deltaTime);
    static void RunLateUpdatePass(float deltaTime);

    // Destroy requests.
    static void RequestDestroy(Object& object, bool isGameObject, float delaySeconds);
    // Removes every object whose time has come (the end-of-frame step).
    static void ProcessDestroyQueue();
    // Removes a game object and its subtree now. Returns false (and logs) for
    // the root of a detached tree, which its owner must release.
    static bool RemoveNow(GameObject& object);
    static void RemoveNow(Component& component);
    // Tears down a tree the caller owns (unloading a scene): callbacks, then free.
    static void TearDown(std::unique_ptr<GameObject> tree);

    // Broadcasts to every awake component of every live object.
    static void BroadcastFocus(bool hasFocus);
    static void BroadcastPause(bool paused);
    static void BroadcastQuit();
    static void Deliver(const Ref<Component>& held, std::string_view message);

    static void SetDestroyPending(Object& object) {
        if (object.destroyPending) return;
        object.destroyPending = true;
        destroyPendingObjects.fetch_add(1, std::memory_order_relaxed);
    }

    // A detached copy of a tree: object settings, transforms and component
    // clones, no lifecycle. Every pair goes into `map`, every cloned component
    // into `clonedComponents`.
    static std::unique_ptr<GameObject> CloneTree(const GameObject& original, CloneMap& map,
                                                 std::vector<Component*>& clonedComponents);

    static void ResetForTests();

    // Runs a callback, logging any exception it lets out.
    template <class F>
    static void Guard(Component& component, const char* what, F&& call);
    // The same for a component the caller already holds a Ref to (a pass list, a message's targets): no
    // handle of its own to take and give back for every call.
    template <class F>
    static void GuardHeld(const Ref<Component>& held, const char* what, F&& call);

  private:
    enum class Select { Started, Updating, LateUpdating, Enabled, Awake };
    static void UpdateActiveCache(GameObject& object, bool parentActive);
    static void CollectLive(GameObject& object, std::vector<Ref<Component>>& out, Select select);
    static void CollectOverriding(GameObject& object, std::vector<Ref<Component>>& out, Select select);
    static void SetSceneOfSubtree(GameObject& top, Scene* scene);
    // The Update and LateUpdate lists made current: rebuilt from a walk after an unknown change, otherwise
    // the moved subtrees taken out and put back where they now stand.
    static void BringPassListsUpToDate();
    static void PlaceMoved(std::vector<Ref<Component>>& list, GameObject& top, Select select);
    static void CollectLiveEverywhere(std::vector<Ref<Component>>& out, Select select);
    // One Update or LateUpdate pass over the started components that override it.
    template <class Call>
    static void RunStartedPass(const char* what, Select select, Call call);
    static void SyncObject(GameObject& object);
    static void RunCallbacksOfRemoval(GameObject& top);
    static void CollectSubtree(GameObject& object, std::vector<Ref<GameObject>>& out);
    static void LogCallbackFailure(Component* component, const char* what, const char* message);
};

template <class F>
void Lifecycle::Guard(Component& component, const char* what, F&& call) {
    // The callback may destroy its own component before it throws.
    const Ref<Component> keep(&component);
    GuardHeld(keep, what, std::forward<F>(call));
}

template <class F>
void Lifecycle::GuardHeld(const Ref<Component>& held, const char* what, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        LogCallbackFailure(held.Get(), what, e.what());
    } catch (...) {
        LogCallbackFailure(held.Get(), what, "unknown exception");
    }
}

}  // namespace engine::detail
