/*
 * Owns the root objects of one scene and looks them up by index, name or path. AdoptRoot takes
 * ownership of a detached tree, records the scene on it and then lets Lifecycle bring it up to
 * date. Lookups return non-owning pointers, or null when nothing matches.
 */
#include "engine/core/Scene.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/detail/Lifecycle.h"

namespace engine {

Scene::Scene(std::string name, bool persistent) : sceneName(std::move(name)), persistent(persistent) {}

// Roots still here were torn down by SceneManager already (or never lived).
Scene::~Scene() {
    roots.clear();
}

GameObject* Scene::GetRoot(int index) const {
    if (index < 0 || index >= rootCount()) return nullptr;
    return roots[static_cast<size_t>(index)].get();
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> result;
    result.reserve(roots.size());
    for (auto& root : roots) result.push_back(root.get());
    return result;
}

GameObject* Scene::FindRoot(std::string_view name) const {
    for (auto& root : roots)
        if (root->name() == name) return root.get();
    return nullptr;
}

// "Ship/Hull/Door" finds the root "Ship" and passes "Hull/Door" on to it. Only the first root of
// that name is searched, even if a later namesake has the path.
GameObject* Scene::FindByPath(std::string_view path) const {
    size_t slash = path.find('/');
    GameObject* root = FindRoot(path.substr(0, slash));
    if (root == nullptr || slash == std::string_view::npos) return root;
    return root->FindByPath(path.substr(slash + 1));
}

GameObject* Scene::AdoptRoot(std::unique_ptr<GameObject> root) {
    if (!root) {
        Log::Error("AdoptRoot: no object given to scene '" + sceneName + "'");
        return nullptr;
    }
    if (root->parent() != nullptr || root->scene() != nullptr) {
        throw std::logic_error("AdoptRoot: '" + root->Path() + "' still has an owner");
    }
    GameObject* raw = root.get();
    roots.push_back(std::move(root));
    detail::Lifecycle::SetScene(*raw, this);
    // Refresh can run component code that removes this very object. The Ref then reads null, so
    // callers get nullptr rather than a dangling pointer.
    Ref<GameObject> keep(raw);
    detail::Lifecycle::Refresh(*raw);
    return keep.Get();
}

}  // namespace engine
