// SceneManager: the loaded scenes, the active one (where new objects go), the
// persistent scene for DontDestroyOnLoad objects, loading and unloading, and
// the scene notifications. Scene content by name comes from a scene loader
// installed by a higher layer; CreateScene makes an empty one.
//
// Timing: a load or unload requested during a frame happens at the end of
// that frame (after the deferred destruction), so no object is freed under
// running code; outside a frame LoadScene / UnloadScene act at once. The
// *Async forms always act at the end of a frame (the current one, or the next
// one outside a frame) and complete their operation then.
//
// Notification order of a single load: the new scene is built (its objects
// awake), the old scenes are unloaded (sceneUnloaded each), activeSceneChanged
// (nullptr, new), sceneLoaded(new, Single). `previous` of activeSceneChanged
// is nullptr whenever the old active scene is being unloaded.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Signal.h"

namespace engine {

enum class LoadSceneMode { Single = 0, Additive = 1 };
// "Single" / "Additive".
const char* LoadSceneModeName(LoadSceneMode mode);

// Fills a new, empty scene by its name(); false when there is no such scene.
using SceneLoader = std::function<bool(Scene& scene)>;

class SceneManager {
  public:
    // An empty loaded scene, added after the others; it becomes the active
    // scene only if none is. No sceneLoaded notification.
    static Scene& CreateScene(std::string name);

    static Scene* GetActiveScene();
    // False (with an error line) for an unloaded or the persistent scene.
    static bool SetActiveScene(Scene& scene);
    // Loaded scenes, in load order, without the persistent one.
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    static Scene* GetSceneByName(std::string_view name);
    // Created on first use; never unloaded (except by the test reset).
    static Scene& PersistentScene();

    // Moves a root object into the persistent scene; a non-root logs a
    // warning and stays where it is.
    static void DontDestroyOnLoad(GameObject* object);
    // Moves a root object to another loaded scene.
    static void MoveGameObjectToScene(GameObject* object, Scene& scene);

    static void SetSceneLoader(SceneLoader loader);
    // Single replaces every non-persistent scene; Additive adds. An unknown
    // scene logs an error and changes nothing.
    static void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    // Destroys the scene's objects (OnDisable, OnDestroy) and removes it.
    static void UnloadScene(Scene& scene);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene& scene);

    static Signal<Scene&, LoadSceneMode>& sceneLoaded();
    static Signal<Scene&>& sceneUnloaded();
    static Signal<Scene*, Scene*>& activeSceneChanged();

    // Components of type T on objects of loaded scenes (persistent included),
    // in hierarchy order; objects inactive in the hierarchy only with includeInactive.
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
        std::vector<T*> found;
        for (Scene* scene : ScenesInOrder())
            for (GameObject* root : scene->GetRootGameObjects()) {
                auto part = root->GetComponentsInChildren<T>(includeInactive);
                found.insert(found.end(), part.begin(), part.end());
            }
        return found;
    }
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false) {
        for (Scene* scene : ScenesInOrder())
            for (GameObject* root : scene->GetRootGameObjects())
                if (T* found = root->GetComponentInChildren<T>(includeInactive)) return found;
        return nullptr;
    }

    // A snapshot of the scene order, held in place up to a handful of scenes so that the walks of a
    // frame allocate nothing; a longer list spills to the heap.
    class SceneList {
      public:
        static constexpr std::size_t kInline = 8;
        void push_back(Scene* scene) {
            if (count < kInline) {
                inlined[count] = scene;
            } else {
                if (spilled.empty()) spilled.assign(inlined, inlined + kInline);
                spilled.push_back(scene);
            }
            ++count;
        }
        Scene* const* begin() const { return count <= kInline ? inlined : spilled.data(); }
        Scene* const* end() const { return begin() + count; }
        std::size_t size() const { return count; }
        bool empty() const { return count == 0; }
        Scene* operator[](std::size_t i) const { return begin()[i]; }

      private:
        Scene* inlined[kInline] = {};
        std::vector<Scene*> spilled;
        std::size_t count = 0;
    };
    // Loaded scenes in load order, then the persistent scene if it exists.
    static SceneList ScenesInOrder();
    // The scene's place in that order, or -1 when it is not in it; allocates nothing.
    static int PlaceInOrder(const Scene& scene);

    // Runs the loads and unloads requested during the frame (the frame loop).
    static void ProcessPendingRequests();
    // Destroys every scene and object, forgets subscribers and the loader.
    static void ResetForTests();

    // Where a new root without an explicit scene goes: the scene being
    // loaded while its loader runs, else the active scene (an "Untitled" one
    // is created when no scene is loaded).
    static Scene& SceneForNewObjects();

  private:
    static Scene* NewScene(const std::string& name);
    static Scene* LoadNow(const std::string& name, LoadSceneMode mode);
    static void UnloadNow(Scene& scene, bool notify, bool chooseNewActive);
    static void TearDownObjects(Scene& scene);
};

}  // namespace engine
