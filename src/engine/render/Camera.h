// Camera: a perspective camera and its screen math (projection, world-to-screen, screen-to-ray).
// Plain math with no GL, so physics and input can use it headless. Not a scene component: the
// object layer copies its transform into one of these each frame.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/math/Ray.h"

namespace engine::render {

// Conventions, shared by the whole renderer:
//  - World axes: +X right, +Y up, +Z forward (left-handed, as the game's content is authored). A camera
//    looks along its local +Z; an identity rotation looks down world +Z with +X to the right of the screen.
//  - Screen points are in pixels with the origin at the bottom-left corner, y up.
// One ray type for the whole engine: the camera's rays go straight to the physics.
using Ray = engine::Ray;

struct Camera {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float aspect = 0.0f;  // width / height; 0 or less: taken from the screen size

    // A camera at eye whose forward points at target.
    static Camera LookingAt(const glm::vec3& eye, const glm::vec3& target,
                            const glm::vec3& up = glm::vec3(0.0f, 1.0f, 0.0f));

    glm::vec3 Forward() const { return rotation * glm::vec3(0.0f, 0.0f, 1.0f); }
    glm::vec3 Up() const { return rotation * glm::vec3(0.0f, 1.0f, 0.0f); }
    glm::vec3 Right() const { return rotation * glm::vec3(1.0f, 0.0f, 0.0f); }

    float AspectFor(const glm::vec2& screenSize) const;

    // World to GL eye space (right-handed, looking down -Z).
    glm::mat4 ViewMatrix() const;
    // GL clip space for a screen of the given size in pixels.
    glm::mat4 ProjectionMatrix(const glm::vec2& screenSize) const;
    glm::mat4 ViewProjection(const glm::vec2& screenSize) const;

    // x, y: pixels (bottom-left origin); z: distance in front of the camera along Forward() in world
    // units. A point behind the camera has z < 0 and its x, y are mirrored: check z before using them.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world, const glm::vec2& screenSize) const;
    // The ray from the near plane through a screen point (pixels, bottom-left origin).
    Ray ScreenPointToRay(const glm::vec2& screenPoint, const glm::vec2& screenSize) const;
};

}  // namespace engine::render
