#include "engine/ui/text/FontFamily.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.h"

namespace engine::ui {

std::unique_ptr<FontFamily> FontFamily::Load(std::vector<uint8_t> bytes, std::string name,
                                             GlyphAtlasSettings atlasSettings) {
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    auto atlas = std::make_unique<GlyphAtlas>(atlasSettings);
    // Opening one size up front checks the bytes, so later sizes cannot fail on bad data.
    std::unique_ptr<Font> probe = Font::Load(shared, 32, *atlas, name);
    if (!probe) return nullptr;
    auto family = std::unique_ptr<FontFamily>(new FontFamily(shared, std::move(name), std::move(atlas)));
    family->sizes.push_back(std::move(probe));
    return family;
}

FontFamily::FontFamily(std::shared_ptr<const std::vector<uint8_t>> bytes_, std::string name_,
                       std::unique_ptr<GlyphAtlas> atlas_)
    : bytes(std::move(bytes_)), name(std::move(name_)), atlas(std::move(atlas_)) {}

FontFamily::~FontFamily() = default;

Font& FontFamily::AtSize(int pixelSize) {
    if (lastUsed && lastUsed->PixelSize() == pixelSize) return *lastUsed;
    const int clamped = std::clamp(pixelSize, MinPixelSize, MaxPixelSize);
    if (clamped != pixelSize && !reportedClamp) {
        Log::Warning("FontFamily '" + name + "': pixel size " + std::to_string(pixelSize) + " clamped to " +
                     std::to_string(clamped));
        reportedClamp = true;
    }
    for (const std::unique_ptr<Font>& font : sizes) {
        if (font->PixelSize() == clamped) return *(lastUsed = font.get());
    }
    std::unique_ptr<Font> font = Font::Load(bytes, clamped, *atlas, name);
    if (!font) {
        // The same bytes opened at another size in Load: this is not bad data.
        throw std::runtime_error("FontFamily '" + name + "': cannot open size " + std::to_string(clamped));
    }
    sizes.push_back(std::move(font));
    return *(lastUsed = sizes.back().get());
}

}  // namespace engine::ui
