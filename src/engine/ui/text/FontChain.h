// FontChain: the fonts a FontFamily has at one pixel size, the main font first and then its
// fallbacks, and the choice of font for each code point: the first that has the glyph, or else the
// main font's missing-glyph box. Line metrics are the main font's alone. Not a loader (FontFamily
// opens the fonts, possibly through a callback the chain calls on first need) and not thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/ui/text/Font.h"

namespace engine::ui {

// A glyph and the font it came from (kerning only applies between glyphs of one font).
struct GlyphPick {
    Font* font = nullptr;
    const Glyph* glyph = nullptr;
};

class FontChain {
  public:
    // A null main font is a programming error.
    explicit FontChain(std::unique_ptr<Font> main);
    FontChain(const FontChain&) = delete;
    FontChain& operator=(const FontChain&) = delete;

    // Appends a font consulted after those already in the chain; it must have the chain's pixel size.
    void AddFallback(std::unique_ptr<Font> font);
    // The same, opened by `open` only when a code point first needs a fallback: a fallback for a whole
    // script (CJK) costs megabytes a size and most texts never reach it. A null or wrongly sized font
    // from `open` is logged and leaves that place of the chain empty.
    void AddFallback(std::function<std::unique_ptr<Font>()> open);

    Font& Main() const { return *main; }
    int PixelSize() const { return main->PixelSize(); }
    // The fonts of the chain, the opened and the not yet opened.
    int FontCount() const { return static_cast<int>(fonts.size()); }
    // Opens a lazily added fallback; nullptr where it could not be opened.
    Font* At(int index);
    bool IsOpen(int index) const { return fonts.at(static_cast<std::size_t>(index)).font != nullptr; }

    // The glyph for a code point, rasterized on first use; the pointers stay valid while the chain
    // lives. Inline: laying out Latin text asks this for every character and the main font answers.
    GlyphPick GetGlyph(char32_t codePoint) {
        const Glyph& own = main->GetGlyph(codePoint);
        if (own.provided || fonts.size() == 1) return {main, &own};
        return PickFallback(codePoint, own);
    }

  private:
    struct Place {
        std::unique_ptr<Font> font;
        std::function<std::unique_ptr<Font>()> open;  // until opened
    };

    GlyphPick PickFallback(char32_t codePoint, const Glyph& box);
    bool Accepts(const Font& font) const;

    Font* main = nullptr;  // fonts.front(), kept at hand
    std::vector<Place> fonts;
    // Choices for code points the main font lacks, so a steady frame asks no font twice.
    std::unordered_map<char32_t, GlyphPick> fallbackPicks;
};

}  // namespace engine::ui
