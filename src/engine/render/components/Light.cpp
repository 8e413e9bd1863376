#include "engine/render/components/Light.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"

namespace engine {
Light* Light::Active() {
    for (Light* found : SceneManager::FindObjectsOfType<Light>())
        if (found->isActiveAndEnabled()) return found;
    return nullptr;
}

render::DirectionalLight Light::ToDirectionalLight() const {
    render::DirectionalLight light;
    light.direction = gameObject()->transform().forward();
    light.color = color;
    light.intensity = std::max(0.0f, intensity);
    light.ambient = ambient;
    return light;
}

}  // namespace engine
