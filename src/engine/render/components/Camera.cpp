/*
 * Picks the main camera from a cached list of live cameras, and turns a scene camera into the
 * plain render camera that does the projection. The screen conversions build that render camera
 * anew per call, so they follow the current transform and fields.
 */
#include "engine/render/components/Camera.h"

#include "engine/core/GameObject.h"
#include "engine/core/HierarchyVersion.h"
#include "engine/core/SceneManager.h"
#include "engine/render/RenderSystem.h"

namespace engine {

Camera* Camera::main() {
    // Read every frame by everything that faces the camera: no scene walk unless the hierarchy changed.
    static LiveComponents<Camera> cameras;
    for (const Ref<Camera>& ref : cameras.Get()) {
        Camera* camera = ref.Get();
        // The flags are tested here on every call, not cached with the list, so switching isMain
        // or the enabled state shows at the next call.
        if (camera != nullptr && camera->isMain && camera->isActiveAndEnabled()) return camera;
    }
    return nullptr;
}

render::Camera Camera::ToRenderCamera() const {
    render::Camera camera;
    const Transform& t = gameObject()->transform();
    camera.position = t.position();
    camera.rotation = t.rotation();
    camera.fieldOfView = fieldOfView;
    camera.nearClip = nearClipPlane;
    camera.farClip = farClipPlane;
    return camera;
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ToRenderCamera().WorldToScreenPoint(world, glm::vec2(render::RenderSystem::ScreenSize()));
}

render::Ray Camera::ScreenPointToRay(const Vector2& screenPoint) const {
    return ToRenderCamera().ScreenPointToRay(screenPoint, glm::vec2(render::RenderSystem::ScreenSize()));
}

}  // namespace engine
