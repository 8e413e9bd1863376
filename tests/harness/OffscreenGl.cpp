/*
 * Draws single frames into a hidden GL window for tests. The renderer is handed to the global
 * render system only for the length of one shot, so nothing else finds it there between shots.
 */
#include "harness/OffscreenGl.h"

#include <cstdlib>

#include "engine/render/GlRenderer.h"
#include "engine/render/RenderSystem.h"

namespace harness {

OffscreenGl::~OffscreenGl() {
    // The render system holds a bare pointer, so it is cleared before the renderer dies; the
    // window goes last.
    engine::render::RenderSystem::SetRenderer(nullptr);
    renderer.reset();
    opened = {};
}

bool OffscreenGl::Open(int width, int height) {
    // Set before the window opens, since SDL reads it when video starts; the 1 replaces a value
    // already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::WindowOptions options;
    options.width = width;
    options.height = height;
    options.hidden = true;
    options.vsync = false;
    opened = engine::Window::Open(options);
    if (!opened.window) {
        openError = opened.error;
        return false;
    }
    // A window without a renderer is a failure of the test, not a machine without GL: Shoot says false.
    renderer = engine::render::CreateGlRenderer();
    return true;
}

bool OffscreenGl::Shoot(engine::render::Image& frame, const std::string& png) {
    if (!renderer) return false;
    engine::render::RenderSystem::SetRenderer(renderer.get());
    engine::render::RenderSystem::RenderFrame(opened.window->DrawableSize());
    const bool read = renderer->ReadFrame(frame);
    engine::render::RenderSystem::SetRenderer(nullptr);
    if (read && !png.empty()) frame.WritePng(png);
    return read;
}

}  // namespace harness
