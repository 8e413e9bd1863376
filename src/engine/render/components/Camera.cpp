#include "engine/render/components/Camera.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/render/RenderSystem.h"

namespace engine {

Camera* Camera::main() {
    for (Camera* camera : SceneManager::FindObjectsOfType<Camera>())
        if (camera->isMain && camera->isActiveAndEnabled()) return camera;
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
