/*
 * Picks a font for the code points the main font lacks and remembers each pick. GetGlyph asks the
 * main font first and comes here only when that fails and a fallback exists. Adding a font drops
 * the remembered picks, so the next lookup walks the chain again.
 */
#include "engine/ui/text/FontChain.h"

#include <stdexcept>
#include <string>

namespace engine::ui {

FontChain::FontChain(std::unique_ptr<Font> mainFont) {
    if (!mainFont) throw std::logic_error("FontChain: the main font must not be null");
    main = mainFont.get();
    fonts.push_back(std::move(mainFont));
}

void FontChain::AddFallback(std::unique_ptr<Font> font) {
    if (!font) throw std::logic_error("FontChain: a fallback font must not be null");
    if (font->PixelSize() != PixelSize()) {
        throw std::logic_error("FontChain: fallback '" + font->Name() + "' is " +
                               std::to_string(font->PixelSize()) + " px, the chain " +
                               std::to_string(PixelSize()) + " px");
    }
    fonts.push_back(std::move(font));
    // Code points that fell to the box may be in the new font.
    fallbackPicks.clear();
}

GlyphPick FontChain::PickFallback(char32_t codePoint, const Glyph& box) {
    if (auto found = fallbackPicks.find(codePoint); found != fallbackPicks.end()) return found->second;
    GlyphPick pick{main, &box};
    for (std::size_t i = 1; i < fonts.size(); ++i) {
        if (fonts[i]->HasGlyph(codePoint)) {
            pick = {fonts[i].get(), &fonts[i]->GetGlyph(codePoint)};
            break;
        }
    }
    // A box pick is stored too, so a code point no font has costs one walk through the chain, not
    // one per lookup.
    fallbackPicks.emplace(codePoint, pick);
    return pick;
}

}  // namespace engine::ui
