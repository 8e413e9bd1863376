/*
 * Turns a slash-separated path into steps and matches them against the scene forest with a
 * backtracking search. Parsing comes first, so a malformed path is rejected before any scene is
 * looked at. The steps hold views into the caller's path, which must outlive the search.
 */
#include "engine/app/ScriptPath.h"

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace engine {
namespace {

struct Step {
    std::string_view name;
    bool deep = false;  // any depth below (for the first step: anywhere)
};

// For "A//B" this yields A (not deep) and B (deep). One leading slash changes nothing: "/A" equals
// "A". An empty name fails, which covers "", "a/" and "///".
bool Parse(std::string_view path, std::vector<Step>& steps) {
    steps.clear();
    size_t at = 0;
    while (at <= path.size()) {
        bool deep = false;
        if (path.substr(at, 2) == "//") {
            deep = true;
            at += 2;
        } else if (at > 0 || path.substr(at, 1) == "/") {
            if (path.substr(at, 1) != "/") return false;
            at += 1;
        }
        size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        std::string_view name = path.substr(at, end - at);
        if (name.empty()) return false;
        steps.push_back({name, deep});
        at = end;
        if (at == path.size()) break;
    }
    return !steps.empty();
}

bool Resolve(const std::vector<GameObject*>& level, const std::vector<Step>& steps, size_t index,
             GameObject*& found);

// Candidates of a deep step: every object of the forest, depth first.
void Collect(GameObject* object, std::string_view name, std::vector<GameObject*>& out) {
    // An object is listed before its children, so the shallower match on a branch is tried first.
    if (ScriptPath::NameMatches(object->name(), name)) out.push_back(object);
    for (GameObject* child : object->Children()) Collect(child, name, out);
}

bool Resolve(const std::vector<GameObject*>& level, const std::vector<Step>& steps, size_t index,
             GameObject*& found) {
    const Step& step = steps[index];
    std::vector<GameObject*> candidates;
    if (step.deep) {
        for (GameObject* object : level) Collect(object, step.name, candidates);
    } else {
        for (GameObject* object : level)
            if (ScriptPath::NameMatches(object->name(), step.name)) candidates.push_back(object);
    }
    // A candidate whose subtree cannot complete the path is passed over. With two roots named A of
    // which only the second has a child B, "A/B" finds that B.
    for (GameObject* candidate : candidates) {
        if (index + 1 == steps.size()) {
            found = candidate;
            return true;
        }
        if (Resolve(candidate->Children(), steps, index + 1, found)) return true;
    }
    return false;
}

}  // namespace

bool ScriptPath::NameMatches(std::string_view name, std::string_view segment) {
    if (name == segment) return true;
    // The tolerance goes one way: segment "info" matches the name "info@", but segment "info@"
    // does not match the name "info".
    return name.size() == segment.size() + 1 && name.back() == '@' &&
           name.substr(0, segment.size()) == segment;
}

bool ScriptPath::IsWellFormed(std::string_view path) {
    std::vector<Step> steps;
    return Parse(path, steps);
}

GameObject* ScriptPath::Find(std::string_view path) {
    std::vector<Step> steps;
    if (!Parse(path, steps)) return nullptr;
    std::vector<GameObject*> roots;
    for (Scene* scene : SceneManager::ScenesInOrder())
        for (GameObject* root : scene->GetRootGameObjects()) roots.push_back(root);
    GameObject* found = nullptr;
    return Resolve(roots, steps, 0, found) ? found : nullptr;
}

}  // namespace engine
