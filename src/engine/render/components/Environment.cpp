/*
 * Finds the first usable environment in a cached list and copies its fields into the renderer's
 * frame settings.
 */
#include "engine/render/components/Environment.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/HierarchyVersion.h"
#include "engine/core/SceneManager.h"

namespace engine {

Environment* Environment::Active() {
    static LiveComponents<Environment> environments;
    for (const Ref<Environment>& ref : environments.Get()) {
        Environment* found = ref.Get();
        if (found != nullptr && found->isActiveAndEnabled()) return found;
    }
    return nullptr;
}

render::FrameSettings Environment::ToFrameSettings() const {
    render::FrameSettings settings;
    settings.skyTop = skyTop;
    settings.skyBottom = skyBottom;
    settings.shadowPlaneY = shadowPlaneY;
    // Templates may carry a number out of range: 1.5 becomes 1 and -0.2 becomes 0, while the
    // component keeps the raw value.
    settings.shadowOpacity = std::clamp(shadowOpacity, 0.0f, 1.0f);
    return settings;
}

}  // namespace engine
