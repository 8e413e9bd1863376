// ReadPrefabLink: a component field of a template that names another part of the same template by a
// path from the component's own object ("" or "." is the object itself). The link is resolved once the
// whole tree exists; a path that finds nothing is a warning naming the template, the node and the key.
// For a GameObject field the part itself is stored, otherwise the part's component of that type.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"

namespace engine {

template <class T>
void ReadPrefabLink(const nlohmann::json& fields, const char* key, PrefabReadContext& context, Ref<T>& out,
                    std::string_view owner) {
    std::string path;
    if (!context.Read(fields, key, path)) return;
    GameObject* holder = &context.object();
    // The node's context is gone by the time the tree is complete: keep what the warning names.
    std::string where = std::string(owner) + ": " + context.sourcePath() + ": " + context.nodePath();
    context.AfterTreeBuilt([holder, path, key = std::string(key), where, &out](GameObject&) {
        GameObject* target = path.empty() || path == "." ? holder : holder->FindByPath(path);
        if constexpr (std::is_same_v<T, GameObject>) {
            out = target;
        } else {
            out = target != nullptr ? target->GetComponent<T>() : nullptr;
        }
        if (!out) Log::Warning(where + ": \"" + key + "\" path \"" + path + "\" finds nothing");
    });
}

}  // namespace engine
