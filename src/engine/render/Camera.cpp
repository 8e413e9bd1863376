#include "engine/render/Camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace engine::render {
namespace {

// Our world is left-handed (camera looks along +Z); GL eye space looks along -Z. Mirroring Z between
// the two keeps x right and y up on screen, so nothing appears flipped.
const glm::mat4 kMirrorZ = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));

}  // namespace

Camera Camera::LookingAt(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up) {
    Camera camera;
    camera.position = eye;
    glm::vec3 direction = target - eye;
    if (glm::dot(direction, direction) < 1e-12f) return camera;
    direction = glm::normalize(direction);
    glm::vec3 safeUp = up;
    // Looking straight along up has no defined roll; pick any perpendicular.
    if (std::abs(glm::dot(direction, glm::normalize(up))) > 0.9999f) safeUp = glm::vec3(0.0f, 0.0f, 1.0f);
    camera.rotation = glm::quatLookAtLH(direction, safeUp);
    return camera;
}

float Camera::AspectFor(const glm::vec2& screenSize) const {
    if (aspect > 0.0f) return aspect;
    if (screenSize.x <= 0.0f || screenSize.y <= 0.0f) return 1.0f;
    return screenSize.x / screenSize.y;
}

glm::mat4 Camera::ViewMatrix() const {
    glm::mat4 world = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(glm::normalize(rotation));
    return kMirrorZ * glm::inverse(world);
}

glm::mat4 Camera::ProjectionMatrix(const glm::vec2& screenSize) const {
    float nearPlane = nearClip > 0.0f ? nearClip : 0.01f;
    float farPlane = farClip > nearPlane ? farClip : nearPlane + 1.0f;
    float fov = glm::clamp(fieldOfView, 1.0f, 179.0f);
    return glm::perspective(glm::radians(fov), AspectFor(screenSize), nearPlane, farPlane);
}

glm::mat4 Camera::ViewProjection(const glm::vec2& screenSize) const {
    return ProjectionMatrix(screenSize) * ViewMatrix();
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world, const glm::vec2& screenSize) const {
    glm::vec4 clip = ViewProjection(screenSize) * glm::vec4(world, 1.0f);
    // Perspective clip w equals the eye-space depth, which is the distance along Forward().
    float depth = clip.w;
    float w = std::abs(depth) > 1e-7f ? depth : 1e-7f;
    glm::vec2 ndc(clip.x / w, clip.y / w);
    return glm::vec3((ndc.x * 0.5f + 0.5f) * screenSize.x, (ndc.y * 0.5f + 0.5f) * screenSize.y, depth);
}

Ray Camera::ScreenPointToRay(const glm::vec2& screenPoint, const glm::vec2& screenSize) const {
    glm::vec2 size(screenSize.x > 0.0f ? screenSize.x : 1.0f, screenSize.y > 0.0f ? screenSize.y : 1.0f);
    glm::vec2 ndc = screenPoint / size * 2.0f - 1.0f;
    // Straight from the frustum's shape rather than an inverted matrix: exact even with a far plane
    // thousands of times the near one.
    float fov = glm::clamp(fieldOfView, 1.0f, 179.0f);
    float halfHeight = std::tan(glm::radians(fov) * 0.5f);
    glm::vec3 local(ndc.x * halfHeight * AspectFor(size), ndc.y * halfHeight, 1.0f);
    glm::quat unit = glm::normalize(rotation);
    float nearPlane = nearClip > 0.0f ? nearClip : 0.01f;
    Ray ray;
    ray.origin = position + unit * (local * nearPlane);
    ray.direction = glm::normalize(unit * local);
    return ray;
}

}  // namespace engine::render
