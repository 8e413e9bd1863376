// IColorTarget: a component whose colour (straight RGBA, 0..1) an animation may drive. UI images,
// texts and render components implement it; animation tracks "color" and "alpha" find it.
// Not a material API: it is one colour per component.
#pragma once

#include "engine/math/Math.h"

namespace engine {

class IColorTarget {
  public:
    virtual ~IColorTarget() = default;
    virtual Vector4 GetColor() const = 0;
    virtual void SetColor(const Vector4& color) = 0;
};

}  // namespace engine
