// BoxCollider: a box in the object's local space (centre and size), so it
// turns and scales with the object. For ray hits only.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider final : public Collider {
    MUSTER_COMPONENT(BoxCollider)

  public:
    BoxCollider() = default;
    BoxCollider(const BoxCollider& other) = default;

    Vector3 center{0.0f};
    Vector3 size{1.0f};

    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
};

}  // namespace engine
