// Prefab: a template, a detached GameObject tree that belongs to no scene and
// whose components never get lifecycle calls; Instantiate makes live copies.
// Built from JSON (component types come from the ComponentRegistry) or from
// a tree made in code. Not a scene: it has a single root.
//
// JSON form of a node (every member optional except "name"):
//   {"name": "Root", "active": true, "layer": 0,
//    "transform": {"position": [x, y, z], "rotation": [x, y, z], "scale": [x, y, z]},
//    "components": [{"type": "TypeName", ...fields...}],
//    "children": [ ...nodes... ]}
// Names are kept as written (a trailing '@' included). Extra node members
// registered with ComponentRegistry::RegisterNodeMember are read after the
// transform and before the components; any other member logs a warning.
// Parts written once, in built-in files of their own: inside a component (or as the whole component)
// an object {"$include": "Dir/File.json"} stands for the contents of that file (an animator
// controller many buttons share); a child node {"$include": "Parts/Coin.json", "name": "c2", ...} is
// the node in that file with the members written beside "$include" in place of its own. A missing,
// malformed or looping include logs an error naming the template, the node and the file: a field is
// then left out, a whole component or child node skipped; the rest of the template loads.
// An unknown component type logs an error naming the type and the node path
// and is skipped; malformed JSON or a node without a name logs an error and
// yields nullptr. Safe to build on a worker thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class Scene;

class Prefab {
    struct ConstructionKey {
        explicit ConstructionKey() = default;
    };

  public:
    static std::shared_ptr<Prefab> FromJson(std::string_view text, const std::string& sourcePath);
    // Wraps a tree made in code; nullptr (with an error line) for no tree.
    static std::shared_ptr<Prefab> FromObject(std::unique_ptr<GameObject> root, std::string sourcePath = "");

    Prefab(ConstructionKey, std::unique_ptr<GameObject> root, std::string sourcePath);

    const GameObject& root() const { return *rootObject; }
    // Editing the template changes later instances, not earlier ones.
    GameObject& root() { return *rootObject; }
    const std::string& sourcePath() const { return path; }

    // See Object::Instantiate.
    GameObject* Instantiate(GameObject* parent = nullptr) const;
    GameObject* Instantiate(Scene& scene) const;

  private:
    std::unique_ptr<GameObject> rootObject;
    std::string path;
};

// Templates as an asset kind (declared in engine/assets/Assets.h).
template <class T>
struct AssetDecoder;

template <>
struct AssetDecoder<Prefab> {
    static std::shared_ptr<Prefab> Decode(std::vector<uint8_t>&& bytes, const std::string& path);
    // ".json"
    static std::span<const std::string_view> Extensions();
};

}  // namespace engine
