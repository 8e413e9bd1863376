#include "engine/app/SceneLoader.h"

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/detail/Lifecycle.h"

namespace engine {

std::string BuiltinScenePath(const std::string& sceneName) {
    return "Scenes/" + sceneName + ".json";
}

bool LoadBuiltinScene(Scene& scene) {
    const std::string path = BuiltinScenePath(scene.name());
    // A name that climbs out of the folder is not a scene.
    if (scene.name().empty() || scene.name().find("..") != std::string::npos) {
        Log::Error("scene '" + scene.name() + "': not a scene name");
        return false;
    }
    auto bytes = Assets::ReadBuiltin(path);
    if (!bytes) {
        Log::Error("scene '" + scene.name() + "': no template " + path + " in the built-in resources");
        return false;
    }
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    std::shared_ptr<Prefab> prefab = Prefab::FromJson(text, path);
    if (!prefab) return false;  // the template reader said why
    // Each child of the template's root becomes a root of the scene, in order, under its own name (not a
    // clone's). One map for all of them, so references between roots point at the scene's objects; every
    // tree is remapped before the first one wakes up.
    CloneMap map;
    std::vector<Component*> cloned;
    std::vector<std::unique_ptr<GameObject>> roots;
    for (GameObject* child : prefab->root().Children())
        roots.push_back(detail::Lifecycle::CloneTree(*child, map, cloned));
    for (Component* component : cloned) component->RemapRefs(map);
    for (auto& root : roots) scene.AdoptRoot(std::move(root));
    return true;
}

void InstallBuiltinSceneLoader() {
    SceneManager::SetSceneLoader(LoadBuiltinScene);
}

}  // namespace engine
