// NullRenderer: the back end of headless runs and tests. It does everything the front end does
// (checks, counts per pass, sorting, cache bookkeeping) and draws nothing; LastFrameStats() tells what
// a real back end would have drawn and LastFrame() how. Not a software rasteriser: it has no pixels.
#pragma once

#include "engine/render/Renderer.h"

namespace engine::render {

class NullRenderer final : public Renderer {
  public:
    bool ReadFrame(Image& /*out*/) override { return false; }
    std::string_view Name() const override { return "null"; }

    // The last drawn frame as a back end receives it (transparent pass already back to front).
    // Its pointers are only as valid as the meshes and textures that were drawn.
    const FrameQueue& LastFrame() const { return lastFrame; }

  protected:
    // Copy-assignment reuses the vectors' storage, so a steady headless frame allocates nothing here.
    void Execute(const FrameQueue& frame) override { lastFrame = frame; }

  private:
    FrameQueue lastFrame;
};

}  // namespace engine::render
