// FontFamily: one font file at every pixel size the UI asks for. Each size rasterizes its own
// glyphs, because scaling one size blurs small text and softens large text (UI sizes run from
// 24 to 120 px at the reference resolution, times the window's scale); all sizes pack into one
// shared GlyphAtlas, so the renderer keeps one set of page textures for the whole family.
// Not thread-safe: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/text/Font.h"
#include "engine/ui/text/GlyphAtlas.h"

namespace engine::ui {

class FontFamily {
  public:
    static constexpr int MinPixelSize = 4;
    static constexpr int MaxPixelSize = 512;

    // nullptr and a log line when the bytes are not a font. Typical use:
    //   FontFamily::Load(*Assets::ReadBuiltin("Fonts/Main.ttf"), "Fonts/Main.ttf")
    static std::unique_ptr<FontFamily> Load(std::vector<uint8_t> bytes, std::string name,
                                            GlyphAtlasSettings atlasSettings = {});
    ~FontFamily();
    FontFamily(const FontFamily&) = delete;
    FontFamily& operator=(const FontFamily&) = delete;

    // The font at a pixel size, opened on first use. Sizes outside MinPixelSize..MaxPixelSize are
    // clamped (with a log line the first time).
    Font& AtSize(int pixelSize);
    int OpenSizeCount() const { return static_cast<int>(sizes.size()); }

    GlyphAtlas& Atlas() { return *atlas; }
    const GlyphAtlas& Atlas() const { return *atlas; }
    const std::string& Name() const { return name; }

  private:
    FontFamily(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string name,
               std::unique_ptr<GlyphAtlas> atlas);

    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::string name;
    std::unique_ptr<GlyphAtlas> atlas;         // before the fonts: they pack into it
    std::vector<std::unique_ptr<Font>> sizes;  // few, so a linear search
    Font* lastUsed = nullptr;
    bool reportedClamp = false;
};

}  // namespace engine::ui
