// Image: RGBA8 pixels in memory, top row first, and PNG writing. Used for texture pixels handed to the
// renderer and for frames read back from it. Not a decoder: sprites are decoded by the asset layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine::render {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top first, straight alpha

    Image() = default;
    Image(int width, int height, glm::u8vec4 fill = glm::u8vec4(0));

    bool IsValid() const;
    // Pixel at column x, row y counted from the top; (0, 0, 0, 0) outside the image.
    glm::u8vec4 At(int x, int y) const;
    void Set(int x, int y, glm::u8vec4 color);

    // Writes a PNG; false (and a log line) when the image is invalid or the file cannot be written.
    bool WritePng(const std::string& path) const;
};

}  // namespace engine::render
