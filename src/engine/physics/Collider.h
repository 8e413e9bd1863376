// Collider: base of the shapes a physics ray can hit. A collider counts while
// it is active and enabled; it is found through its object's layer. Not a
// rigid body: nothing here moves, collides or resolves contacts.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Ray.h"

namespace engine {

struct RaycastHit;

class Collider : public Component {
  public:
    ~Collider() override;

    // The nearest hit of the ray on this shape at a distance in [0, maxDistance];
    // false when there is none. A ray starting inside a box does not hit it.
    virtual bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const = 0;

  protected:
    Collider() = default;
    Collider(const Collider& other) : Component(other) {}

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
