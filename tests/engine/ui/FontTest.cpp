/*
 * Checks single fonts at fixed pixel sizes: metrics, kerning, glyph bitmaps and the refusal of bad
 * input. Most tests load a family from the main font, take a Font from it with AtSize and ask that
 * for glyphs, which are drawn into the atlas shared by the family's sizes. The atlas version shows
 * whether a request wrote pixels, and bitmaps are read back from the page through the glyph's
 * texture coordinates. Where log lines are checked, the capture is created before the calls that
 * write them.
 */
#include "engine/ui/text/Font.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/ui/TextTestSupport.h"
#include "engine/ui/text/FontFamily.h"

namespace engine::ui {
namespace {

using testing::LoadMainFamily;
using testing::ReadMainFontBytes;

// Alpha of a glyph's bitmap pixel, read back from its atlas page.
uint8_t GlyphAlpha(const GlyphAtlas& atlas, const Glyph& glyph, int x, int y) {
    // The glyph must have a bitmap: a blank one has page -1, which is no page to read. x and y
    // count from the bitmap's top left corner.
    const AtlasPage& page = atlas.Page(glyph.page);
    // The added half rounds to the nearest pixel, since the product of fraction and page width can
    // fall just short of a whole number.
    const int left = static_cast<int>(glyph.u0 * page.width + 0.5f);
    const int top = static_cast<int>(glyph.v0 * page.height + 0.5f);
    return page.alpha[static_cast<size_t>(top + y) * page.width + left + x];
}

// Uses ranges instead of exact values, all in pixels at size 48. Descent is a positive distance
// below the baseline, so the height is the sum of ascent and descent.
TEST(Font, MetricsOfTheMainFontAreSane) {
    auto family = LoadMainFamily();
    Font& font = family->AtSize(48);
    EXPECT_EQ(font.PixelSize(), 48);
    EXPECT_GT(font.Ascent(), 30);
    EXPECT_LE(font.Ascent(), 52);
    EXPECT_GT(font.Descent(), 4);
    EXPECT_LT(font.Descent(), font.Ascent() / 2);
    EXPECT_EQ(font.Height(), font.Ascent() + font.Descent());
    // Line skip may be one pixel under the height through rounding, and at most 72, one and a half
    // times the size.
    EXPECT_GE(font.LineSkip(), font.Height() - 1);
    EXPECT_LE(font.LineSkip(), 48 * 3 / 2);

    const Glyph& capital = font.GetGlyph(U'H');
    EXPECT_TRUE(capital.provided);
    EXPECT_GT(capital.height, 48 / 2);  // cap height is most of the em
    EXPECT_LT(capital.height, font.Ascent());
    // bearingY is the distance from the baseline up to the bitmap's top, so it equals the height
    // when the bottom rests on the baseline.
    EXPECT_NEAR(capital.bearingY, capital.height, 1) << "a capital sits on the baseline";
    EXPECT_GT(font.GetGlyph(U'W').advance, font.GetGlyph(U'i').advance);

    const Glyph& descender = font.GetGlyph(U'g');
    // Top minus height gives the bottom edge relative to the baseline: a top at 25 and a height of
    // 35 would put it at -10, ten pixels below.
    EXPECT_LT(descender.bearingY - descender.height, -font.Descent() / 2) << "g reaches below the baseline";
    EXPECT_LT(font.GetGlyph(U'j').bearingX, 0) << "j's tail reaches left of the pen";
    EXPECT_GT(font.GetGlyph(U'.').bearingX, 0);

    const Glyph& space = font.GetGlyph(U' ');
    EXPECT_GT(space.advance, 0);
    // A space moves the pen but has no bitmap, which page -1 marks.
    EXPECT_EQ(space.page, -1);
    EXPECT_EQ(space.width, 0);
}

TEST(Font, SizesRasterizeSeparatelyAndScaleTheirAdvances) {
    auto family = LoadMainFamily();
    Font& small = family->AtSize(24);
    Font& large = family->AtSize(96);
    EXPECT_NE(&small, &large);
    EXPECT_EQ(&small.Atlas(), &large.Atlas()) << "sizes of one family pack into one atlas";
    // Asking for a size again returns the same Font object, so references to it stay usable while
    // other sizes are opened.
    EXPECT_EQ(&family->AtSize(24), &small);

    const Glyph& smallM = small.GetGlyph(U'M');
    const Glyph& largeM = large.GetGlyph(U'M');
    // 96 is four times 24, so a rounding error of one pixel at the small size grows to four, hence
    // the tolerance.
    EXPECT_NEAR(largeM.advance, 4 * smallM.advance, 4);
    EXPECT_NEAR(largeM.height, 4 * smallM.height, 4);
    EXPECT_TRUE(smallM.u0 != largeM.u0 || smallM.v0 != largeM.v0) << "each size has its own bitmap";
}

TEST(Font, KerningAppliesToPairsTheFontKerns) {
    auto family = LoadMainFamily();
    Font& font = family->AtSize(48);
    // Negative kerning draws the pair closer together; a pair without an adjustment gives 0.
    EXPECT_LT(font.Kerning(U'A', U'V'), 0);
    EXPECT_LT(font.Kerning(U'T', U'o'), 0);
    EXPECT_EQ(font.Kerning(U'H', U'H'), 0);
}

TEST(Font, GlyphBitmapsAreWhiteCoverageCroppedToTheirInk) {
    auto family = LoadMainFamily();
    Font& font = family->AtSize(40);
    const Glyph& glyph = font.GetGlyph(U'O');
    // Has to stop the test here, because the page is looked up by this index next.
    ASSERT_GE(glyph.page, 0);
    const GlyphAtlas& atlas = font.Atlas();
    const AtlasPage& page = atlas.Page(glyph.page);
    // The texture coordinates span exactly the bitmap, without any of the gutter around it.
    EXPECT_NEAR((glyph.u1 - glyph.u0) * page.width, glyph.width, 0.01);
    EXPECT_NEAR((glyph.v1 - glyph.v0) * page.height, glyph.height, 0.01);

    // Counts inked pixels along each edge. If one edge row or column had none, the bitmap would be
    // cropped too loosely.
    int topInk = 0, bottomInk = 0, leftInk = 0, rightInk = 0, solid = 0;
    for (int x = 0; x < glyph.width; ++x) {
        topInk += GlyphAlpha(atlas, glyph, x, 0) > 0;
        bottomInk += GlyphAlpha(atlas, glyph, x, glyph.height - 1) > 0;
    }
    for (int y = 0; y < glyph.height; ++y) {
        leftInk += GlyphAlpha(atlas, glyph, 0, y) > 0;
        rightInk += GlyphAlpha(atlas, glyph, glyph.width - 1, y) > 0;
        for (int x = 0; x < glyph.width; ++x) solid += GlyphAlpha(atlas, glyph, x, y) == 255;
    }
    EXPECT_GT(topInk, 0);
    EXPECT_GT(bottomInk, 0);
    EXPECT_GT(leftInk, 0);
    EXPECT_GT(rightInk, 0);
    EXPECT_GT(solid, glyph.width) << "a bold stroke has fully covered pixels";
    EXPECT_EQ(GlyphAlpha(atlas, glyph, glyph.width / 2, glyph.height / 2), 0) << "the O's counter is empty";
}

TEST(Font, GlyphsRasterizeOnFirstUseOnly) {
    auto family = LoadMainFamily();
    Font& font = family->AtSize(30);
    const GlyphAtlas& atlas = font.Atlas();
    // The version grows when pixels are written, so comparing it before and after a request tells
    // drawing from reuse.
    const uint64_t before = atlas.Version();
    const Glyph& first = font.GetGlyph(U'Q');
    const uint64_t afterFirst = atlas.Version();
    EXPECT_GT(afterFirst, before);
    // The second request returns the same glyph object and, as the next check shows, draws
    // nothing.
    EXPECT_EQ(&font.GetGlyph(U'Q'), &first);
    EXPECT_EQ(atlas.Version(), afterFirst);
    font.GetGlyph(U' ');
    EXPECT_EQ(atlas.Version(), afterFirst) << "a blank glyph adds no pixels";
    font.GetGlyph(U'\u00E9');
    EXPECT_GT(atlas.Version(), afterFirst);
}

TEST(Font, CodePointsTheFontLacksShareItsMissingGlyphBox) {
    auto family = LoadMainFamily();
    Font& font = family->AtSize(32);
    EXPECT_FALSE(font.HasGlyph(U'\u4E2D'));
    // The first missing code point may draw the box, so the version is taken after it; the second
    // must then leave the version unchanged.
    const Glyph& zhong = font.GetGlyph(U'\u4E2D');
    const uint64_t version = font.Atlas().Version();
    const Glyph& wen = font.GetGlyph(U'\u6587');
    EXPECT_FALSE(zhong.provided);
    EXPECT_FALSE(wen.provided);
    EXPECT_GT(zhong.advance, 0);
    EXPECT_GT(zhong.width, 0) << "the box is drawn";
    EXPECT_EQ(zhong.page, wen.page);
    EXPECT_EQ(zhong.u0, wen.u0);
    EXPECT_EQ(zhong.v0, wen.v0);
    EXPECT_EQ(font.Atlas().Version(), version) << "one box serves every missing code point";

    // The main font has the replacement character itself, so asking for it gives a real glyph and
    // not the missing glyph box.
    EXPECT_TRUE(font.GetGlyph(U'\uFFFD').provided);
}

TEST(Font, DataThatIsNotAFontIsRefusedWithALogLine) {
    LogCapture log;
    GlyphAtlas atlas;
    const std::vector<uint8_t> junk(4096, 0x5A);
    EXPECT_EQ(Font::Load(std::make_shared<const std::vector<uint8_t>>(junk), 32, atlas, "Fonts/Junk.ttf"),
              nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Fonts/Junk.ttf"));
    // The pointer is valid but the vector it holds is empty, which is refused like junk data.
    EXPECT_EQ(Font::Load(std::make_shared<const std::vector<uint8_t>>(), 32, atlas, "Fonts/Empty.ttf"),
              nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Fonts/Empty.ttf"));
    EXPECT_EQ(FontFamily::Load(junk, "Fonts/Junk2.ttf"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Fonts/Junk2.ttf"));

    // Good font bytes with size 0 make the size the only reason for the refusal.
    auto bytes = std::make_shared<const std::vector<uint8_t>>(ReadMainFontBytes());
    EXPECT_EQ(Font::Load(bytes, 0, atlas, "Fonts/Main.ttf"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "pixel size 0"));
    // None of the failed loads has opened a page in the atlas they were given.
    EXPECT_EQ(atlas.PageCount(), 0);
}

TEST(FontFamily, SizesOutOfRangeAreClampedAndReportedOnce) {
    LogCapture log;
    auto family = LoadMainFamily();
    // Three requests are out of range, 1, -5 and 5000, yet the whole test may log only one
    // warning.
    Font& tiny = family->AtSize(1);
    EXPECT_EQ(tiny.PixelSize(), FontFamily::MinPixelSize);
    // -5 is clamped to the same minimum as 1, so both give the same Font object.
    EXPECT_EQ(&family->AtSize(-5), &tiny);
    EXPECT_EQ(family->AtSize(5000).PixelSize(), FontFamily::MaxPixelSize);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

}  // namespace
}  // namespace engine::ui
