// FontFamily: one main font file, plus fallback files for the scripts it lacks (CJK, say), at
// every pixel size the UI asks for. Each size rasterizes its own glyphs, because scaling one size
// blurs small text and softens large text (UI sizes run from 24 to 120 px at the reference
// resolution, times the window's scale); all fonts and sizes pack into one shared GlyphAtlas, so
// the renderer keeps one set of page textures for the whole family. Not thread-safe: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/text/Font.h"
#include "engine/ui/text/FontChain.h"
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

    // Adds a font file consulted, after the main font and earlier fallbacks, for code points they
    // lack; sizes already open get it too. False and a log line (family unchanged) when the bytes
    // are not a font. The first font of a collection (.ttc) is used.
    bool AddFallback(std::vector<uint8_t> bytes, std::string name);
    // A fallback read by `read` and opened at a size only when text at that size first needs a code
    // point the fonts before it lack; until then it costs nothing. A read that gives nothing, or bytes
    // that are not a font, is logged once and the fallback is not used.
    void AddFallbackFile(std::function<std::optional<std::vector<uint8_t>>()> read, std::string name);
    int FallbackCount() const { return static_cast<int>(files.size()) - 1; }

    // The main font at a pixel size, opened on first use. Sizes outside MinPixelSize..MaxPixelSize
    // are clamped (with a log line the first time).
    Font& AtSize(int pixelSize) { return ChainAtSize(pixelSize).Main(); }
    // Every font of the family at a pixel size, the main font first; same size rules as AtSize.
    FontChain& ChainAtSize(int pixelSize);
    int OpenSizeCount() const { return static_cast<int>(sizes.size()); }

    GlyphAtlas& Atlas() { return *atlas; }
    const GlyphAtlas& Atlas() const { return *atlas; }
    const std::string& Name() const { return name; }

  private:
    struct File {
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        std::string name;
        std::function<std::optional<std::vector<uint8_t>>()> read;  // bytes on first need
        bool unusable = false;                                      // reported: never opened again
    };

    FontFamily(File main, std::unique_ptr<GlyphAtlas> atlas);
    std::unique_ptr<Font> Open(const File& file, int pixelSize);
    // A fallback opened on first need; nullptr (logged once) when it cannot be.
    std::unique_ptr<Font> OpenFallback(std::size_t index, int pixelSize);

    std::string name;
    std::vector<File> files;                        // the main font first
    std::unique_ptr<GlyphAtlas> atlas;              // before the fonts: they pack into it
    std::vector<std::unique_ptr<FontChain>> sizes;  // few, so a linear search
    FontChain* lastUsed = nullptr;
    bool reportedClamp = false;
};

}  // namespace engine::ui
