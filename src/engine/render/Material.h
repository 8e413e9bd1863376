// Material: what a mesh looks like: a colour, an optional texture and named float properties.
// Properties the renderer reads: "_hit" (0..1 mixes the lit colour toward white) and "_UseOutLine"
// (above 0.5 draws a dark outline); "_OutlineWidth" sets its width in pixels. Alpha below 1 makes it
// transparent. Not shared state: a component owns its material; the texture belongs to the assets.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Texture.h"

namespace engine::render {

class Material {
  public:
    glm::vec4 color{1.0f};             // RGBA, straight alpha, display (sRGB) values
    const Texture* texture = nullptr;  // not owned; must outlive every frame it is drawn in

    void SetFloat(std::string_view name, float value);
    // The property's value, or fallback when it was never set.
    float GetFloat(std::string_view name, float fallback = 0.0f) const;
    bool HasProperty(std::string_view name) const;

    bool IsTransparent() const { return color.a < 1.0f; }

  private:
    std::vector<std::pair<std::string, float>> floats;  // few entries: a list beats a map
};

}  // namespace engine::render
