// Font: one TrueType font at one pixel size (the em size), read with SDL2_ttf. Glyphs are
// rasterized on first use (anti-aliased, white, coverage in alpha) into a GlyphAtlas it is given;
// all metrics are whole pixels at that size. Code points the font lacks share its missing-glyph
// box. Not a layout engine (see TextLayout); main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/text/GlyphAtlas.h"

namespace engine::ui {

struct Glyph {
    char32_t codePoint = 0;  // for the shared missing-glyph entry: the first code point that used it
    bool provided = false;   // false: the font lacks the code point and this is its missing-glyph box
    int advance = 0;         // pen advance, pixels
    int bearingX = 0;        // from the pen to the bitmap's left edge, pixels
    int bearingY = 0;        // from the baseline up to the bitmap's top edge, pixels
    int width = 0;           // bitmap size, 0 for blank glyphs such as the space
    int height = 0;
    int page = -1;    // atlas page holding the bitmap; -1 when there is none (blank, or atlas full)
    float u0 = 0.0f;  // the bitmap inside its page, 0..1; v grows downwards from the first row
    float v0 = 0.0f;
    float u1 = 0.0f;
    float v1 = 0.0f;
};

class Font {
  public:
    static constexpr int MinPixelSize = 1;
    static constexpr int MaxPixelSize = 1024;

    // Opens the font in `bytes` (kept alive by the font) at pixelSize. nullptr and a log line when
    // the bytes are not a font or the size is out of range. `atlas` must outlive the font.
    static std::unique_ptr<Font> Load(std::shared_ptr<const std::vector<uint8_t>> bytes, int pixelSize,
                                      GlyphAtlas& atlas, std::string_view name);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& Name() const;
    int PixelSize() const;
    int Ascent() const;    // pixels from the baseline up to the top of the tallest glyphs
    int Descent() const;   // pixels from the baseline down to the bottom of the lowest (positive)
    int Height() const;    // Ascent() + Descent()
    int LineSkip() const;  // the font's recommended baseline-to-baseline distance
    bool HasGlyph(char32_t codePoint) const;

    // The glyph for a code point, rasterized into the atlas on first use. The reference stays
    // valid while the font lives.
    const Glyph& GetGlyph(char32_t codePoint);
    // Pen adjustment between two adjacent code points, pixels (0 when the font has no kerning).
    int Kerning(char32_t left, char32_t right) const;

    GlyphAtlas& Atlas() const;

  private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace engine::ui
