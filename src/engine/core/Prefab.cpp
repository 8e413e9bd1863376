/*
 * Turns JSON text into a detached object tree held by a Prefab, pulling in parts from other
 * built-in files through "$include". FromJson parses the text, has the builder make the nodes from
 * the root down, and runs the deferred steps once the whole tree exists. Faults have two weights:
 * a broken node structure fails the whole template, while a bad component or member, or a part
 * that cannot be read, is logged and left out. Included child nodes and includes inside components
 * are resolved by separate routines that share one file reader and its cache.
 */
#include "engine/core/Prefab.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "engine/assets/Assets.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

using nlohmann::json;

// The members BuildNode reads itself. Other keys go to a reader from ComponentRegistry, or are
// warned about when there is none.
constexpr std::array<std::string_view, 6> kNodeMembers = {"name",      "active",     "layer",
                                                          "transform", "components", "children"};

// Far deeper than any real template; a deeper one (hostile or broken) would overflow the stack of the
// recursive builder.
constexpr int kMaxNodeDepth = 64;

// Longer chains are loops in disguise or mistakes; a real template needs one or two steps.
constexpr size_t kMaxIncludeDepth = 16;

bool IsKnownMember(std::string_view key) {
    for (auto member : kNodeMembers)
        if (member == key) return true;
    return false;
}

// {"$include": "path"}: the object is only a reference to a part in a file of its own.
const json* IncludePath(const json& value) {
    // Exactly one member: an object with others beside "$include" is not a reference here. Only a
    // child node may be written that way, and ResolveNodeInclude merges it.
    if (!value.is_object() || value.size() != 1) return nullptr;
    auto it = value.find("$include");
    return it == value.end() ? nullptr : &*it;
}

// Searches at every depth, since a reference may sit deep inside a component's lists and objects.
// Iterating over a JSON object yields its member values.
bool HasInclude(const json& value) {
    if (IncludePath(value)) return true;
    if (value.is_object() || value.is_array())
        for (const json& item : value)
            if (HasInclude(item)) return true;
    return false;
}

// Builds one template; reports as "Prefab '<source>' at '<node path>': ...".
class PrefabBuilder {
  public:
    explicit PrefabBuilder(const std::string& sourcePath) : source(sourcePath) {}

    // Builds a node and then everything below it. Null means a structural fault, already logged;
    // each caller passes it up, so no half-built tree gets out. The root counts as depth 1: level
    // 64 is still built, level 65 fails.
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
        // Names the node in messages: "Panel" under "Hud" gives "Hud/Panel", and the root has just
        // its own name.
        std::string nodePath = parentPath.empty() ? name : parentPath + "/" + name;
        auto object = GameObject::CreateDetached(name);
        // Readers get `deferred` through this context; what they queue there runs in Finish.
        PrefabReadContext context(source, nodePath, *object, deferred);

        bool active = true;
        if (context.Read(node, "active", active)) object->SetActive(active);
        int layer = 0;
        if (context.Read(node, "layer", layer)) {
            // 31 is accepted; for 32 or -1 SetLayer is not called, so the object stays on the
            // layer it was created with.
            if (layer < 0 || layer > 31) {
                context.Warn("layer " + std::to_string(layer) + " is outside 0..31; using 0");
            } else {
                object->SetLayer(layer);
            }
        }
        ReadTransform(node, *object, context);

        std::vector<std::string> extras;
        // Runs after the transform is set and before this node's "components" are added, so a
        // reader must not count on those. nlohmann::json keeps members sorted by key, so readers
        // run in that order, not in the order written.
        for (auto& [key, value] : node.items()) {
            if (IsKnownMember(key)) continue;
            if (auto reader = ComponentRegistry::FindNodeMember(key)) {
                // A reader that throws costs only its own member; the node goes on.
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

        // Stricter than "components": a value that is not an array fails the whole template
        // instead of being skipped.
        if (auto children = node.find("children"); children != node.end()) {
            if (!children->is_array()) {
                Fail(nodePath, "\"children\" must be an array");
                return nullptr;
            }
            for (const json& written : *children) {
                if (!written.is_object() || !written.contains("$include")) {
                    auto child = BuildNode(written, nodePath, depth + 1);
                    if (!child) return nullptr;
                    object->AdoptChild(std::move(child), false);
                    continue;
                }
                // Files pushed while this child is resolved must stay on the chain until the child
                // is built, so that a node further down that includes one of them is caught as a
                // loop. With the chain at a, a child reached through b and c is built under a, b,
                // c.
                size_t parts = nodeChain.size();
                std::optional<json> childNode = ResolveNodeInclude(written, nodePath);
                std::unique_ptr<GameObject> child;
                if (childNode) child = BuildNode(*childNode, nodePath, depth + 1);
                // Back to a alone, so the next sibling may use b again. This also clears what a
                // resolve that failed halfway had pushed.
                nodeChain.resize(parts);
                if (!childNode) continue;  // logged; only that part is missing
                if (!child) return nullptr;
                object->AdoptChild(std::move(child), false);
            }
        }
        return object;
    }

    // Each step gets the root of the finished tree, so a reference can reach a node that was built
    // after its holder. A step that throws is logged and the rest still run.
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

    void ReadComponent(const json& written, GameObject& object, PrefabReadContext& context) {
        // Most components include nothing; only those that do are copied to put the parts in.
        json resolved;
        if (HasInclude(written)) {
            resolved = written;
            // Starts empty and apart from nodeChain: it follows only the includes inside this one
            // component.
            std::vector<std::string> chain;
            // False only when the entry as a whole was a reference that failed. A failed reference
            // further inside is dropped, and the component is still created from what remains.
            if (!ResolveIncludes(resolved, chain, context)) {
                context.Error("a component whose included file could not be read was skipped");
                return;
            }
        }
        // `resolved` is still null when there was nothing to include, and the written entry is
        // then used without a copy.
        const json& entry = resolved.is_null() ? written : resolved;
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
        if (component) object.AddComponent(std::move(component));
    }

    // Replaces every {"$include": path} inside `value` by the parsed file at that built-in path (whose own
    // includes are resolved too). A member or element whose file is missing, malformed or part of a loop
    // is dropped with an error line; false when `value` itself is such a reference.
    bool ResolveIncludes(json& value, std::vector<std::string>& chain, PrefabReadContext& context) {
        if (const json* path = IncludePath(value)) {
            std::optional<json> part = LoadInclude(*path, chain, context);
            if (!part) return false;
            // `path` points into `value`, so it must not be used after this assignment.
            value = std::move(*part);
            return true;
        }
        if (value.is_object()) {
            for (auto it = value.begin(); it != value.end();) {
                if (ResolveIncludes(it.value(), chain, context)) {
                    ++it;
                } else {
                    // erase returns the next member, so the iterator is not advanced here as well.
                    it = value.erase(it);
                }
            }
        } else if (value.is_array()) {
            for (size_t i = 0; i < value.size();) {
                if (ResolveIncludes(value[i], chain, context)) {
                    ++i;
                } else {
                    // The index stays: in [A, bad, C] removing index 1 moves C there, and C is
                    // looked at next. Later elements thus change position when one is dropped.
                    value.erase(i);
                }
            }
        }
        return true;
    }

    // The parsed file a "$include" names, or nullopt with `problem` set (missing, malformed, a loop
    // through `chain`, too deep).
    std::optional<json> ReadPart(const json& pathValue, const std::vector<std::string>& chain,
                                 std::string& problem) {
        if (!pathValue.is_string() || pathValue.get<std::string>().empty()) {
            problem = "\"$include\" must name a file";
            return std::nullopt;
        }
        const std::string path = pathValue.get<std::string>();
        // Comes before the cache lookup, which would hand out a looping file again and again until
        // the depth limit stopped it. With a, b on the chain and a asked for, the message shows "a
        // -> b -> a".
        if (std::find(chain.begin(), chain.end(), path) != chain.end()) {
            std::string loop;
            for (const std::string& step : chain) loop += step + " -> ";
            problem = "included file '" + path + "' includes itself (" + loop + path + ")";
            return std::nullopt;
        }
        // The chain holds the files already entered, so a 16th is still read and a 17th is
        // refused. For child nodes that counts the parts of all enclosing nodes too.
        if (chain.size() >= kMaxIncludeDepth) {
            problem = "included file '" + path + "' is more than " + std::to_string(kMaxIncludeDepth) +
                      " includes deep";
            return std::nullopt;
        }
        // A part used many times in one template (a button's press animation) is read and parsed once.
        if (auto known = parsedParts.find(path); known != parsedParts.end()) return known->second;
        auto bytes = Assets::ReadBuiltin(path);
        if (!bytes) {
            problem = "included file '" + path + "' not found";
            return std::nullopt;
        }
        try {
            // Callers receive a copy, because they merge members into it or resolve its includes;
            // the cache keeps the file as parsed. A parse that throws stores nothing.
            return parsedParts.emplace(path, json::parse(bytes->begin(), bytes->end())).first->second;
        } catch (const json::exception& e) {
            problem = "included file '" + path + "' is malformed JSON: " + e.what();
            return std::nullopt;
        }
    }

    // A child written as {"$include": path, ...}: the node in that file, with the members written beside
    // "$include" in place of the file's own (a name, a position). The file may itself be such a node.
    // Pushes the files it went through onto nodeChain, so a part that contains itself is caught below.
    std::optional<json> ResolveNodeInclude(const json& written, const std::string& parentPath,
                                           std::string where = "") {
        auto name = written.find("name");
        // Set once, by the outermost call: the child's own "name" if it has one, else "$include".
        // Nested calls pass it on, so an error points at the place in the template where the chain
        // of files began.
        if (where.empty())
            where = parentPath + "/" +
                    (name != written.end() && name->is_string() ? name->get<std::string>()
                                                                : std::string("$include"));
        std::string problem;
        std::optional<json> part = ReadPart(written["$include"], nodeChain, problem);
        if (part && !part->is_object())
            problem = "included file '" + written["$include"].get<std::string>() + "' does not hold a node";
        if (!problem.empty()) {
            Fail(where, problem + "; the node is left out");
            return std::nullopt;
        }
        // Pushed before the file's own "$include" is followed, so a file that names itself is
        // caught. It is not popped here; BuildNode trims the chain after building the child.
        nodeChain.push_back(written["$include"].get<std::string>());
        if (part->contains("$include")) {
            // The inner file is resolved first, so the outer members are laid over the finished
            // result and the outermost wins: if b says "Button", a includes b as "Ok" and the
            // child includes a as "Cancel", the node is named "Cancel".
            part = ResolveNodeInclude(*part, parentPath, where);
            if (!part) return std::nullopt;
        }
        // Members are replaced whole, not merged: a "transform" with only a position here discards
        // the file's rotation and scale, and "children" replaces the file's list. "$include" is
        // left out, since BuildNode would take it for an unknown member.
        for (auto& [key, value] : written.items())
            if (key != "$include") (*part)[key] = value;
        return part;
    }

    std::optional<json> LoadInclude(const json& pathValue, std::vector<std::string>& chain,
                                    PrefabReadContext& context) {
        std::string problem;
        std::optional<json> part = ReadPart(pathValue, chain, problem);
        if (!part) {
            context.Error(problem + "; dropped");
            return std::nullopt;
        }
        const std::string path = pathValue.get<std::string>();
        // On the chain only while its own includes are resolved. Two neighbouring members may
        // therefore include the same file, while one nested in itself is refused.
        chain.push_back(path);
        bool whole = ResolveIncludes(*part, chain, context);
        chain.pop_back();
        // Here the file was nothing but a reference to another one that failed; the error was
        // logged at that level.
        if (!whole) return std::nullopt;
        return part;
    }

    // A reference, not a copy: the string given to the constructor must outlive the builder, as it
    // does in FromJson.
    const std::string& source;
    std::vector<std::function<void(GameObject&)>> deferred;
    std::vector<std::string> nodeChain;                    // the node parts being built, outermost first
    std::map<std::string, json, std::less<>> parsedParts;  // included files read so far, by path
};

}  // namespace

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
    // The queued steps go with the builder and do not run on a failed tree.
    if (!root) return nullptr;
    builder.Finish(*root);
    return std::make_shared<Prefab>(ConstructionKey{}, std::move(root), sourcePath);
}

// Takes over a tree built in code. A missing tree is logged and gives null, but one still attached
// to a scene or parent throws, since a template has to be a detached tree of its own.
std::shared_ptr<Prefab> Prefab::FromObject(std::unique_ptr<GameObject> root, std::string sourcePath) {
    if (!root) {
        Log::Error("Prefab '" + sourcePath + "': no object tree given");
        return nullptr;
    }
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
    // Borrows the bytes without copying and carries their length, so no closing zero is needed.
    // The bytes outlive the parse, which ends before this returns.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return Prefab::FromJson(text, path);
}

std::span<const std::string_view> AssetDecoder<Prefab>::Extensions() {
    // Static, because the returned span only points at the array; a local one would be gone after
    // the return.
    static constexpr std::array<std::string_view, 1> extensions = {".json"};
    return extensions;
}

}  // namespace engine
