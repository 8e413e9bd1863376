// Texture: an image a renderer may sample, cached on the GPU under the texture's RenderId and uploaded
// on first use. Not an asset: the asset layer decodes sprites into one of these and owns it.
#pragma once

#include <cstdint>
#include <utility>

#include "engine/render/Image.h"
#include "engine/render/RenderId.h"

namespace engine::render {

class Texture {
  public:
    Texture() = default;
    explicit Texture(Image pixels) : image(std::move(pixels)) {}

    // uv (0, 0) is the bottom-left corner of the image, (1, 1) the top-right.
    Image image;
    bool smooth = true;   // linear filtering; false: nearest
    bool repeat = false;  // wrap outside 0..1; false: clamp to the edge

    std::uint64_t Id() const { return id.Value(); }
    std::uint32_t Version() const { return version; }
    // Call after changing the pixels or the flags of a texture that was drawn already.
    void MarkChanged() { ++version; }

  private:
    RenderId id;
    std::uint32_t version = 0;
};

}  // namespace engine::render
