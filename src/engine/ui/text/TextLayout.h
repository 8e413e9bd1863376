// TextLayout: places a UTF-8 string (with optional colour tags) in a rectangle as textured quads:
// alignment, word wrap at spaces and between CJK characters, explicit "\n", line spacing, and the
// preferred size. Each code point takes its glyph from the first font of the family that has it;
// line metrics are the main font's. Quads are in rect pixels, origin at the rect's top-left, y down;
// the UI layer turns them into vertices. Not a shaper (no ligatures, bidi or combining-mark placement).
// Keeps its working buffers between calls: a steady frame re-laying the same kind of text only
// reuses memory. Main thread only (it rasterizes glyphs not yet in the family's atlas).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/ui/text/Color32.h"
#include "engine/ui/text/FontFamily.h"
#include "engine/ui/text/RichTextParser.h"

namespace engine::ui {

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

struct TextStyle {
    float fontSize = 32.0f;  // em size in rect pixels
    Color32 color;           // of text outside colour tags
    HorizontalAlign horizontalAlign = HorizontalAlign::Left;
    VerticalAlign verticalAlign = VerticalAlign::Top;
    bool wrap = true;          // break lines at the rect width (when it is > 0)
    bool truncate = false;     // drop the lines that do not fit the rect height; otherwise they overflow
    bool richText = true;      // honour colour tags; false shows them as text
    float lineSpacing = 1.0f;  // multiple of the font's line skip
    // Device pixels per rect pixel: glyphs are rasterized at fontSize * rasterScale and placed on
    // the device pixel grid, so text stays crisp on a canvas scaled to the window. Must be > 0.
    float rasterScale = 1.0f;
};

struct TextQuad {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // rect pixels; (x0, y0) is the top-left corner
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // in the atlas page; v0 is the top row
    Color32 color;
    int page = 0;  // page of the family's GlyphAtlas
};

struct TextLine {
    int firstQuad = 0;  // quads of this line: [firstQuad, firstQuad + quadCount)
    int quadCount = 0;
    float x = 0.0f;         // pen position where the line starts, rect pixels
    float baseline = 0.0f;  // y of the baseline, rect pixels
    float width = 0.0f;     // advance width, trailing spaces not counted
};

struct TextLayoutResult {
    std::vector<TextQuad> quads;   // in text order; blank glyphs have none
    std::vector<TextLine> lines;   // lines shown (after truncation)
    float preferredWidth = 0.0f;   // width of the widest line with no wrapping at all
    float preferredHeight = 0.0f;  // height of every line as wrapped at the rect width
};

class TextLayout {
  public:
    // Lays `text` out in a width x height rect into `out` (its vectors are cleared and refilled,
    // keeping their capacity). Empty text has no lines and a zero preferred size. A font size that
    // is not a positive number logs a warning and yields an empty result.
    void Layout(FontFamily& fonts, std::string_view text, float width, float height, const TextStyle& style,
                TextLayoutResult& out);

  private:
    struct Item {
        char32_t codePoint = 0;
        const Glyph* glyph = nullptr;
        Color32 color;
        int kerning = 0;  // with the previous item of the same source line
        bool space = false;
    };
    struct LineSpan {
        std::size_t begin = 0;
        std::size_t end = 0;
        int width = 0;  // device pixels
    };

    void CollectItems(FontChain& fonts, std::string_view text, const TextStyle& style);
    void BreakLines(bool wrap, int maxWidth);

    RichTextParser parser;
    std::vector<Item> items;
    std::vector<LineSpan> spans;
    int naturalWidth = 0;
};

}  // namespace engine::ui
