// Ray and Plane: a half-line with a unit direction, and an infinite plane it
// can be cast against. Collider queries are physics' job, not this file's.
#pragma once

#include <cmath>

#include "engine/math/Math.h"

namespace engine {

struct Ray {
    Vector3 origin{0.0f};
    Vector3 direction{0.0f, 0.0f, 1.0f};

    Ray() = default;
    // The direction is normalised; a zero direction becomes +z.
    Ray(const Vector3& origin, const Vector3& direction) : origin(origin) {
        float length = glm::length(direction);
        this->direction = length > 0.0f ? direction / length : Vector3(0.0f, 0.0f, 1.0f);
    }

    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Points p with dot(normal, p) + distance == 0.
struct Plane {
    Vector3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;

    Plane() = default;
    Plane(const Vector3& normal, const Vector3& point)
        : normal(glm::normalize(normal)), distance(-glm::dot(this->normal, point)) {}

    float GetDistanceToPoint(const Vector3& point) const { return glm::dot(normal, point) + distance; }

    // Distance along the ray to the plane in `enter`; false when the ray is
    // parallel to the plane or the plane lies behind its origin.
    bool Raycast(const Ray& ray, float& enter) const {
        float denominator = glm::dot(normal, ray.direction);
        if (std::abs(denominator) < 1e-7f) {
            enter = 0.0f;
            return false;
        }
        enter = -GetDistanceToPoint(ray.origin) / denominator;
        return enter >= 0.0f;
    }
};

}  // namespace engine
