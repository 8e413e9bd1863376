// IAnchoredPositionTarget: a component with a UI anchored position (pixels relative to its
// anchors) that an animation track "anchoredPosition" may drive. The UI's rect transform
// implements it. Not for world positions: those are the Transform's.
#pragma once

#include "engine/math/Math.h"

namespace engine {

class IAnchoredPositionTarget {
  public:
    virtual ~IAnchoredPositionTarget() = default;
    virtual Vector2 GetAnchoredPosition() const = 0;
    virtual void SetAnchoredPosition(const Vector2& position) = 0;
};

}  // namespace engine
