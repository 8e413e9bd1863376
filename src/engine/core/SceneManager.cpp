/*
 * Keeps the scenes in one shared state and turns load and unload calls into immediate work or
 * queued requests. Outside a frame LoadScene and UnloadScene go straight to LoadNow and UnloadNow;
 * inside one, and in the async forms, the request waits in pending for ProcessPendingRequests. The
 * loader, object callbacks and subscribers run in the middle of these steps and may call back in,
 * so scenes are looked up again or held by Ref across such calls. A scene being unloaded stays
 * listed with loaded false until its objects are gone, so lookups filter on isLoaded().
 */
#include "engine/core/SceneManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Runtime.h"
#include "engine/core/detail/Lifecycle.h"

namespace engine {
namespace {

struct SceneRequest {
    enum class Kind { Load, Unload };
    Kind kind = Kind::Load;
    std::string name;
    LoadSceneMode mode = LoadSceneMode::Single;
    // Set for Unload only. A Ref, because an earlier request may unload the scene before this one
    // has its turn.
    Ref<Scene> scene;
    // Null for requests from the non-async forms.
    std::shared_ptr<AsyncOperation> operation;
};

struct SceneState {
    std::vector<std::unique_ptr<Scene>> scenes;  // loaded, in load order
    std::unique_ptr<Scene> persistent;
    Scene* active = nullptr;
    Scene* building = nullptr;  // the scene whose loader is running
    SceneLoader loader;
    std::vector<SceneRequest> pending;
    Signal<Scene&, LoadSceneMode> loaded;
    Signal<Scene&> unloaded;
    Signal<Scene*, Scene*> activeChanged;
};

SceneState& State() {
    MUSTER_REGISTER_RESET("SceneManager", Engine, &SceneManager::ResetForTests);
    static SceneState state;
    return state;
}

// Rounds of requests made by the notifications of earlier ones, per frame end.
constexpr int kMaxRequestRounds = 16;

bool IsListed(const Scene& scene) {
    auto& scenes = State().scenes;
    return std::any_of(scenes.begin(), scenes.end(), [&](auto& s) { return s.get() == &scene; });
}

// Stores the new scene before notifying, so subscribers that call GetActiveScene() already get it.
// Does not check whether the scene was active before; SetActiveScene does.
void MakeActive(Scene* previous, Scene& next) {
    State().active = &next;
    State().activeChanged.Invoke(previous, &next);
}

}  // namespace

Scene* SceneManager::NewScene(const std::string& name) {
    State().scenes.push_back(std::unique_ptr<Scene>(new Scene(name, false)));
    return State().scenes.back().get();
}

// Root by root; objects that the callbacks create in the scene meanwhile go too.
void SceneManager::TearDownObjects(Scene& scene) {
    while (!scene.roots.empty()) {
        // Out of the list before its callbacks run: they may add or move roots, so no iterator or
        // reference into the vector is held across TearDown.
        std::unique_ptr<GameObject> root = std::move(scene.roots.front());
        scene.roots.erase(scene.roots.begin());
        detail::Lifecycle::TearDown(std::move(root));
    }
}

// Clears the active pointer, tears down the objects, delists the scene, then picks a new active
// scene and notifies. With A (active) and B loaded, unloading A sends activeSceneChanged(nullptr,
// B) and then sceneUnloaded(A). LoadNow passes chooseNewActive as false because it settles the
// active scene itself.
void SceneManager::UnloadNow(Scene& scene, bool notify, bool chooseNewActive) {
    auto& s = State();
    if (scene.IsPersistent()) {
        Log::Error("UnloadScene: the persistent scene cannot be unloaded");
        return;
    }
    if (!scene.isLoaded() || !IsListed(scene)) return;
    bool wasActive = s.active == &scene;
    if (wasActive) s.active = nullptr;
    // Set before the teardown, so a callback that unloads the same scene again returns at the
    // check above, and no root can be moved into it any more.
    scene.loaded = false;
    TearDownObjects(scene);
    // Searched only now, since callbacks may have added or removed scenes and shifted the list.
    auto it = std::find_if(s.scenes.begin(), s.scenes.end(), [&](auto& p) { return p.get() == &scene; });
    // Keeps the delisted scene alive, so that sceneUnloaded subscribers still get a valid
    // reference; its roots are already gone.
    std::unique_ptr<Scene> owned = std::move(*it);
    s.scenes.erase(it);
    // A callback may have made another scene active during the teardown; that choice stands.
    if (wasActive && chooseNewActive && s.active == nullptr && !s.scenes.empty()) {
        if (notify) {
            MakeActive(nullptr, *s.scenes.front());
        } else {
            s.active = s.scenes.front().get();
        }
    }
    if (notify) s.unloaded.Invoke(*owned);
    owned.reset();
}

Scene* SceneManager::LoadNow(const std::string& name, LoadSceneMode mode) {
    auto& s = State();
    if (!s.loader) {
        Log::Error("LoadScene: scene '" + name + "' couldn't be loaded: no scene loader is installed");
        return nullptr;
    }
    Scene* scene = NewScene(name);
    // Reads null if the loader or a subscriber unloads the new scene; checked after those calls
    // before the raw pointer is used again.
    Ref<Scene> keep(scene);
    // Loads can nest: when the loader of A loads B, new objects go to B until B is built, then to
    // A again.
    Scene* outerBuilding = s.building;
    s.building = scene;
    bool built = false;
    try {
        built = s.loader(*scene);
    } catch (const std::exception& e) {
        Log::Error("LoadScene: building scene '" + name + "' failed: " + e.what());
    }
    s.building = outerBuilding;
    if (!keep) return nullptr;
    if (!built) {
        Log::Error("LoadScene: scene '" + name + "' couldn't be loaded");
        // Drops the half-filled scene without notifications, since no sceneLoaded was sent for it.
        UnloadNow(*scene, false, false);
        return nullptr;
    }
    if (mode == LoadSceneMode::Single) {
        // Cleared first, so that no old scene counts as active while it is unloaded and
        // activeSceneChanged is left to the call below.
        s.active = nullptr;
        // Refs rather than a walk over s.scenes: UnloadNow erases from that list, and callbacks of
        // one old scene may unload another. Scenes created meanwhile are not in this list and
        // stay.
        std::vector<Ref<Scene>> old;
        for (auto& other : s.scenes)
            if (other.get() != scene) old.emplace_back(other.get());
        for (auto& ref : old)
            if (Scene* other = ref.Get()) UnloadNow(*other, true, false);
        if (!keep) return nullptr;
        MakeActive(nullptr, *scene);
    } else if (s.active == nullptr) {
        MakeActive(nullptr, *scene);
    }
    if (!keep) return nullptr;
    s.loaded.Invoke(*scene, mode);
    return keep.Get();
}

const char* LoadSceneModeName(LoadSceneMode mode) {
    return mode == LoadSceneMode::Single ? "Single" : "Additive";
}

Scene& SceneManager::CreateScene(std::string name) {
    Scene* scene = NewScene(name);
    if (State().active == nullptr) MakeActive(nullptr, *scene);
    return *scene;
}

Scene* SceneManager::GetActiveScene() {
    return State().active;
}

bool SceneManager::SetActiveScene(Scene& scene) {
    auto& s = State();
    if (scene.IsPersistent() || !scene.isLoaded() || !IsListed(scene)) {
        Log::Error("SetActiveScene: scene '" + scene.name() + "' is not a loaded scene that can be active");
        return false;
    }
    if (s.active == &scene) return true;
    MakeActive(s.active, scene);
    return true;
}

int SceneManager::sceneCount() {
    auto& scenes = State().scenes;
    return static_cast<int>(
        std::count_if(scenes.begin(), scenes.end(), [](auto& s) { return s->isLoaded(); }));
}

// The index counts loaded scenes only: with A, B and C listed and B being unloaded, index 1 gives
// C. A negative or too large index gives nullptr.
Scene* SceneManager::GetSceneAt(int index) {
    int i = 0;
    for (auto& scene : State().scenes) {
        if (!scene->isLoaded()) continue;
        if (i++ == index) return scene.get();
    }
    return nullptr;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    for (auto& scene : State().scenes)
        if (scene->isLoaded() && scene->name() == name) return scene.get();
    return nullptr;
}

// Held apart from the scenes list, so a Single load passes over it and sceneCount() leaves it out.
Scene& SceneManager::PersistentScene() {
    auto& s = State();
    if (!s.persistent) s.persistent = std::unique_ptr<Scene>(new Scene("DontDestroyOnLoad", true));
    return *s.persistent;
}

void SceneManager::DontDestroyOnLoad(GameObject* object) {
    if (object == nullptr) {
        Log::Warning("DontDestroyOnLoad: the object is null");
        return;
    }
    if (object->parent() != nullptr) {
        Log::Warning("DontDestroyOnLoad only works for root objects: '" + object->Path() +
                     "' stays where it is");
        return;
    }
    if (object->scene() == nullptr) {
        Log::Warning("DontDestroyOnLoad: '" + object->name() + "' is not in a scene");
        return;
    }
    // An object that is already persistent is left alone, as the move returns early when source
    // and target are the same.
    MoveGameObjectToScene(object, PersistentScene());
}

void SceneManager::MoveGameObjectToScene(GameObject* object, Scene& scene) {
    if (object == nullptr || object->parent() != nullptr || object->scene() == nullptr) {
        Log::Error("MoveGameObjectToScene: only a root object of a scene can move to scene '" + scene.name() +
                   "'");
        return;
    }
    if (!scene.isLoaded()) {
        Log::Error("MoveGameObjectToScene: scene '" + scene.name() + "' is not loaded");
        return;
    }
    Scene* from = object->scene();
    if (from == &scene) return;
    auto& list = from->roots;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == object; });
    // Ownership passes from one root list to the other before the object learns its new scene. It
    // becomes the last root there.
    std::unique_ptr<GameObject> owned = std::move(*it);
    list.erase(it);
    scene.roots.push_back(std::move(owned));
    detail::Lifecycle::SetScene(*object, &scene);
    detail::Lifecycle::Refresh(*object);
}

void SceneManager::SetSceneLoader(SceneLoader loader) {
    State().loader = std::move(loader);
}

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    if (Runtime::InFrame()) {
        State().pending.push_back({SceneRequest::Kind::Load, name, mode, nullptr, nullptr});
        return;
    }
    LoadNow(name, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    auto operation = std::make_shared<AsyncOperation>();
    State().pending.push_back({SceneRequest::Kind::Load, name, mode, nullptr, operation});
    return operation;
}

void SceneManager::UnloadScene(Scene& scene) {
    if (Runtime::InFrame()) {
        // The name and the mode only fill their fields; an unload is carried out by the Ref alone.
        State().pending.push_back(
            {SceneRequest::Kind::Unload, scene.name(), LoadSceneMode::Single, &scene, nullptr});
        return;
    }
    UnloadNow(scene, true, true);
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene& scene) {
    auto operation = std::make_shared<AsyncOperation>();
    State().pending.push_back(
        {SceneRequest::Kind::Unload, scene.name(), LoadSceneMode::Single, &scene, operation});
    return operation;
}

Signal<Scene&, LoadSceneMode>& SceneManager::sceneLoaded() {
    return State().loaded;
}
Signal<Scene&>& SceneManager::sceneUnloaded() {
    return State().unloaded;
}
Signal<Scene*, Scene*>& SceneManager::activeSceneChanged() {
    return State().activeChanged;
}

SceneManager::SceneList SceneManager::ScenesInOrder() {
    auto& s = State();
    SceneList result;
    for (auto& scene : s.scenes)
        if (scene->isLoaded()) result.push_back(scene.get());
    if (s.persistent) result.push_back(s.persistent.get());
    return result;
}

// The persistent scene comes after the loaded ones, so with two of them its place is 2. A scene
// being unloaded gives -1.
int SceneManager::PlaceInOrder(const Scene& scene) {
    auto& s = State();
    int place = 0;
    for (auto& listed : s.scenes) {
        if (!listed->isLoaded()) continue;
        if (listed.get() == &scene) return place;
        ++place;
    }
    return s.persistent && s.persistent.get() == &scene ? place : -1;
}

// During a Single load no scene is active while the old ones go. With A and B old and C new, an
// object created while A is torn down lands in B, the first scene still loaded, and goes with it.
Scene& SceneManager::SceneForNewObjects() {
    auto& s = State();
    if (s.building != nullptr && s.building->isLoaded()) return *s.building;
    if (s.active != nullptr && s.active->isLoaded()) return *s.active;
    for (auto& scene : s.scenes)
        if (scene->isLoaded()) return *scene;
    return CreateScene("Untitled");
}

void SceneManager::ProcessPendingRequests() {
    auto& s = State();
    // Requests made while a batch runs form the next round. A sceneLoaded subscriber that keeps
    // asking for another load thus gets 16 rounds per call; what is left stays pending for the
    // next call.
    for (int round = 0; round < kMaxRequestRounds && !s.pending.empty(); ++round) {
        auto batch = std::move(s.pending);
        s.pending.clear();
        for (auto& request : batch) {
            if (request.kind == SceneRequest::Kind::Load) {
                LoadNow(request.name, request.mode);
            } else if (Scene* scene = request.scene.Get()) {
                UnloadNow(*scene, true, true);
            }
            // Completes even when the load failed or the scene was already gone, so a waiting task
            // goes on; it does not signal success.
            if (request.operation) request.operation->Complete();
        }
    }
}

void SceneManager::ResetForTests() {
    auto& s = State();
    // Subscribers, loader and requests go first, so the teardown below notifies nobody.
    s.loaded.Clear();
    s.unloaded.Clear();
    s.activeChanged.Clear();
    s.loader = nullptr;
    s.pending.clear();
    s.active = nullptr;
    s.building = nullptr;
    // Reads the list afresh on each turn, because teardown callbacks may create further scenes.
    while (!s.scenes.empty()) {
        Scene* scene = s.scenes.back().get();
        if (scene->isLoaded()) {
            UnloadNow(*scene, false, false);
        } else {
            s.scenes.pop_back();
        }
    }
    if (s.persistent) {
        Scene& persistent = *s.persistent;
        // Done by hand, as UnloadNow refuses the persistent scene.
        persistent.loaded = false;
        TearDownObjects(persistent);
        s.persistent.reset();
    }
}

}  // namespace engine
