// Scene: a loaded set of root objects, in order. Scenes are made and unloaded
// by SceneManager, which owns them; a Ref<Scene> reads null once its scene is
// unloaded. Not a template: scene content comes from prefabs or code.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;

class Scene final : public Object {
  public:
    ~Scene() override;
    Scene(const Scene&) = delete;

    const std::string& name() const { return sceneName; }
    // False once its unloading has begun.
    bool isLoaded() const { return loaded; }
    // The scene of DontDestroyOnLoad objects.
    bool IsPersistent() const { return persistent; }

    int rootCount() const { return static_cast<int>(roots.size()); }
    // nullptr out of range.
    GameObject* GetRoot(int index) const;
    std::vector<GameObject*> GetRootGameObjects() const;
    // First root with this name, active or not.
    GameObject* FindRoot(std::string_view name) const;
    // "Canvas/ShowInfoPage/label": the first segment names a root, the rest
    // are children as in GameObject::FindByPath (inactive objects included).
    GameObject* FindByPath(std::string_view path) const;

    // Takes a detached tree as the last root; its lifecycle starts if it is active.
    GameObject* AdoptRoot(std::unique_ptr<GameObject> root);

  private:
    friend class SceneManager;
    friend class GameObject;
    friend class detail::Lifecycle;

    Scene(std::string name, bool persistent);

    std::string sceneName;
    bool loaded = true;
    bool persistent = false;
    std::vector<std::unique_ptr<GameObject>> roots;
};

}  // namespace engine
