/*
 * Resolves code points the main font lacks by asking the fallbacks in the order they were added,
 * and remembers each answer. GetGlyph in the header comes to PickFallback only when the main font
 * misses and the chain has fallbacks; PickFallback then walks the places through At, which opens a
 * lazy one on first visit. Adding a fallback clears the remembered answers.
 */
#include "engine/ui/text/FontChain.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace engine::ui {

FontChain::FontChain(std::unique_ptr<Font> mainFont) {
    if (!mainFont) throw std::logic_error("FontChain: the main font must not be null");
    main = mainFont.get();
    fonts.push_back({std::move(mainFont), {}});
}

bool FontChain::Accepts(const Font& font) const {
    return font.PixelSize() == PixelSize();
}

void FontChain::AddFallback(std::unique_ptr<Font> font) {
    if (!font) throw std::logic_error("FontChain: a fallback font must not be null");
    if (!Accepts(*font)) {
        throw std::logic_error("FontChain: fallback '" + font->Name() + "' is " +
                               std::to_string(font->PixelSize()) + " px, the chain " +
                               std::to_string(PixelSize()) + " px");
    }
    fonts.push_back({std::move(font), {}});
    // Code points that fell to the box may be in the new font.
    fallbackPicks.clear();
}

void FontChain::AddFallback(std::function<std::unique_ptr<Font>()> open) {
    if (!open) throw std::logic_error("FontChain: a fallback opener must not be empty");
    // The size cannot be checked before the font exists, so At checks it on opening.
    fonts.push_back({nullptr, std::move(open)});
    fallbackPicks.clear();
}

Font* FontChain::At(int index) {
    Place& place = fonts.at(static_cast<std::size_t>(index));
    if (place.font == nullptr && place.open) {
        // The opener is emptied before it runs, so it is called at most once: a null or refused
        // font leaves the place empty for good.
        std::unique_ptr<Font> font = std::exchange(place.open, nullptr)();
        if (font && !Accepts(*font)) {
            Log::Error("FontChain: fallback '" + font->Name() + "' is " + std::to_string(font->PixelSize()) +
                       " px, the chain " + std::to_string(PixelSize()) + " px; not used");
            font.reset();
        }
        place.font = std::move(font);
    }
    return place.font.get();
}

GlyphPick FontChain::PickFallback(char32_t codePoint, const Glyph& box) {
    if (auto found = fallbackPicks.find(codePoint); found != fallbackPicks.end()) return found->second;
    // A code point no font has is remembered too, with the main font's box, so the search is not
    // repeated until a fallback is added.
    GlyphPick pick{main, &box};
    for (int i = 1; i < FontCount(); ++i) {
        Font* font = At(i);
        if (font != nullptr && font->HasGlyph(codePoint)) {
            pick = {font, &font->GetGlyph(codePoint)};
            break;
        }
    }
    fallbackPicks.emplace(codePoint, pick);
    return pick;
}

}  // namespace engine::ui
