/*
 * Stores named floats in a list searched from the front; SetFloat overwrites a match, which keeps
 * names unique and lets lookups stop at the first hit.
 */
#include "engine/render/Material.h"

namespace engine::render {

void Material::SetFloat(std::string_view name, float value) {
    for (auto& [key, stored] : floats) {
        if (key == name) {
            stored = value;
            return;
        }
    }
    // The name is copied, so the caller's view may expire.
    floats.emplace_back(std::string(name), value);
}

float Material::GetFloat(std::string_view name, float fallback) const {
    for (const auto& [key, stored] : floats) {
        if (key == name) return stored;
    }
    return fallback;
}

bool Material::HasProperty(std::string_view name) const {
    for (const auto& entry : floats) {
        if (entry.first == name) return true;
    }
    return false;
}

}  // namespace engine::render
