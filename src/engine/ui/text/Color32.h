// Color32: an 8-bit RGBA colour, straight (not premultiplied) alpha, as text quads carry it.
// Not a general colour-maths type.
#pragma once

#include <cstdint>

namespace engine::ui {

struct Color32 {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;

    friend bool operator==(const Color32&, const Color32&) = default;
};

}  // namespace engine::ui
