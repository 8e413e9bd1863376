// Render components' registration and their place in the frame: the template readers of MeshRenderer,
// Camera, Light and Environment, the frame hook that hands the main camera, the light and the
// environment to the render system, and the world submitter that draws every mesh renderer.
// Not the renderer's set-up: the App installs the renderer.
//
// Template fields (all optional):
//   MeshRenderer  "shape": "box"|"sphere"|"cylinder"|"disc"|"capsule"|"cone"|"plane"|"quad" ("cube" = box),
//                 "detail": "low"|"medium"|"high" (the cut of a round shape; default high),
//                 "color": [r, g, b] or [r, g, b, a], "texture": sprite path,
//                 "floats": {"_UseOutLine": 1, ...}, "shadow": blob radius, "visible": bool
//   Camera        "fov", "near", "far", "main": bool
//   Light         "color": [r, g, b], "intensity", "ambient": [r, g, b]
//   Environment   "skyTop", "skyBottom": [r, g, b(, a)], "shadowPlaneY", "shadowOpacity"
#pragma once

#include "engine/render/RenderSystem.h"

namespace engine {

// Registers the four types with the component registry; calling it again changes nothing.
void RegisterRenderComponents();

// Adds the frame hook (Render phase) and the world submitter (kOrderWorld). Calling it again replaces
// the pair it added before, so after a test reset it can simply be called once more.
void InstallRenderComponents();
void UninstallRenderComponents();

// What the frame hook does: main camera to RenderSystem::SetMainCamera, the light to the renderer,
// the environment to RenderSystem::SetFrameSettings. A missing one leaves the previous value.
void SyncRenderSettings();
// What the world submitter does: Submit of every active, enabled, visible MeshRenderer in the loaded
// scenes that is in the frame camera's view (MeshRenderer::InView), in hierarchy order.
void SubmitMeshRenderers(render::FrameContext& frame);

}  // namespace engine
