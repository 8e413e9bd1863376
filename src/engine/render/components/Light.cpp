/*
 * Finds the first usable light in a cached list and turns it, with its object's forward, into the
 * renderer's directional light.
 */
#include "engine/render/components/Light.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/HierarchyVersion.h"
#include "engine/core/SceneManager.h"

namespace engine {
Light* Light::Active() {
    static LiveComponents<Light> lights;
    for (const Ref<Light>& ref : lights.Get()) {
        Light* found = ref.Get();
        if (found != nullptr && found->isActiveAndEnabled()) return found;
    }
    return nullptr;
}

render::DirectionalLight Light::ToDirectionalLight() const {
    render::DirectionalLight light;
    light.direction = gameObject()->transform().forward();
    light.color = color;
    // A negative intensity counts as 0, no light, instead of subtracting colour; there is no upper
    // limit.
    light.intensity = std::max(0.0f, intensity);
    light.ambient = ambient;
    return light;
}

}  // namespace engine
