// Draws laid-out text into a plain RGBA picture on the CPU, the way the renderer will blend the
// quads, and writes it to /tmp/text_check.png for a person to look at.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/TextTestSupport.h"
#include "engine/ui/text/TextLayout.h"

namespace engine::ui {
namespace {

// Pixels are stored row by row from the top with y growing downward, four bytes each and no gap
// between rows, which is the layout the PNG writer at the end of the test is told to expect.
struct PixelCanvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    PixelCanvas(int w, int h, Color32 background)
        : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4) {
        // The background's own alpha is ignored: each pixel starts at 255, and neither Put nor
        // DrawQuads touches the fourth byte, so the picture stays opaque.
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = background.r;
            rgba[i + 1] = background.g;
            rgba[i + 2] = background.b;
            rgba[i + 3] = 255;
        }
    }
    // Does no bounds check, so callers must clip first: Put tests its coordinates, and DrawQuads
    // limits its loops to the canvas. Widening to size_t before multiplying keeps the index from
    // overflowing int.
    uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }

    // Both corners are inclusive. A 680 wide rect at x = 40 fills columns 40 to 719, so a frame
    // drawn to 720 has its right edge one column outside the rect.
    void Frame(int x0, int y0, int x1, int y1, Color32 color) {
        for (int x = x0; x <= x1; ++x) {
            Put(x, y0, color);
            Put(x, y1, color);
        }
        for (int y = y0; y <= y1; ++y) {
            Put(x0, y, color);
            Put(x1, y, color);
        }
    }
    void Put(int x, int y, Color32 c) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t* p = At(x, y);
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
};

struct InkBox {
    // The starting values describe an empty box with left > right and top > bottom. The first
    // inked pixel replaces all four through min and max, and if nothing is drawn the loops in
    // CountPixels don't run. The bounds are inclusive.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Straight-alpha "over" blending of every quad, nearest texel; returns where ink landed.
InkBox DrawQuads(PixelCanvas& canvas, const GlyphAtlas& atlas, const TextLayoutResult& text, float originX,
                 float originY) {
    InkBox box;
    for (const TextQuad& quad : text.quads) {
        const AtlasPage& page = atlas.Page(quad.page);
        // Rounding outward visits each pixel the quad touches, even partly; x1 and y1 are
        // exclusive.
        const int x0 = static_cast<int>(std::floor(originX + quad.x0));
        const int y0 = static_cast<int>(std::floor(originY + quad.y0));
        const int x1 = static_cast<int>(std::ceil(originX + quad.x1));
        const int y1 = static_cast<int>(std::ceil(originY + quad.y1));
        for (int y = std::max(0, y0); y < std::min(canvas.height, y1); ++y) {
            for (int x = std::max(0, x0); x < std::min(canvas.width, x1); ++x) {
                // Samples at the pixel's centre. A quad from 10.6 to 20.6 starts at pixel 10,
                // where s = (10.5 - 10.6) / 10 = -0.01, so s and t can fall slightly outside 0..1
                // at the borders.
                const float s = (static_cast<float>(x) + 0.5f - originX - quad.x0) / (quad.x1 - quad.x0);
                const float t = (static_cast<float>(y) + 0.5f - originY - quad.y0) / (quad.y1 - quad.y0);
                // Texture coordinates are fractions of the page, and the truncating cast picks the
                // texel. The clamp prevents reads outside the page, but it does not hold the
                // sample within the glyph's own cell.
                const int tx = std::clamp(static_cast<int>((quad.u0 + s * (quad.u1 - quad.u0)) * page.width),
                                          0, page.width - 1);
                const int ty = std::clamp(static_cast<int>((quad.v0 + t * (quad.v1 - quad.v0)) * page.height),
                                          0, page.height - 1);
                // A page texel is white with the glyph's coverage as alpha.
                const uint8_t coverage = page.alpha[static_cast<size_t>(ty) * page.width + tx];
                const float alpha = coverage / 255.0f * quad.color.a / 255.0f;
                // Skipping empty texels does more than save work: it keeps the transparent margin
                // of a quad out of the ink box. A pixel with even the faintest coverage does count
                // as ink.
                if (alpha <= 0.0f) continue;
                uint8_t* dst = canvas.At(x, y);
                const uint8_t src[3] = {quad.color.r, quad.color.g, quad.color.b};
                for (int c = 0; c < 3; ++c) {
                    // Rounds rather than truncates: white over 28 at alpha 0.5 gives 127.5 + 14 =
                    // 141.5, stored as 142. Reading dst back means that later quads blend over
                    // earlier ones.
                    dst[c] = static_cast<uint8_t>(std::lround(src[c] * alpha + dst[c] * (1.0f - alpha)));
                }
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

// Counts every pixel in the box that matches, whoever drew it, so the predicate must reject the
// background and frame colours. The plain function pointer accepts only lambdas without captures.
int CountPixels(PixelCanvas& canvas, const InkBox& box, bool (*match)(const uint8_t*)) {
    int count = 0;
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) count += match(canvas.At(x, y));
    }
    return count;
}

TEST(TextRenderCheck, ParagraphsDrawLegiblyInsideTheirRects) {
    auto family = testing::LoadMainFamily();
    ASSERT_NE(family, nullptr);
    PixelCanvas canvas(760, 620, {28, 32, 46, 255});
    TextLayout layout;
    // One result object serves all three paragraphs, so each must be drawn and checked before the
    // next Layout call replaces its lines and quads.
    TextLayoutResult text;
    const Color32 frame{90, 96, 120, 255};

    // A wrapped, centred paragraph with nested colour tags and a stray tag shown as text.
    TextStyle body;
    body.fontSize = 36.0f;
    body.horizontalAlign = HorizontalAlign::Center;
    body.verticalAlign = VerticalAlign::Middle;
    const float bodyX = 40.0f, bodyY = 30.0f, bodyW = 680.0f, bodyH = 250.0f;
    // The frame goes in before the text, so that glyphs blend over it.
    canvas.Frame(40, 30, 720, 280, frame);
    layout.Layout(*family,
                  "Merge two <color=#ffd34d>equal fighters</color> to raise their level, then press "
                  "<color=red>PLAY <color=#7fd0ff>to battle</color></color> the enemy formation. <b>Win</b>!",
                  bodyW, bodyH, body, text);
    EXPECT_GE(text.lines.size(), 3u);
    const InkBox bodyInk = DrawQuads(canvas, family->Atlas(), text, bodyX, bodyY);
    EXPECT_GE(bodyInk.left, bodyX - 3) << "wrapped lines stay inside the rect";
    EXPECT_LE(bodyInk.right, bodyX + bodyW + 3);
    EXPECT_GE(bodyInk.top, bodyY);
    EXPECT_LE(bodyInk.bottom, bodyY + bodyH);
    // Compares the left margin with the right one, 719 being the rect's last column. Ink from 60
    // to 699 gives 20 - 20 = 0; the tolerance of 40 allows the block to sit up to 20 pixels off
    // centre.
    EXPECT_NEAR((bodyInk.left - bodyX) - (bodyX + bodyW - 1 - bodyInk.right), 0.0f, 40.0f) << "centred";
    // Pure red over this background passes the red limit only from about 85 percent coverage (28 +
    // 227 * 0.85 = 220.95), so soft glyph edges are not counted.
    EXPECT_GT(
        CountPixels(canvas, bodyInk, [](const uint8_t* p) { return p[0] > 220 && p[1] < 40 && p[2] < 40; }),
        100)
        << "the red run is drawn in red";
    // No colour was set on the body style, so this checks the default. The tagged colours cannot
    // pass: #ffd34d has too little blue and #7fd0ff too little red.
    EXPECT_GT(
        CountPixels(canvas, bodyInk, [](const uint8_t* p) { return p[0] > 220 && p[1] > 220 && p[2] > 220; }),
        500)
        << "the base colour is white";

    // A small left-aligned log line with Chinese (missing-glyph boxes) and a broken byte.
    TextStyle small;
    small.fontSize = 24.0f;
    small.color = {180, 255, 180, 255};
    canvas.Frame(40, 300, 720, 380, frame);
    layout.Layout(*family,
                  "Log: \xE6\x88\x98\xE6\x96\x97\xE8\x83\x9C\xE5\x88\xA9 (battle won), bad byte \xFF here\n"
                  "second line after a newline",
                  680.0f, 80.0f, small, text);
    // Two lines for one newline means that the first line did not wrap and that the invalid byte
    // did not end the text early.
    EXPECT_EQ(text.lines.size(), 2u);
    const InkBox smallInk = DrawQuads(canvas, family->Atlas(), text, 40.0f, 300.0f);
    EXPECT_GE(smallInk.left, 40);
    EXPECT_LT(smallInk.left, 45) << "left aligned";

    // Large right-aligned, bottom-aligned title, as on a result page.
    TextStyle title;
    title.fontSize = 110.0f;
    title.horizontalAlign = HorizontalAlign::Right;
    title.verticalAlign = VerticalAlign::Bottom;
    title.color = {255, 214, 90, 255};
    canvas.Frame(40, 400, 720, 590, frame);
    layout.Layout(*family, "VICTORY", 680.0f, 190.0f, title, text);
    const InkBox titleInk = DrawQuads(canvas, family->Atlas(), text, 40.0f, 400.0f);
    EXPECT_GT(titleInk.right, 720 - 12) << "right aligned";
    EXPECT_LE(titleInk.right, 720);
    EXPECT_LE(titleInk.bottom, 590);

    // The earlier checks on the ink are EXPECTs, so the picture is still written when one of them
    // fails. The writer returns 0 on failure, which makes an unwritable /tmp fail the test.
    ASSERT_NE(stbi_write_png("/tmp/text_check.png", canvas.width, canvas.height, 4, canvas.rgba.data(),
                             canvas.width * 4),
              0);
}

}  // namespace
}  // namespace engine::ui
