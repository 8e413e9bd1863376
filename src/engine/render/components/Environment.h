// Environment: the frame's sky gradient and the ground height and darkness of blob shadows, as a scene
// component. The first active, enabled one in hierarchy order sets the render system's frame settings.
// Not the light: see Light.
#pragma once

#include "engine/core/Component.h"
#include "engine/render/RenderTypes.h"

namespace engine {

class Environment final : public Component {
    MUSTER_COMPONENT(Environment)

  public:
    glm::vec4 skyTop{0.55f, 0.78f, 0.98f, 1.0f};
    glm::vec4 skyBottom{0.55f, 0.78f, 0.98f, 1.0f};
    float shadowPlaneY = 0.0f;
    float shadowOpacity = 0.45f;

    static Environment* Active();
    render::FrameSettings ToFrameSettings() const;
};

}  // namespace engine
