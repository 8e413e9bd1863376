// Light: the scene's directional light. It shines along its object's forward; colour, intensity and the
// ambient term go to the renderer each frame. One light: the first active, enabled one in hierarchy
// order is used. Not a point or spot light: the renderer has none.
#pragma once

#include "engine/core/Component.h"
#include "engine/render/RenderTypes.h"

namespace engine {

class Light final : public Component {
    MUSTER_COMPONENT(Light)

  public:
    glm::vec3 color{1.0f, 0.96f, 0.9f};
    float intensity = 1.0f;
    glm::vec3 ambient{0.38f, 0.4f, 0.47f};

    // The light of the loaded scenes, or nullptr.
    static Light* Active();
    render::DirectionalLight ToDirectionalLight() const;
};

}  // namespace engine
