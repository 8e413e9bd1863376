// GlyphAtlas: square one-byte coverage pages that glyph bitmaps are packed into (shelf packing with a
// transparent gutter), for the renderer to upload as textures. Each page and the atlas as a whole
// carry a version that changes whenever pixels are added, so the renderer re-uploads on change.
// Not a general texture packer (no removal, no repacking) and not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace engine::ui {

struct GlyphAtlasSettings {
    int pageSize = 1024;  // width and height of every page, pixels
    int padding = 2;      // empty pixels around each bitmap, so filtering never picks up a neighbour
    int maxPages = 16;    // a bound on memory (1 MB a page at 1024); past it, additions fail
};

// Pixel rows top to bottom, one coverage byte a pixel: glyphs are white, so their alpha is all a page
// needs (the renderer samples it as white with that alpha). Empty space is zero.
struct AtlasPage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
    uint64_t version = 0;  // changes when pixels of this page change
};

// Where an added bitmap lives: page index and pixel rectangle inside that page.
struct AtlasRegion {
    int page = -1;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class GlyphAtlas {
  public:
    // Throws std::invalid_argument when the settings cannot hold any bitmap.
    explicit GlyphAtlas(GlyphAtlasSettings settings = {});

    // Copies a width x height coverage bitmap (rows top to bottom, one byte a pixel) into free space,
    // opening a new page when the open ones are full. nullopt and a log line when the bitmap is
    // larger than a page or the page limit is reached. An empty bitmap is a programming error.
    std::optional<AtlasRegion> Add(int width, int height, std::span<const uint8_t> alpha);

    int PageCount() const { return static_cast<int>(pages.size()); }
    // Throws std::out_of_range for a bad index. The reference stays valid while the atlas lives.
    const AtlasPage& Page(int index) const;
    // Changes on every addition to any page.
    uint64_t Version() const { return version; }
    const GlyphAtlasSettings& Settings() const { return settings; }

  private:
    struct Shelf {
        int y = 0;
        int height = 0;
        int nextX = 0;
    };
    struct PageSpace {
        std::vector<Shelf> shelves;
        int nextShelfY = 0;
    };

    std::optional<AtlasRegion> Place(int width, int height, bool allowLooseFit);
    bool OpenPage();

    GlyphAtlasSettings settings;
    std::vector<std::unique_ptr<AtlasPage>> pages;
    std::vector<PageSpace> space;
    uint64_t version = 0;
    bool reportedFull = false;
};

}  // namespace engine::ui
