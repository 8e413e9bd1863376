/*
 * Fills, reads, writes and saves a tightly packed pixel buffer, with IsValid guarding the
 * accessors and the PNG export because the size fields and the bytes are public and can drift
 * apart.
 */
#include "engine/render/Image.h"

#include <stb_image_write.h>

#include "engine/core/Log.h"

namespace engine::render {

Image::Image(int w, int h, glm::u8vec4 fill) : width(w > 0 ? w : 0), height(h > 0 ? h : 0) {
    // Both factors are widened before multiplying so that a large image does not overflow int. A
    // negative size was clamped to 0 and gives an empty, invalid image.
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = fill.r;
        rgba[i + 1] = fill.g;
        rgba[i + 2] = fill.b;
        rgba[i + 3] = fill.a;
    }
}

bool Image::IsValid() const {
    return width > 0 && height > 0 &&
           rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

glm::u8vec4 Image::At(int x, int y) const {
    if (!IsValid() || x < 0 || y < 0 || x >= width || y >= height) return glm::u8vec4(0);
    // With width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return glm::u8vec4(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
}

void Image::Set(int x, int y, glm::u8vec4 color) {
    if (!IsValid() || x < 0 || y < 0 || x >= width || y >= height) return;
    std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    rgba[i] = color.r;
    rgba[i + 1] = color.g;
    rgba[i + 2] = color.b;
    rgba[i + 3] = color.a;
}

bool Image::WritePng(const std::string& path) const {
    if (!IsValid()) {
        Log::Error("screenshot: no image to write to " + path);
        return false;
    }
    // The last argument is the row stride in bytes; rows have no padding.
    if (stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) == 0) {
        Log::Error("screenshot: cannot write " + path);
        return false;
    }
    return true;
}

}  // namespace engine::render
