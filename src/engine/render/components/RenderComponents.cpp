/*
 * Turns template JSON into settings on the four render component types, and each frame passes the
 * live components on to the render system. The readers run when a component is filled from a
 * template; they are handed to the component registry and called from there. After that, data
 * flows through two callbacks: a Render-phase hook that pushes camera, light and environment, and
 * a submitter that culls and draws meshes. The ids of both callbacks sit in one function-local
 * static, which install and uninstall share.
 */
#include "engine/render/components/RenderComponents.h"

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/HierarchyVersion.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/Environment.h"
#include "engine/render/components/Light.h"
#include "engine/render/components/MeshRenderer.h"

namespace engine {
namespace {

// A colour written with three numbers is opaque.
bool ReadColor(const nlohmann::json& fields, const char* key, glm::vec4& out, PrefabReadContext& context) {
    auto it = fields.find(key);
    if (it == fields.end()) return false;
    // The array length decides the path: [0.2, 0.4, 0.6] gives (0.2, 0.4, 0.6, 1.0) whatever alpha
    // `out` held before. Other shapes go to the vec4 read below. `out` is written only after the
    // three-number read succeeds.
    if (it->is_array() && it->size() == 3) {
        glm::vec3 rgb = glm::vec3(out);
        if (!context.Read(fields, key, rgb)) return false;
        out = glm::vec4(rgb, 1.0f);
        return true;
    }
    return context.Read(fields, key, out);
}

// Setters run only for fields that were read, so a field absent from the template leaves the
// renderer's present value alone. An unknown shape or detail name also calls no setter.
void ReadMeshRenderer(MeshRenderer& renderer, const nlohmann::json& fields, PrefabReadContext& context) {
    std::string shapeName;
    if (context.Read(fields, "shape", shapeName)) {
        if (auto shape = render::ParsePrimitiveShape(shapeName))
            renderer.SetShape(*shape);
        else
            context.Warn("MeshRenderer: unknown shape '" + shapeName + "'; drawn as a box");
    }
    std::string detailName;
    if (context.Read(fields, "detail", detailName)) {
        if (auto detail = render::ParsePrimitiveDetail(detailName))
            renderer.SetDetail(*detail);
        else
            context.Warn("MeshRenderer: unknown detail '" + detailName + "'; drawn at high detail");
    }
    glm::vec4 color = renderer.material().color;
    if (ReadColor(fields, "color", color, context)) renderer.SetColor(color);
    std::string texture;
    if (context.Read(fields, "texture", texture)) renderer.SetTexturePath(texture);
    if (auto floats = fields.find("floats"); floats != fields.end()) {
        if (!floats->is_object()) {
            context.Warn("MeshRenderer: \"floats\" should be an object of names and numbers");
        } else {
            // Entries are judged one by one: {"a": 1, "b": "x"} sets a and warns about b.
            for (auto& [name, value] : floats->items()) {
                if (value.is_number())
                    renderer.SetFloat(name, value.get<float>());
                else
                    context.Warn("MeshRenderer: float property '" + name + "' is not a number");
            }
        }
    }
    float shadow = 0.0f;
    if (context.Read(fields, "shadow", shadow)) renderer.SetShadowRadius(shadow);
    bool visible = true;
    if (context.Read(fields, "visible", visible)) renderer.SetVisible(visible);
}

void ReadCamera(Camera& camera, const nlohmann::json& fields, PrefabReadContext& context) {
    context.Read(fields, "fov", camera.fieldOfView);
    context.Read(fields, "near", camera.nearClipPlane);
    context.Read(fields, "far", camera.farClipPlane);
    context.Read(fields, "main", camera.isMain);
    // Checked after all the reads, so a bad value is caught whether it came from the template or
    // was already in the camera. Both ends are excluded: 180 falls back to 60, 179 stays.
    if (camera.fieldOfView <= 0.0f || camera.fieldOfView >= 180.0f) {
        context.Warn("Camera: \"fov\" must be between 0 and 180 degrees; using 60");
        camera.fieldOfView = 60.0f;
    }
    // The planes are judged as a pair and replaced as a pair: near 5 with far 5 gives 0.3 and
    // 1000, though near alone would pass.
    if (camera.nearClipPlane <= 0.0f || camera.farClipPlane <= camera.nearClipPlane) {
        context.Warn("Camera: clip planes need 0 < near < far; using 0.3 and 1000");
        camera.nearClipPlane = 0.3f;
        camera.farClipPlane = 1000.0f;
    }
}

void ReadLight(Light& light, const nlohmann::json& fields, PrefabReadContext& context) {
    context.Read(fields, "color", light.color);
    context.Read(fields, "intensity", light.intensity);
    context.Read(fields, "ambient", light.ambient);
}

void ReadEnvironment(Environment& environment, const nlohmann::json& fields, PrefabReadContext& context) {
    // The result can be ignored because the colour is edited in place: a missing key leaves it as
    // it was.
    ReadColor(fields, "skyTop", environment.skyTop, context);
    ReadColor(fields, "skyBottom", environment.skyBottom, context);
    context.Read(fields, "shadowPlaneY", environment.shadowPlaneY);
    context.Read(fields, "shadowOpacity", environment.shadowOpacity);
}

// An id of 0 means nothing is installed.
struct Installed {
    int hook = 0;
    int submitter = 0;
};

Installed& Ids() {
    static Installed ids;
    return ids;
}

}  // namespace

void RegisterRenderComponents() {
    ComponentRegistry::Register<MeshRenderer>(ReadMeshRenderer);
    ComponentRegistry::Register<Camera>(ReadCamera);
    ComponentRegistry::Register<Light>(ReadLight);
    ComponentRegistry::Register<Environment>(ReadEnvironment);
}

void InstallRenderComponents() {
    // Must come first: overwriting the ids would lose the earlier pair, which could then no longer
    // be removed and would keep running beside the new one.
    UninstallRenderComponents();
    Ids().hook = Runtime::AddHook(FramePhase::Render, [](float) { SyncRenderSettings(); });
    Ids().submitter =
        render::RenderSystem::AddSubmitter(render::RenderSystem::kOrderWorld, SubmitMeshRenderers);
}

void UninstallRenderComponents() {
    // Either may have gone with a test reset already; removing an unknown id does nothing.
    if (Ids().hook != 0) Runtime::RemoveHook(Ids().hook);
    if (Ids().submitter != 0) render::RenderSystem::RemoveSubmitter(Ids().submitter);
    // Back to zero, so a second uninstall removes nothing.
    Ids() = Installed{};
}

void SyncRenderSettings() {
    if (Camera* camera = Camera::main()) render::RenderSystem::SetMainCamera(camera->ToRenderCamera());
    // The light is set on the renderer itself, so it also needs one to exist; without it the light
    // is skipped until a later call.
    if (Light* light = Light::Active())
        if (render::Renderer* renderer = render::RenderSystem::GetRenderer())
            renderer->SetLight(light->ToDirectionalLight());
    if (Environment* environment = Environment::Active())
        render::RenderSystem::SetFrameSettings(environment->ToFrameSettings());
}

void SubmitMeshRenderers(render::FrameContext& frame) {
    static LiveComponents<MeshRenderer> renderers;
    // Objects out of the camera's view are left out: the scenery round the arena is mostly beside it.
    // A round part is cut no finer than its size on screen needs: far fighters' heads and bodies go coarse.
    const glm::mat4 viewProjection = frame.camera.ViewProjection(glm::vec2(frame.screenSize));
    // Planes and detail view depend only on the frame's camera and screen size, so they are
    // computed once for the whole loop.
    const MeshRenderer::ViewPlanes viewPlanes = MeshRenderer::ViewPlanes::For(viewProjection);
    const MeshRenderer::DetailView detailView =
        MeshRenderer::DetailView::For(viewProjection, glm::vec2(frame.screenSize));
    for (const Ref<MeshRenderer>& ref : renderers.Get()) {
        MeshRenderer* renderer = ref.Get();
        // The null test must stay first, since the others dereference the pointer. The view test
        // comes last, so disabled or hidden renderers never reach it.
        if (renderer != nullptr && renderer->isActiveAndEnabled() && renderer->visible() &&
            renderer->InView(viewPlanes)) {
            // Chosen before Submit so that this frame's draw can use it; renderers that fail the
            // test above get no new choice here.
            renderer->ChooseDetail(detailView);
            renderer->Submit(frame.renderer);
        }
    }
}

}  // namespace engine
