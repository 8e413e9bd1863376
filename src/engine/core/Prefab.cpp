/*
 * Turns JSON text or a finished object tree into a shared template and forwards instantiation to
 * Object. FromJson parses the text, lets PrefabBuilder create the detached nodes from the root
 * down, then runs the steps that had to wait for the complete tree, and wraps the result last.
 * Broken structure (a node that is no object, a missing name, excessive depth) gives up the whole
 * template, while many smaller mistakes are logged and skipped. The asset decoder goes through the
 * same FromJson path.
 */
#include "engine/core/Prefab.h"

#include <array>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

using nlohmann::json;

// The members BuildNode handles itself. The extras loop skips these names before it asks the
// registry, so a reader registered under one of them is not called from there; a new built-in
// member must be listed here as well.
constexpr std::array<std::string_view, 6> kNodeMembers = {"name",      "active",     "layer",
                                                          "transform", "components", "children"};

// Far deeper than any real template; a deeper one (hostile or broken) would overflow the stack of the
// recursive builder.
constexpr int kMaxNodeDepth = 64;

bool IsKnownMember(std::string_view key) {
    for (auto member : kNodeMembers)
        if (member == key) return true;
    return false;
}

// Builds one template; reports as "Prefab '<source>' at '<node path>': ...".
class PrefabBuilder {
  public:
    // Keeps a reference, not a copy, so the path string must outlive the builder.
    explicit PrefabBuilder(const std::string& sourcePath) : source(sourcePath) {}

    // Returns the detached node with its subtree, or nullptr, which each caller passes up so that
    // a single bad child discards the whole tree. The root has depth 1, so level 64 is still built
    // and level 65 fails. Paths grow on the way down: "Hull" under "Ship" is reported as
    // "Ship/Hull". A missing name is reported at the parent's path, since the node has none of its
    // own yet.
    std::unique_ptr<GameObject> BuildNode(const json& node, const std::string& parentPath, int depth = 1) {
        if (depth > kMaxNodeDepth) {
            Fail(parentPath, "nodes are nested deeper than " + std::to_string(kMaxNodeDepth) + " levels");
            return nullptr;
        }
        if (!node.is_object()) {
            Fail(parentPath, "a node must be a JSON object");
            return nullptr;
        }
        auto nameIt = node.find("name");
        if (nameIt == node.end() || !nameIt->is_string()) {
            Fail(parentPath, "a node has no \"name\" string");
            return nullptr;
        }
        std::string name = nameIt->get<std::string>();
        std::string nodePath = parentPath.empty() ? name : parentPath + "/" + name;
        auto object = GameObject::CreateDetached(name);
        PrefabReadContext context(source, nodePath, *object, deferred);

        // The defaults stay in force when Read returns false, so an absent "active" or "layer"
        // leaves the object as CreateDetached made it.
        bool active = true;
        if (context.Read(node, "active", active)) object->SetActive(active);
        int layer = 0;
        if (context.Read(node, "layer", layer)) {
            if (layer < 0 || layer > 31) {
                context.Warn("layer " + std::to_string(layer) + " is outside 0..31; using 0");
            } else {
                object->SetLayer(layer);
            }
        }
        ReadTransform(node, *object, context);

        std::vector<std::string> extras;
        // nlohmann::json keeps object members sorted by key, so the extra readers run in key
        // order, not in the order of the text.
        for (auto& [key, value] : node.items()) {
            if (IsKnownMember(key)) continue;
            if (auto reader = ComponentRegistry::FindNodeMember(key)) {
                // An exception from a registered reader costs this member only; the loop goes on
                // with the next one.
                try {
                    reader(*object, value, context);
                } catch (const std::exception& e) {
                    context.Error("member '" + key + "' could not be read: " + e.what());
                }
            } else {
                context.Warn("unknown member '" + key + "' ignored");
            }
        }

        if (auto components = node.find("components"); components != node.end()) {
            if (!components->is_array()) {
                context.Warn("\"components\" must be an array; ignored");
            } else {
                for (const json& entry : *components) ReadComponent(entry, *object, context);
            }
        }

        if (auto children = node.find("children"); children != node.end()) {
            if (!children->is_array()) {
                Fail(nodePath, "\"children\" must be an array");
                return nullptr;
            }
            for (const json& childNode : *children) {
                // The child is complete, with its own components and children, before it is
                // attached. The false keeps its local transform as read from the JSON, relative to
                // this node.
                auto child = BuildNode(childNode, nodePath, depth + 1);
                if (!child) return nullptr;
                object->AdoptChild(std::move(child), false);
            }
        }
        return object;
    }

    // Runs the deferred steps in the order they were queued, once the whole tree stands. A link
    // may name a part that is built after its holder, so resolving it earlier could miss the
    // target. Steps may hold raw pointers to objects and component fields; these stay valid
    // because the tree passes ownership through unique_ptr without moving the objects. A step that
    // throws is logged and the others still run.
    bool Finish(GameObject& root) {
        for (auto& step : deferred) {
            try {
                step(root);
            } catch (const std::exception& e) {
                Log::Error("Prefab '" + source + "': a reference could not be resolved: " + e.what());
            }
        }
        return true;
    }

  private:
    void Fail(const std::string& where, const std::string& what) {
        Log::Error("Prefab '" + source + "'" + (where.empty() ? std::string() : " at '" + where + "'") +
                   ": " + what);
    }

    void ReadTransform(const json& node, GameObject& object, PrefabReadContext& context) {
        auto it = node.find("transform");
        if (it == node.end()) return;
        if (!it->is_object()) {
            context.Warn("\"transform\" must be an object; ignored");
            return;
        }
        Transform& t = object.transform();
        Vector3 value{0.0f};
        // The three reads share one variable, so each setter must stay behind its own successful
        // Read; otherwise a missing "scale" could apply the rotation's numbers.
        if (context.Read(*it, "position", value)) t.SetLocalPosition(value);
        if (context.Read(*it, "rotation", value)) t.SetLocalEulerAngles(value);
        if (context.Read(*it, "scale", value)) t.SetLocalScale(value);
        for (auto& [key, unused] : it->items()) {
            (void)unused;
            if (key != "position" && key != "rotation" && key != "scale") {
                context.Warn("unknown transform member '" + key + "' ignored");
            }
        }
    }

    void ReadComponent(const json& entry, GameObject& object, PrefabReadContext& context) {
        if (!entry.is_object()) {
            context.Error("a component must be a JSON object; skipped");
            return;
        }
        auto type = entry.find("type");
        if (type == entry.end() || !type->is_string()) {
            context.Error("a component has no \"type\" string; skipped");
            return;
        }
        auto component = ComponentRegistry::CreateFromJson(type->get<std::string>(), entry, context);
        // Null means no component was created for this entry; the node is kept without it.
        if (component) object.AddComponent(std::move(component));
    }

    const std::string& source;
    std::vector<std::function<void(GameObject&)>> deferred;
};

}  // namespace

// Public so that std::make_shared can call it, yet only Prefab can name the private key type,
// which steers creation through FromJson and FromObject.
Prefab::Prefab(ConstructionKey, std::unique_ptr<GameObject> root, std::string sourcePath)
    : rootObject(std::move(root)), path(std::move(sourcePath)) {}

std::shared_ptr<Prefab> Prefab::FromJson(std::string_view text, const std::string& sourcePath) {
    json document;
    try {
        document = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        Log::Error("Prefab '" + sourcePath + "': malformed JSON: " + e.what());
        return nullptr;
    }
    PrefabBuilder builder(sourcePath);
    auto root = builder.BuildNode(document, "");
    // On failure the builder goes away with its queued steps unrun, so none of them touches the
    // discarded nodes.
    if (!root) return nullptr;
    builder.Finish(*root);
    return std::make_shared<Prefab>(ConstructionKey{}, std::move(root), sourcePath);
}

std::shared_ptr<Prefab> Prefab::FromObject(std::unique_ptr<GameObject> root, std::string sourcePath) {
    if (!root) {
        Log::Error("Prefab '" + sourcePath + "': no object tree given");
        return nullptr;
    }
    // A template must be the sole owner of a detached tree. A missing tree yields nullptr, but one
    // that still has a scene or a parent is a programming error and throws.
    if (root->scene() != nullptr || root->parent() != nullptr) {
        throw std::logic_error("Prefab::FromObject: '" + root->name() +
                               "' still belongs to a scene or a parent");
    }
    return std::make_shared<Prefab>(ConstructionKey{}, std::move(root), std::move(sourcePath));
}

GameObject* Prefab::Instantiate(GameObject* parent) const {
    return Object::Instantiate(*this, parent);
}

GameObject* Prefab::Instantiate(Scene& scene) const {
    return Object::Instantiate(*this, scene);
}

std::shared_ptr<Prefab> AssetDecoder<Prefab>::Decode(std::vector<uint8_t>&& bytes, const std::string& path) {
    // Only a view of the bytes, with an explicit length, so no terminating zero is needed. The
    // parsed document holds its own copies, and the view is not used after this call.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return Prefab::FromJson(text, path);
}

std::span<const std::string_view> AssetDecoder<Prefab>::Extensions() {
    // Static, because the returned span points into this array after the function has returned.
    static constexpr std::array<std::string_view, 1> extensions = {".json"};
    return extensions;
}

}  // namespace engine
