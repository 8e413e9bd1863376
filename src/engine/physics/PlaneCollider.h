// PlaneCollider: a plane through the object (offset by `center` in local
// space) whose normal is the object's up. With a size of zero it is infinite;
// otherwise it is a rectangle of size.x along the object's right and size.y
// along its forward, scaled with the object. Hit from either side.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class PlaneCollider final : public Collider {
    MUSTER_COMPONENT(PlaneCollider)

  public:
    PlaneCollider() = default;
    PlaneCollider(const PlaneCollider& other) = default;

    Vector3 center{0.0f};
    Vector2 size{0.0f};  // 0 x 0: unbounded

    bool IsInfinite() const { return size.x <= 0.0f && size.y <= 0.0f; }
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
};

}  // namespace engine
