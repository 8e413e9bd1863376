// Scenes by name: a scene is the built-in template Scenes/NAME.json, whose root node's children become the
// scene's root objects (format: content/builtin/Scenes/README.md). Not for page templates or models:
// those are instantiated by the game under objects of an already loaded scene.
#pragma once

#include <string>

namespace engine {

class Scene;

// Fills `scene` from Scenes/<scene.name()>.json; false (with a line saying why) when there is no such
// scene or its template does not parse.
bool LoadBuiltinScene(Scene& scene);
// Makes SceneManager::LoadScene / LoadSceneAsync find scenes by name through LoadBuiltinScene.
void InstallBuiltinSceneLoader();
// "Scenes/" + name + ".json"
std::string BuiltinScenePath(const std::string& sceneName);

}  // namespace engine
