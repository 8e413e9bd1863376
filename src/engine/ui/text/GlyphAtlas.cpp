/*
 * Packs bitmaps into shelves, which are stacked down each page and filled from left to right. Add
 * checks the bitmap, has Place reserve a rectangle, calls OpenPage when none is found, then copies
 * the pixels and raises the version counters. Place changes only the bookkeeping in space, while
 * the pixels live in pages; the two vectors grow together, so one page index serves both.
 */
#include "engine/ui/text/GlyphAtlas.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"

namespace engine::ui {

// No page is made here; the first bitmap that passes the checks in Add opens one.
GlyphAtlas::GlyphAtlas(GlyphAtlasSettings settings_) : settings(settings_) {
    if (settings.padding < 0 || settings.maxPages < 1 || settings.pageSize <= 2 * settings.padding) {
        throw std::invalid_argument("GlyphAtlas: pageSize must exceed twice the padding, maxPages be >= 1");
    }
}

const AtlasPage& GlyphAtlas::Page(int index) const {
    if (index < 0 || index >= PageCount()) {
        throw std::out_of_range("GlyphAtlas::Page: index " + std::to_string(index) + " of " +
                                std::to_string(PageCount()) + " pages");
    }
    return *pages[static_cast<size_t>(index)];
}

std::optional<AtlasRegion> GlyphAtlas::Add(int width, int height, std::span<const uint8_t> alpha) {
    if (width <= 0 || height <= 0 || alpha.size() != static_cast<size_t>(width) * height) {
        throw std::invalid_argument("GlyphAtlas::Add: need width, height > 0 and width * height bytes");
    }
    // With the default page size of 1024 and padding of 2 this is 1020, so a bitmap 1021 wide is
    // refused before any page is searched.
    const int usable = settings.pageSize - 2 * settings.padding;
    if (width > usable || height > usable) {
        Log::Warning("GlyphAtlas: a " + std::to_string(width) + "x" + std::to_string(height) +
                     " bitmap does not fit a " + std::to_string(settings.pageSize) + " page");
        return std::nullopt;
    }

    // Tight shelves (or a new shelf) first; then any shelf with room, since wasted shelf height
    // is cheaper than another page; only then a new page.
    std::optional<AtlasRegion> region = Place(width, height, false);
    if (!region) region = Place(width, height, true);
    // On a blank page the strict pass finds room, since the size check above ensures that the
    // bitmap fits as the first shelf.
    if (!region && OpenPage()) region = Place(width, height, false);
    if (!region) {
        // Logged once, though a smaller bitmap may still find room later.
        if (!reportedFull) {
            Log::Error("GlyphAtlas: all " + std::to_string(settings.maxPages) +
                       " pages are full; further glyphs are not drawn");
            reportedFull = true;
        }
        return std::nullopt;
    }

    AtlasPage& page = *pages[static_cast<size_t>(region->page)];
    const auto rowBytes = static_cast<size_t>(width);
    for (int row = 0; row < height; ++row) {
        // Rows of the page are page.width bytes apart: for a region at x 2, y 2 on a 1024 page,
        // the first row starts at byte 2 * 1024 + 2 = 2050.
        uint8_t* destination =
            page.alpha.data() + static_cast<size_t>(region->y + row) * page.width + region->x;
        std::memcpy(destination, alpha.data() + row * rowBytes, rowBytes);
    }
    ++page.version;
    ++version;
    return region;
}

std::optional<AtlasRegion> GlyphAtlas::Place(int width, int height, bool allowLooseFit) {
    const int pad = settings.padding;
    const int limit = settings.pageSize - pad;  // a bitmap plus its right/bottom gutter stays inside
    // A shelf taller than the bitmap by more than a third wastes too much of the page.
    const auto tightEnough = [&](const Shelf& shelf) {
        // For a bitmap 20 high the slack allowed is 20 / 3 + 1 = 7, so a shelf up to 27 high
        // passes.
        return allowLooseFit || shelf.height - height <= height / 3 + 1;
    };

    Shelf* best = nullptr;
    int bestPage = -1;
    for (size_t p = 0; p < space.size(); ++p) {
        for (Shelf& shelf : space[p].shelves) {
            if (shelf.height < height || shelf.nextX + width > limit || !tightEnough(shelf)) continue;
            // The lowest shelf that fits wins, and on a tie the earliest one stays.
            if (!best || shelf.height < best->height) {
                best = &shelf;
                bestPage = static_cast<int>(p);
            }
        }
    }
    if (!best && !allowLooseFit) {
        // A shelf takes the height of the bitmap that starts it and keeps it. Width needs no test
        // here, since Add has refused whatever is too wide for an empty shelf.
        for (size_t p = 0; p < space.size(); ++p) {
            PageSpace& page = space[p];
            if (page.nextShelfY + height > limit) continue;
            page.shelves.push_back(Shelf{page.nextShelfY, height, pad});
            page.nextShelfY += height + pad;
            best = &page.shelves.back();
            bestPage = static_cast<int>(p);
            break;
        }
    }
    if (!best) return std::nullopt;

    AtlasRegion region{bestPage, best->nextX, best->y, width, height};
    // With padding 2, a bitmap 20 wide placed at x 2 moves nextX to 24, which leaves columns 22
    // and 23 empty as the gutter.
    best->nextX += width + pad;
    return region;
}

bool GlyphAtlas::OpenPage() {
    if (PageCount() >= settings.maxPages) return false;
    auto page = std::make_unique<AtlasPage>();
    page->width = settings.pageSize;
    page->height = settings.pageSize;
    page->alpha.assign(static_cast<size_t>(settings.pageSize) * settings.pageSize, 0);
    page->version = 1;
    pages.push_back(std::move(page));
    // The first shelf starts below the top gutter, and this entry gets the same index as the page
    // just added.
    space.push_back(PageSpace{{}, settings.padding});
    ++version;
    return true;
}

}  // namespace engine::ui
