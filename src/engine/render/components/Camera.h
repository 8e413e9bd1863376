// Camera: the scene component a frame is seen through. Each frame the main camera's world position and
// rotation (it looks along its object's forward, +z) with its field of view and clip planes go to the
// render system. Not the screen math itself: that is render::Camera, which this one hands out.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"

namespace engine {

class Camera final : public Component {
    MUSTER_COMPONENT(Camera)

  public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // Candidate for the main camera; the first active, enabled one in hierarchy order wins.
    bool isMain = true;

    // The main camera of the loaded scenes, or nullptr.
    static Camera* main();

    // The render camera at the object's current world position and rotation.
    render::Camera ToRenderCamera() const;
    // Screen math at the app's screen size (pixels, origin bottom-left, y up).
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    render::Ray ScreenPointToRay(const Vector2& screenPoint) const;
};

}  // namespace engine
