// OffscreenGl: a hidden window on SDL's offscreen driver with the GL renderer, for tests that draw a
// frame for real and check its pixels (and leave a PNG for a person to look at). Test code only.
#pragma once

#include <memory>
#include <string>

#include "engine/app/Window.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

namespace harness {

class OffscreenGl {
  public:
    OffscreenGl() = default;
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;
    ~OffscreenGl();

    // Opens the window and the renderer; false (see error()) on a machine without GL, where the caller
    // skips its test.
    bool Open(int width = 540, int height = 960);
    const std::string& error() const { return openError; }

    // Draws one frame of the render system through the GL renderer and reads it back into `frame`;
    // writes it to `png` unless that is empty. False without a renderer or when the read fails. The
    // render system is left without a renderer.
    bool Shoot(engine::render::Image& frame, const std::string& png = "");

  private:
    engine::WindowOpenResult opened;
    std::unique_ptr<engine::render::Renderer> renderer;
    std::string openError;
};

}  // namespace harness
