// Texture: an image a renderer may sample, cached on the GPU under the texture's RenderId and uploaded
// on first use. Not an asset: the asset layer decodes sprites into one of these and owns it.
#pragma once

#include <cstdint>
#include <utility>

#include "engine/render/Image.h"
#include "engine/render/RenderId.h"

namespace engine::render {

// How a texture's pixels are stored. Alpha8: one byte a pixel, sampled as white with that alpha (glyph
// pages), a quarter of the memory of RGBA8 in the texture and in the renderer's copy.
enum class TextureFormat : std::uint8_t { Rgba8, Alpha8 };

class Texture {
  public:
    Texture() = default;
    explicit Texture(Image pixels) : image(std::move(pixels)) {}

    // uv (0, 0) is the bottom-left corner of the image, (1, 1) the top-right. For Alpha8, image.rgba
    // holds width * height bytes.
    Image image;
    TextureFormat format = TextureFormat::Rgba8;
    bool smooth = true;   // linear filtering; false: nearest
    bool repeat = false;  // wrap outside 0..1; false: clamp to the edge

    // A positive size and as many bytes as the format needs for it.
    bool PixelsValid() const {
        if (format == TextureFormat::Rgba8) return image.IsValid();
        return image.width > 0 && image.height > 0 &&
               image.rgba.size() ==
                   static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    }

    std::uint64_t Id() const { return id.Value(); }
    std::uint32_t Version() const { return version; }
    // Call after changing the pixels or the flags of a texture that was drawn already.
    void MarkChanged() { ++version; }

  private:
    RenderId id;
    std::uint32_t version = 0;
};

}  // namespace engine::render
