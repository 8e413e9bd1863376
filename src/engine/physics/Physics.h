// Physics: ray casts against the active colliders of the loaded scenes,
// filtered by layer mask, and the layer mask helpers. Queries only: there is
// no simulation. Main thread only.
#pragma once

#include <initializer_list>
#include <limits>
#include <vector>

#include "engine/math/Ray.h"

namespace engine {

class Collider;
class GameObject;

struct RaycastHit {
    Vector3 point{0.0f};
    Vector3 normal{0.0f, 1.0f, 0.0f};  // world space, facing the ray
    float distance = 0.0f;             // along the ray from its origin
    GameObject* gameObject = nullptr;
    Collider* collider = nullptr;
};

// Bit i stands for layer i (0..31).
class LayerMask {
  public:
    static constexpr int kEverything = ~0;
    static constexpr int kNothing = 0;

    // GetMask(9) == 512, GetMask(9, 10) == 1536. A layer outside 0..31 logs an
    // error and adds nothing.
    template <class... Layers>
    static int GetMask(Layers... layers) {
        return FromLayers({static_cast<int>(layers)...});
    }
    static int FromLayers(std::initializer_list<int> layers);
    static bool Contains(int mask, int layer) {
        return layer >= 0 && layer < 32 && ((static_cast<unsigned>(mask) >> layer) & 1u) != 0;
    }
};

class Physics {
  public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The nearest hit within maxDistance among active, enabled colliders whose
    // object's layer is in layerMask; among equal distances the collider
    // enabled first wins. A negative or NaN maxDistance hits nothing.
    static bool Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit& hit);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        int layerMask = LayerMask::kEverything);
    // Every hit, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                              int layerMask = LayerMask::kEverything);

    // Active, enabled colliders in the order they were enabled.
    static int ColliderCount();

  private:
    friend class Collider;
    static void Enlist(Collider& collider);
    static void Delist(Collider& collider);
};

// Registers BoxCollider and PlaneCollider for templates; idempotent.
//   {"type":"BoxCollider","center":[0,0,0],"size":[1,1,1]}
//   {"type":"PlaneCollider","center":[0,0,0],"size":[10,10]}
void RegisterPhysicsComponents();

}  // namespace engine
