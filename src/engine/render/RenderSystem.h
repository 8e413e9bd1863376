// RenderSystem: the one place a frame is put together. The app installs the
// renderer (GL or null); layers that draw (3D objects, canvases, particles)
// add submitters, which run in ascending `order` between BeginFrame and
// EndFrame. Main thread only.
#pragma once

#include <functional>
#include <glm/vec2.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace engine::render {

struct FrameContext {
    Renderer& renderer;
    glm::ivec2 screenSize;  // drawable pixels
    const Camera& camera;   // the main camera of this frame
};

class RenderSystem {
  public:
    using Submitter = std::function<void(FrameContext&)>;

    // Well-known orders; anything in between is fine.
    static constexpr int kOrderWorld = 100;     // meshes
    static constexpr int kOrderEffects = 200;   // particles, world-space canvases
    static constexpr int kOrderScreenUI = 300;  // the screen canvas, on top

    static void SetRenderer(Renderer* renderer);  // not owned; nullptr: nothing is drawn
    static Renderer* GetRenderer();

    // The camera the frame is seen through; the camera component sets it each frame.
    static void SetMainCamera(const Camera& camera);
    static const Camera& MainCamera();
    static void SetFrameSettings(const FrameSettings& settings);  // sky colours, shadow plane
    static const FrameSettings& GetFrameSettings();

    static int AddSubmitter(int order, Submitter submitter);
    static void RemoveSubmitter(int id);
    // False once removed, also by ResetForTests: installers check it to stay idempotent across resets.
    static bool HasSubmitter(int id);

    // The drawable size in pixels that cameras project onto; set by the app, kept across test resets.
    static glm::ivec2 ScreenSize();
    static void SetScreenSize(glm::ivec2 size);

    // BeginFrame, every submitter, EndFrame. Does nothing without a renderer.
    static void RenderFrame(glm::ivec2 screenSize);

    // Forgets submitters, camera and settings (test harness only; keeps the renderer).
    static void ResetForTests();
};

}  // namespace engine::render
