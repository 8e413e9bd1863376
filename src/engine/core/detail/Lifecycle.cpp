#include "engine/core/detail/Lifecycle.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <string>

#include "engine/core/HierarchyVersion.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/detail/ScratchVector.h"

namespace engine::detail {
namespace {

// The target may be gone before its time comes, hence the Ref. isGameObject decides which
// static_cast ProcessDestroyQueue applies, so it must match the real type. dueTime is game time: a
// delay stretches with the time scale and stands still during a pause.
struct DestroyRequest {
    Ref<Object> target;
    bool isGameObject = true;
    float dueTime = 0.0f;
};

// The components the frame passes call, in hierarchy order: every component of the loaded scenes that
// overrides the call, active or not. Built by a scene walk; after that, changes the engine reports with
// the subtree they concern (objects placed or moved, components added) are taken in by moving just that
// subtree's entries, and removals leave dead entries the passes step over. Activation is read live.
struct PassLists {
    std::vector<Ref<Component>> update;
    std::vector<Ref<Component>> lateUpdate;
    std::uint64_t version = 0;  // the hierarchy the lists stand for, together with `moved`
    bool built = false;
    // Subtrees placed or moved since the lists were last brought up to date; kept, not freed.
    std::vector<Ref<GameObject>> moved;
    std::uint64_t resets = 0;  // a reset from a callback while a pass runs drops the pass's list
};

// Past this many moved subtrees in one frame a walk is as cheap.
constexpr std::size_t kMaxMoved = 32;

struct LifecycleState {
    std::vector<Ref<Component>> startQueue;
    std::vector<DestroyRequest> destroyQueue;
    PassLists passes;
};

// Templates are built off the main thread, but only changes to scene objects move it; atomic all the same.
std::atomic<std::uint64_t> hierarchyVersion{1};
std::uint64_t passWalks = 0;
// Counts OnEnable deliveries; a frame pass leaves out what was enabled after it began.
std::uint64_t enableCounter = 0;

LifecycleState& State() {
    MUSTER_REGISTER_RESET("Lifecycle", Engine, &Lifecycle::ResetForTests);
    static LifecycleState state;
    return state;
}

// A snapshot of an object's components, so callbacks may add or remove some.
std::vector<Ref<Component>> ComponentsOf(GameObject& object) {
    std::vector<Ref<Component>> refs;
    refs.reserve(static_cast<size_t>(object.componentCount()));
    for (int i = 0; i < object.componentCount(); ++i) refs.emplace_back(object.GetComponentAt(i));
    return refs;
}

// Removal rounds per frame: removal callbacks that keep destroying new
// objects are cut off rather than hanging the frame.
constexpr int kMaxDestroyRounds = 64;

}  // namespace

}  // namespace engine::detail

namespace engine {
std::uint64_t HierarchyVersion() {
    return detail::hierarchyVersion.load(std::memory_order_relaxed);
}
std::uint64_t FramePassWalks() {
    return detail::passWalks;
}
namespace detail {
void BumpHierarchyVersion() {
    hierarchyVersion.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail
}  // namespace engine

namespace engine::detail {

// A template has no scene, so it is not live however its flags stand. Setting removing is enough
// to make an object not live, which is how removal gets OnDisable out of Sync.
bool Lifecycle::IsLive(const GameObject& object) {
    return object.owningScene != nullptr && object.owningScene->loaded && object.isActiveInHierarchy &&
           !object.removing;
}

// Brings the delivered callbacks in line with the component's state. Each flag is set before its
// callback runs, so a nested Sync from inside that callback sees the step as done and does not
// repeat it. Calling this with nothing changed delivers nothing.
void Lifecycle::Sync(Component& component) {
    GameObject* object = component.owner;
    if (object == nullptr) return;
    if (!IsLive(*object)) {
        // Nothing to deliver on a template or an inactive object: stay off
        // the global state, templates may be built on a worker thread.
        if (!component.enableDelivered) {
            if (!component.tasks.empty()) component.StopAllTasks();
            return;
        }
        // OnDisable may destroy the component, so it is reached through the Ref afterwards.
        Ref<Component> keep(&component);
        component.enableDelivered = false;
        Guard(component, "OnDisable", [&] { component.OnDisable(); });
        // Leaving the active hierarchy ends the component's tasks.
        if (Component* alive = keep.Get()) alive->StopAllTasks();
        return;
    }
    Ref<Component> keep(&component);
    if (!component.awoken) {
        // A component removed before it ever woke gets no Awake, and therefore no OnDestroy
        // either, since removal checks awoken.
        if (component.removing) return;
        component.awoken = true;
        Guard(component, "Awake", [&] { component.Awake(); });
        // Awake may have destroyed or deactivated it; the nested sync then
        // delivered what was due.
        if (!keep || !IsLive(*component.owner)) return;
    }
    // A component under removal counts as unwanted even while enabled, so RemoveNow only has to
    // set removing and call Sync to get OnDisable delivered.
    bool wanted = component.isEnabled && !component.removing;
    if (wanted && !component.enableDelivered) {
        component.enableDelivered = true;
        // RunStartedPass compares this stamp with the counter at its beginning to leave out late
        // arrivals.
        component.enableStamp = ++enableCounter;
        Guard(component, "OnEnable", [&] { component.OnEnable(); });
        // OnEnable may have destroyed or disabled the component again, so look once more before
        // queueing. The started flag keeps Start to one delivery across repeated enabling.
        if (keep && component.enableDelivered && !component.started) QueueStart(component);
    } else if (!wanted && component.enableDelivered) {
        component.enableDelivered = false;
        Guard(component, "OnDisable", [&] { component.OnDisable(); });
    }
}

// Only sets flags and runs no callbacks, so the whole subtree is consistent before Refresh lets
// any component react.
void Lifecycle::UpdateActiveCache(GameObject& object, bool parentActive) {
    object.isActiveInHierarchy = parentActive && object.isActiveSelf;
    for (auto& child : object.childList) UpdateActiveCache(*child, object.isActiveInHierarchy);
}

void Lifecycle::SyncObject(GameObject& object) {
    // A snapshot, so callbacks may add or remove components.
    ScratchVector<Ref<Component>> components;
    components->reserve(object.componentList.size());
    for (auto& owned : object.componentList) components->emplace_back(owned.get());
    for (auto& ref : *components) {
        Component* component = ref.Get();
        // An earlier callback may have destroyed this component or taken it off the object; both
        // cases are skipped.
        if (component != nullptr && component->owner == &object) Sync(*component);
    }
}

// Works in two steps: first the active flags of the whole subtree, then the callbacks over a
// snapshot of it. Mixing them would let a callback see children with outdated flags. A top without
// a parent is treated as if its parent were active.
void Lifecycle::Refresh(GameObject& top) {
    UpdateActiveCache(top, top.parentObject == nullptr || top.parentObject->isActiveInHierarchy);
    ScratchVector<Ref<GameObject>> objects;
    CollectSubtree(top, *objects);
    for (auto& ref : *objects)
        if (GameObject* object = ref.Get()) SyncObject(*object);
}

void Lifecycle::SetScene(GameObject& top, Scene* scene) {
    // A template (no scene before or after) is nobody's business.
    if (scene != nullptr || top.owningScene != nullptr) NoteChange(&top);
    SetSceneOfSubtree(top, scene);
}

void Lifecycle::SetSceneOfSubtree(GameObject& top, Scene* scene) {
    if (scene != nullptr && top.owningScene != scene)
        for (auto& component : top.componentList) component->CountSceneEntry();
    top.owningScene = scene;
    for (auto& child : top.childList) SetSceneOfSubtree(*child, scene);
}

void Lifecycle::NoteChange(GameObject* placed) {
    PassLists& passes = State().passes;
    const bool current = passes.built && passes.version == HierarchyVersion();
    BumpHierarchyVersion();
    if (!current) return;
    if (placed != nullptr) {
        if (passes.moved.size() >= kMaxMoved) return;  // stale: the next pass walks
        if (passes.moved.capacity() == 0) passes.moved.reserve(kMaxMoved);
        passes.moved.emplace_back(placed);
    }
    passes.version = HierarchyVersion();
}

// Appends parents before their children and does not clear the output; the parents-first order of
// callbacks rests on this.
void Lifecycle::CollectSubtree(GameObject& object, std::vector<Ref<GameObject>>& out) {
    out.emplace_back(&object);
    for (auto& child : object.childList) CollectSubtree(*child, out);
}

void Lifecycle::QueueStart(Component& component) {
    // Disabling and enabling again before the start pass must not queue a second entry.
    if (component.startQueued) return;
    component.startQueued = true;
    State().startQueue.emplace_back(&component);
}

void Lifecycle::RunStartPass() {
    auto& queue = State().startQueue;
    // Components enabled by a Start start in this same pass. The batch is swapped with a kept buffer,
    // so neither list loses its room.
    ScratchVector<Ref<Component>> batchBuffer;
    std::vector<Ref<Component>>& batch = *batchBuffer;
    while (!queue.empty()) {
        batch.clear();
        batch.swap(queue);
        for (auto& ref : batch) {
            Component* component = ref.Get();
            if (component == nullptr) continue;
            component->startQueued = false;
            if (component->started || !component->enableDelivered || component->IsDestroyPending()) continue;
            component->started = true;
            Guard(*component, "Start", [&] { component->Start(); });
        }
    }
}

// Collects by live state, in hierarchy order. An inactive or removed object ends the walk for its
// whole subtree, as nothing below it can be active.
void Lifecycle::CollectLive(GameObject& object, std::vector<Ref<Component>>& out, Select select) {
    if (!object.isActiveInHierarchy || object.removing) return;
    for (auto& component : object.componentList) {
        bool take = false;
        switch (select) {
            case Select::Started:
                take = component->enableDelivered && component->started;
                break;
            // The frame passes gather their components through CollectOverriding, so these two
            // select nothing here.
            case Select::Updating:
            case Select::LateUpdating:
                break;
            case Select::Enabled:
                take = component->enableDelivered;
                break;
            case Select::Awake:
                // Takes disabled components too, as long as they have woken; the application
                // broadcasts use this choice.
                take = component->awoken && !component->removing;
                break;
        }
        if (take) out.emplace_back(component.get());
    }
    for (auto& child : object.childList) CollectLive(*child, out, select);
}

// Ignores activation on purpose of the cache: switching objects on and off does not move the
// hierarchy version, so inactive components must already be in the list. RunStartedPass filters
// them at call time.
void Lifecycle::CollectOverriding(GameObject& object, std::vector<Ref<Component>>& out, Select select) {
    if (object.removing) return;
    for (auto& component : object.componentList) {
        // Either the flag or a missing bit in FramePasses() is enough to leave the component out.
        // Any selection other than Updating is treated as LateUpdating.
        const bool skips =
            select == Select::Updating
                ? component->noUpdate || (component->FramePasses() & Component::kUpdatePass) == 0
                : component->noLateUpdate || (component->FramePasses() & Component::kLateUpdatePass) == 0;
        if (!skips && !component->removing) out.emplace_back(component.get());
    }
    for (auto& child : object.childList) CollectOverriding(*child, out, select);
}

void Lifecycle::CollectLiveEverywhere(std::vector<Ref<Component>>& out, Select select) {
    for (Scene* scene : SceneManager::ScenesInOrder())
        for (auto& root : scene->roots) CollectLive(*root, out, select);
}

namespace {

constexpr int kMaxDepth = 64;

// An object's chain from its root down; false when deeper than the bound.
struct Chain {
    std::array<const GameObject*, kMaxDepth> links{};
    int depth = 0;
};

bool ChainOf(const GameObject& object, Chain& out) {
    int depth = 0;
    for (const GameObject* o = &object; o != nullptr; o = o->parent()) ++depth;
    if (depth > kMaxDepth) return false;
    out.depth = depth;
    for (const GameObject* o = &object; o != nullptr; o = o->parent())
        out.links[static_cast<size_t>(--depth)] = o;
    return true;
}

int PlaceAmongSiblings(const GameObject& object) {
    return object.SiblingIndex();
}

// Whether `a` comes before the object of `b` in hierarchy order (an ancestor comes before its
// descendants); neither lies inside the other's subtree unless `a` is an ancestor.
bool Precedes(const GameObject& a, const Chain& b, bool& ok) {
    Chain chain;
    if (!ChainOf(a, chain)) {
        ok = false;
        return false;
    }
    int i = 0;
    while (i < chain.depth && i < b.depth &&
           chain.links[static_cast<size_t>(i)] == b.links[static_cast<size_t>(i)])
        ++i;
    if (i == chain.depth) return true;  // `a` is an ancestor (or the object itself)
    if (i == b.depth) return false;     // inside the object's subtree
    const GameObject& x = *chain.links[static_cast<size_t>(i)];
    const GameObject& y = *b.links[static_cast<size_t>(i)];
    if (i == 0 && x.scene() != y.scene()) {
        const int sx = x.scene() != nullptr ? SceneManager::PlaceInOrder(*x.scene()) : -1;
        const int sy = y.scene() != nullptr ? SceneManager::PlaceInOrder(*y.scene()) : -1;
        if (sx < 0 || sy < 0) ok = false;
        return sx < sy;
    }
    return PlaceAmongSiblings(x) < PlaceAmongSiblings(y);
}

}  // namespace

void Lifecycle::PlaceMoved(std::vector<Ref<Component>>& list, GameObject& top, Select select) {
    ScratchVector<Ref<Component>> block;
    CollectOverriding(top, *block, select);
    if (block->empty()) return;
    Chain chain;
    bool ok = ChainOf(top, chain);
    auto at = ok ? std::partition_point(list.begin(), list.end(),
                                        [&](const Ref<Component>& ref) {
                                            return ok && Precedes(*ref.Get()->owner, chain, ok);
                                        })
                 : list.end();
    if (!ok) {
        State().passes.built = false;  // cannot place it: the next pass walks
        return;
    }
    list.insert(at, block->begin(), block->end());
}

void Lifecycle::BringPassListsUpToDate() {
    PassLists& passes = State().passes;
    if (!passes.built || passes.version != HierarchyVersion()) {
        ++passWalks;
        passes.update.clear();
        passes.lateUpdate.clear();
        for (Scene* scene : SceneManager::ScenesInOrder())
            for (auto& root : scene->roots) {
                CollectOverriding(*root, passes.update, Select::Updating);
                CollectOverriding(*root, passes.lateUpdate, Select::LateUpdating);
            }
        passes.moved.clear();
        passes.version = HierarchyVersion();
        passes.built = true;
        return;
    }
    if (passes.moved.empty()) return;
    // Out go the dead entries and everything under a moved subtree ...
    auto stale = [&](const Ref<Component>& ref) {
        const Component* c = ref.Get();
        if (c == nullptr || c->owner == nullptr) return true;
        for (const Ref<GameObject>& moved : passes.moved)
            if (const GameObject* top = moved.Get(); top != nullptr && c->owner->IsChildOf(*top)) return true;
        return false;
    };
    std::erase_if(passes.update, stale);
    std::erase_if(passes.lateUpdate, stale);
    // ... and back in, each subtree once, where it now stands: the rest is still in hierarchy order.
    for (size_t i = 0; i < passes.moved.size() && passes.built; ++i) {
        GameObject* top = passes.moved[i].Get();
        if (top == nullptr || top->removing || top->owningScene == nullptr ||
            SceneManager::PlaceInOrder(*top->owningScene) < 0)
            continue;
        bool covered = false;
        for (size_t j = 0; j < passes.moved.size() && !covered; ++j) {
            const GameObject* other = passes.moved[j].Get();
            // Inside another moved subtree, or the same one met earlier: placed with that one.
            covered = other != nullptr && (other == top ? j < i : top->IsChildOf(*other));
        }
        if (covered) continue;
        PlaceMoved(passes.update, *top, Select::Updating);
        PlaceMoved(passes.lateUpdate, *top, Select::LateUpdating);
    }
    passes.moved.clear();
    if (!passes.built) BringPassListsUpToDate();
}

template <class Call>
void Lifecycle::RunStartedPass(const char* what, Select select, Call call) {
    BringPassListsUpToDate();
    PassLists& passes = State().passes;
    std::vector<Ref<Component>>& list = select == Select::Updating ? passes.update : passes.lateUpdate;
    // As with a snapshot taken when the phase begins: what is added or enabled by a callback of this
    // pass waits for the next one (changes meanwhile reach the list before the next pass).
    const std::uint64_t begun = enableCounter;
    std::vector<Ref<Component>> components = std::move(list);
    list.clear();
    const std::uint64_t resets = passes.resets;
    std::size_t dead = 0;
    for (const Ref<Component>& ref : components) {
        Component* c = ref.Get();
        if (c == nullptr) {
            ++dead;
            continue;
        }
        if (!c->enableDelivered || !c->started || c->enableStamp > begun ||
            (select == Select::Updating ? c->noUpdate : c->noLateUpdate) ||
            (AnyDestroyPending() && c->IsDestroyPending()))
            continue;
        // The list holds `ref` for the whole pass (a reset moves it away only after the pass).
        GuardHeld(ref, what, [&] { call(*c); });
    }
    // Put the list back unless a reset from a callback dropped it meanwhile.
    if (passes.resets != resets) return;
    if (dead > components.size() / 4)
        std::erase_if(components, [](const Ref<Component>& ref) { return !ref; });
    list = std::move(components);
}

void Lifecycle::RunUpdatePass(float deltaTime) {
    RunStartedPass("Update", Select::Updating, [deltaTime](Component& c) { c.Update(deltaTime); });
}

void Lifecycle::RunLateUpdatePass(float deltaTime) {
    RunStartedPass("LateUpdate", Select::LateUpdating,
                   [deltaTime](Component& c) { c.LateUpdate(deltaTime); });
}

void Lifecycle::RequestDestroy(Object& object, bool isGameObject, float delaySeconds) {
    if (!std::isfinite(delaySeconds) || delaySeconds < 0.0f) delaySeconds = 0.0f;
    // A delayed destroy leaves the object working until its time comes.
    if (delaySeconds == 0.0f) SetDestroyPending(object);
    State().destroyQueue.push_back(
        DestroyRequest{Ref<Object>(&object), isGameObject, Time::time() + delaySeconds});
}

// Works in rounds because removal callbacks may request further destroys, and those without a
// delay are due at once. Each round removes what is due and looks at the queue again, until
// nothing is due or the round limit is reached.
void Lifecycle::ProcessDestroyQueue() {
    auto& queue = State().destroyQueue;
    for (int round = 0; round < kMaxDestroyRounds; ++round) {
        if (queue.empty()) return;
        float now = Time::time();
        // Delayed destroys wait in the queue for many frames: look before moving anything.
        if (std::none_of(queue.begin(), queue.end(),
                         [now](const DestroyRequest& request) { return request.dueTime <= now; }))
            return;
        std::vector<DestroyRequest> due;
        std::vector<DestroyRequest> later;
        for (auto& request : queue) (request.dueTime <= now ? due : later).push_back(std::move(request));
        // Put the waiting requests back before removing anything: callbacks append new requests to
        // this same queue, and a later assignment would wipe them out.
        queue = std::move(later);
        if (due.empty()) return;
        for (auto& request : due) {
            Object* target = request.target.Get();
            // Already gone, for example through a second request or along with its parent earlier
            // in this batch.
            if (target == nullptr) continue;
            if (request.isGameObject) {
                RemoveNow(*static_cast<GameObject*>(target));
            } else {
                RemoveNow(*static_cast<Component*>(target));
            }
        }
    }
    Log::Error(
        "Destroy: objects destroyed during removal kept destroying others; the rest waits for the next "
        "frame");
}

// Delivers OnDisable and then OnDestroy to the whole tree but deletes nothing; the callers do that
// afterwards. Objects that callbacks destroy meanwhile drop out through their Refs.
void Lifecycle::RunCallbacksOfRemoval(GameObject& top) {
    std::vector<Ref<GameObject>> tree;
    CollectSubtree(top, tree);
    // Mark the whole tree before the first callback. From then on no object in it is live, so Sync
    // can no longer wake or enable anything there, and a nested RemoveNow on one of these objects
    // returns at once.
    for (auto& ref : tree)
        if (GameObject* object = ref.Get()) object->removing = true;
    // The whole tree goes inactive first, parents first ...
    for (auto& ref : tree)
        if (GameObject* object = ref.Get()) SyncObject(*object);
    // ... then OnDestroy, parents first, for what ever woke up.
    for (auto& ref : tree) {
        GameObject* object = ref.Get();
        if (object == nullptr) continue;
        for (auto& componentRef : ComponentsOf(*object)) {
            Component* c = componentRef.Get();
            // A component that never woke gets no OnDestroy, and destroyDelivered prevents a
            // second one when a removal of its own already delivered it.
            if (c == nullptr || !c->awoken || c->destroyDelivered) continue;
            c->destroyDelivered = true;
            Guard(*c, "OnDestroy", [&] { c->OnDestroy(); });
        }
    }
}

bool Lifecycle::RemoveNow(GameObject& object) {
    if (object.removing) return true;
    NoteChange(nullptr);
    if (object.parentObject == nullptr && object.owningScene == nullptr) {
        Log::Error("Destroy: '" + object.name() +
                   "' is the root of a detached tree; its owner releases it instead");
        return false;
    }
    Ref<GameObject> keep(&object);
    RunCallbacksOfRemoval(object);
    GameObject* alive = keep.Get();
    if (alive == nullptr) return true;
    auto* list = alive->OwnerList();
    if (list == nullptr) return true;
    auto it = std::find_if(list->begin(), list->end(), [&](auto& p) { return p.get() == alive; });
    if (it == list->end()) return true;
    std::unique_ptr<GameObject> owned = std::move(*it);
    list->erase(it);
    owned.reset();
    return true;
}

void Lifecycle::RemoveNow(Component& component) {
    if (component.removing) return;
    NoteChange(nullptr);
    component.removing = true;
    Ref<Component> keep(&component);
    Sync(component);
    if (keep && component.awoken && !component.destroyDelivered) {
        component.destroyDelivered = true;
        Guard(component, "OnDestroy", [&] { component.OnDestroy(); });
    }
    Component* alive = keep.Get();
    if (alive == nullptr) return;
    // Its tasks go while the component is still whole.
    alive->StopAllTasks();
    GameObject* owner = alive->owner;
    if (owner == nullptr) return;
    auto& list = owner->componentList;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == alive; });
    if (it == list.end()) return;
    std::unique_ptr<Component> owned = std::move(*it);
    list.erase(it);
    owned.reset();
}

void Lifecycle::TearDown(std::unique_ptr<GameObject> tree) {
    if (!tree) return;
    NoteChange(nullptr);
    Ref<GameObject> keep(tree.get());
    RunCallbacksOfRemoval(*tree);
    tree.reset();
}

void Lifecycle::BroadcastFocus(bool hasFocus) {
    std::vector<Ref<Component>> targets;
    // Gather all receivers before the first call, so objects created by a callback do not get this
    // message and destroyed ones are skipped.
    CollectLiveEverywhere(targets, Select::Awake);
    for (auto& ref : targets)
        if (Component* c = ref.Get())
            Guard(*c, "OnApplicationFocus", [&] { c->OnApplicationFocus(hasFocus); });
}

void Lifecycle::BroadcastPause(bool paused) {
    std::vector<Ref<Component>> targets;
    CollectLiveEverywhere(targets, Select::Awake);
    for (auto& ref : targets)
        if (Component* c = ref.Get()) Guard(*c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
}

void Lifecycle::BroadcastQuit() {
    std::vector<Ref<Component>> targets;
    CollectLiveEverywhere(targets, Select::Awake);
    for (auto& ref : targets)
        if (Component* c = ref.Get()) Guard(*c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
}

void Lifecycle::Deliver(const Ref<Component>& held, std::string_view message) {
    if (Component* component = held.Get())
        GuardHeld(held, "OnMessage", [&] { component->OnMessage(message); });
}

// Copies an object with its components and children, recording each pair in the map and each new
// component in the list. Nothing here assigns a scene or runs Sync, so the copies receive no
// lifecycle callbacks at this stage.
std::unique_ptr<GameObject> Lifecycle::CloneTree(const GameObject& original, CloneMap& map,
                                                 std::vector<Component*>& clonedComponents) {
    auto copy = GameObject::CreateDetached(original.objectName);
    copy->isActiveSelf = original.isActiveSelf;
    // Looks at the object's own flag alone; the value that takes parents into account comes from
    // UpdateActiveCache.
    copy->isActiveInHierarchy = original.isActiveSelf;
    copy->layerIndex = original.layerIndex;
    const Transform& from = original.transformPart;
    Transform& to = copy->transformPart;
    // Written past the setters: a new Transform starts with both matrices marked stale, so they
    // are built from these values on first use.
    to.localPositionValue = from.localPositionValue;
    to.localEulerValue = from.localEulerValue;
    to.localScaleValue = from.localScaleValue;
    map.Add(original, *copy);
    for (auto& component : original.componentList) {
        std::unique_ptr<Component> clone = component->Clone();
        if (!clone) {
            throw std::logic_error(std::string(component->TypeName()) + "::Clone() returned nothing");
        }
        map.Add(*component, *clone);
        clone->owner = copy.get();
        // Take the raw pointer before the move below, which leaves clone null.
        clonedComponents.push_back(clone.get());
        copy->componentList.push_back(std::move(clone));
    }
    for (auto& child : original.childList) {
        auto childCopy = CloneTree(*child, map, clonedComponents);
        childCopy->parentObject = copy.get();
        copy->childList.push_back(std::move(childCopy));
    }
    return copy;
}

// The component is null when it did not survive its own callback; the log then names only the
// callback and the message.
void Lifecycle::LogCallbackFailure(Component* component, const char* what, const char* message) {
    std::string where = "a component destroyed meanwhile";
    if (component != nullptr) {
        where = std::string(component->TypeName());
        if (component->owner != nullptr) where += " on '" + component->owner->Path() + "'";
    }
    Log::Error(std::string(what) + " of " + where + " failed: " + message);
}

void Lifecycle::ResetForTests() {
    auto& s = State();
    s.startQueue.clear();
    s.destroyQueue.clear();
    const std::uint64_t resets = s.passes.resets + 1;
    s.passes = PassLists{};
    s.passes.resets = resets;
    BumpHierarchyVersion();
}

}  // namespace engine::detail
