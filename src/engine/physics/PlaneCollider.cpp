/*
 * Intersects a ray with the object's plane in world space and, for a bounded plane, checks the
 * point against the rectangle along the object's right and forward axes.
 */
#include "engine/physics/PlaneCollider.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"

namespace engine {

bool PlaneCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    const Transform& t = transform();
    Vector3 normal = t.up();
    Vector3 point = t.TransformPoint(center);
    float facing = glm::dot(normal, ray.direction);
    if (std::abs(facing) < 1e-7f) return false;
    // Plane at height 0, origin at height 10, ray straight down: -10 / -1 = 10.
    float distance = glm::dot(point - ray.origin, normal) / facing;
    if (distance < 0.0f || distance > maxDistance) return false;
    Vector3 onPlane = ray.GetPoint(distance);
    if (!IsInfinite()) {
        // World half extents along the object's own axes.
        Vector3 scale = glm::abs(t.lossyScale());
        Vector3 offset = onPlane - point;
        if (std::abs(glm::dot(offset, t.right())) > size.x * scale.x * 0.5f) return false;
        // size.y runs along forward, the local Z axis, hence scale.z.
        if (std::abs(glm::dot(offset, t.forward())) > size.y * scale.z * 0.5f) return false;
    }
    hit.distance = distance;
    hit.point = onPlane;
    // Flipped when struck from behind, so that it faces the ray.
    hit.normal = facing < 0.0f ? normal : -normal;
    hit.gameObject = gameObject();
    hit.collider = const_cast<PlaneCollider*>(this);
    return true;
}

}  // namespace engine
