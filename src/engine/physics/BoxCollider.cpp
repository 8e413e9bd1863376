/*
 * Casts a ray against a box by moving the ray into the box's local space, where the faces line up
 * with the axes, and intersecting it with three slabs. Each slab narrows the stretch of the ray
 * that lies inside the box, and the hit is where that stretch begins. Point and normal are
 * reported in world space.
 */
#include "engine/physics/BoxCollider.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"

namespace engine {

bool BoxCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    const Matrix4x4& toWorld = transform().localToWorldMatrix();
    // A box squashed flat on some axis has no inside; treat it as absent.
    if (std::abs(glm::determinant(toWorld)) < 1e-12f) return false;
    Matrix4x4 toLocal = glm::inverse(toWorld);
    // The local ray keeps the world parameter: local(o + t d) == lo + t ld.
    Vector3 origin = Vector3(toLocal * Vector4(ray.origin, 1.0f));
    // Must stay unnormalised: a unit local direction would turn tNear into a local length, not
    // comparable with maxDistance.
    Vector3 direction = Vector3(toLocal * Vector4(ray.direction, 0.0f));
    Vector3 half = glm::abs(size) * 0.5f;
    Vector3 low = center - half;
    Vector3 high = center + half;

    float tNear = -Physics::kInfinity;
    float tFar = Physics::kInfinity;
    int nearAxis = -1;
    float nearSign = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(direction[axis]) < 1e-12f) {
            // Parallel to this slab: there is no crossing to compute, so starting outside it means
            // a miss.
            if (origin[axis] < low[axis] || origin[axis] > high[axis]) return false;
            continue;
        }
        // Slab -0.5..0.5, origin -5, direction 1: t1 = 4.5, t2 = 5.5, entered through the low
        // face.
        float t1 = (low[axis] - origin[axis]) / direction[axis];
        float t2 = (high[axis] - origin[axis]) / direction[axis];
        float sign = -1.0f;  // entering through the low face
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1.0f;
        }
        if (t1 > tNear) {
            tNear = t1;
            nearAxis = axis;
            nearSign = sign;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    // A negative tNear means the origin is inside the box or already past it.
    if (nearAxis < 0 || tNear < 0.0f || tNear > maxDistance) return false;

    Vector3 localNormal(0.0f);
    localNormal[nearAxis] = nearSign;
    // The transposed inverse keeps the normal perpendicular to its face under uneven scale.
    Vector3 worldNormal = glm::transpose(Matrix3x3(toLocal)) * localNormal;
    hit.distance = tNear;
    hit.point = ray.GetPoint(tNear);
    hit.normal = glm::normalize(worldNormal);
    hit.gameObject = gameObject();
    hit.collider = const_cast<BoxCollider*>(this);
    return true;
}

}  // namespace engine
