/*
 * Checks how the atlas packs alpha bitmaps into square pages. The three numbers it is built from
 * are the page side, the gutter and the largest number of pages. Add copies a bitmap to a free
 * place and returns its region, opens a new page when the present ones are full, and returns
 * nothing when the bitmap cannot be placed. The versions of the atlas and its pages change only
 * when pixels are added.
 */
#include "engine/ui/text/GlyphAtlas.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/Log.h"

namespace engine::ui {
namespace {

// Fills a bitmap with a pattern in which neighbours differ, so a shifted or transposed copy is
// noticed. With seed 10 and width 5 the first row is 11, 18, 25, 32, 39 and the second starts at
// 46; values wrap at 256.
std::vector<uint8_t> Bitmap(int width, int height, uint8_t seed) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(seed + i * 7 + 1);
    return pixels;
}

uint8_t AlphaAt(const AtlasPage& page, int x, int y) {
    return page.alpha[static_cast<size_t>(y) * page.width + x];
}

// Also true for regions closer than the gap. With gap 1, a region 10 wide at x 1 collides with one
// at x 11 but not with one at 12.
bool Overlap(const AtlasRegion& a, const AtlasRegion& b, int gap) {
    return a.page == b.page && a.x < b.x + b.width + gap && b.x < a.x + a.width + gap &&
           a.y < b.y + b.height + gap && b.y < a.y + a.height + gap;
}

TEST(GlyphAtlas, AddCopiesTheBitmapAndLeavesTheGutterTransparent) {
    GlyphAtlas atlas({64, 2, 4});
    const std::vector<uint8_t> pixels = Bitmap(5, 3, 10);
    const std::optional<AtlasRegion> region = atlas.Add(5, 3, pixels);
    ASSERT_TRUE(region);
    EXPECT_EQ(region->width, 5);
    EXPECT_EQ(region->height, 3);
    // The gutter of 2 applies at the page border too.
    EXPECT_GE(region->x, 2);
    EXPECT_GE(region->y, 2);

    const AtlasPage& page = atlas.Page(region->page);
    ASSERT_EQ(page.alpha.size(), 64u * 64u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            ASSERT_EQ(AlphaAt(page, region->x + x, region->y + y), pixels[static_cast<size_t>(y) * 5 + x]);
        }
    }
    // Runs over nine columns, the five of the bitmap and two on each side, so the corners of the
    // gutter are covered as well.
    for (int x = region->x - 2; x < region->x + 7; ++x) {
        EXPECT_EQ(AlphaAt(page, x, region->y - 1), 0);
        EXPECT_EQ(AlphaAt(page, x, region->y + 3), 0);
    }
    EXPECT_EQ(AlphaAt(page, region->x - 1, region->y), 0);
    EXPECT_EQ(AlphaAt(page, region->x + 5, region->y), 0);
    EXPECT_EQ(AlphaAt(page, 0, 0), 0);
}

TEST(GlyphAtlas, FullPagesOpenNewOnesAndEveryAdditionChangesTheVersion) {
    // 32 px pages with a 1 px gutter hold four 10x10 bitmaps.
    GlyphAtlas atlas({32, 1, 8});
    std::vector<AtlasRegion> regions;
    uint64_t lastVersion = atlas.Version();
    std::vector<uint64_t> pageVersions;
    // Nine bitmaps at four to a page fill two pages and start a third.
    for (int i = 0; i < 9; ++i) {
        const std::optional<AtlasRegion> region = atlas.Add(10, 10, Bitmap(10, 10, static_cast<uint8_t>(i)));
        ASSERT_TRUE(region) << i;
        EXPECT_GT(atlas.Version(), lastVersion) << i;
        lastVersion = atlas.Version();
        // Only the page written to changes its version.
        for (int p = 0; p < static_cast<int>(pageVersions.size()); ++p) {
            if (p != region->page) {
                EXPECT_EQ(atlas.Page(p).version, pageVersions[static_cast<size_t>(p)]);
            }
        }
        // Takes in a page that this addition has opened, so the next round compares it too.
        pageVersions.resize(static_cast<size_t>(atlas.PageCount()));
        for (int p = 0; p < atlas.PageCount(); ++p)
            pageVersions[static_cast<size_t>(p)] = atlas.Page(p).version;

        EXPECT_GE(region->x, 1);
        EXPECT_GE(region->y, 1);
        // 32 less the gutter of 1 leaves 31 as the furthest edge.
        EXPECT_LE(region->x + region->width, 31);
        EXPECT_LE(region->y + region->height, 31);
        for (const AtlasRegion& earlier : regions) EXPECT_FALSE(Overlap(*region, earlier, 1)) << i;
        regions.push_back(*region);
    }
    EXPECT_EQ(atlas.PageCount(), 3);
    EXPECT_EQ(regions[3].page, 0);
    EXPECT_EQ(regions[4].page, 1);
}

TEST(GlyphAtlas, SmallBitmapsFillLeftoverShelfSpaceBeforeANewPageOpens) {
    GlyphAtlas atlas({32, 1, 8});
    ASSERT_TRUE(atlas.Add(20, 20, Bitmap(20, 20, 1)));  // a tall shelf with 10 px left on its right
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(atlas.Add(8, 8, Bitmap(8, 8, 2)));  // the short shelf fills
    // The short shelf holds three at x 1, 10 and 19; a fourth would start at 28 and end at 36,
    // past the page. Beside the tall bitmap it spans 22 to 30 and fits.
    const std::optional<AtlasRegion> fourth = atlas.Add(8, 8, Bitmap(8, 8, 3));
    ASSERT_TRUE(fourth);
    EXPECT_EQ(atlas.PageCount(), 1);
    EXPECT_EQ(fourth->page, 0);
    EXPECT_EQ(fourth->y, 1);  // beside the 20 px bitmap
    EXPECT_EQ(fourth->x, 22);
}

TEST(GlyphAtlas, WhatCannotFitIsRefusedWithALogLine) {
    LogCapture log;
    GlyphAtlas atlas({32, 1, 1});
    // 31 pixels and a gutter on both sides need 33, more than any 32 pixel page offers, so this is
    // a warning about the bitmap and not a full atlas.
    EXPECT_FALSE(atlas.Add(31, 4, Bitmap(31, 4, 0)));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "does not fit"));

    for (int i = 0; i < 4; ++i) ASSERT_TRUE(atlas.Add(10, 10, Bitmap(10, 10, 0)));
    const uint64_t version = atlas.Version();
    EXPECT_FALSE(atlas.Add(10, 10, Bitmap(10, 10, 0)));
    EXPECT_FALSE(atlas.Add(10, 10, Bitmap(10, 10, 0)));
    EXPECT_EQ(atlas.PageCount(), 1);
    // A refused bitmap leaves the version alone, so nothing looks changed to a reader that
    // compares versions.
    EXPECT_EQ(atlas.Version(), version);
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << "a full atlas is reported once, not per glyph";
}

TEST(GlyphAtlas, MisuseThrows) {
    // Gutters of 2 on both sides use up all 4 pixels of the page.
    EXPECT_THROW(GlyphAtlas({4, 2, 1}), std::invalid_argument);
    EXPECT_THROW(GlyphAtlas({64, 1, 0}), std::invalid_argument);
    GlyphAtlas atlas({64, 1, 1});
    EXPECT_THROW(atlas.Add(0, 4, {}), std::invalid_argument);
    // A 2 by 2 bitmap needs four bytes and gets two.
    EXPECT_THROW(atlas.Add(2, 2, Bitmap(2, 1, 0)), std::invalid_argument);
    // A new atlas has no pages until the first bitmap is placed, so even index 0 is out of range.
    EXPECT_THROW(atlas.Page(0), std::out_of_range);
}

}  // namespace
}  // namespace engine::ui
