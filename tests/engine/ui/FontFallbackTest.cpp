// The CJK fallback font: which font each code point of a mixed line takes its glyph from, that the
// main font's line metrics hold, and how the family behaves without the fallback or with bad data.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextTestSupport.h"
#include "engine/ui/text/FontChain.h"
#include "engine/ui/text/TextLayout.h"

namespace engine::ui {
namespace {

// Ten code points, of which the two spaces draw nothing, so a layout of this line has eight quads:
// 0 to 4 for LEVEL, 5 and 6 for the ideographs and 7 for the 3.
constexpr const char* MixedLine = "LEVEL 新兵 3";
constexpr std::size_t XinQuad = 5;  // L E V E L, the space draws nothing, then 新 and 兵
constexpr std::size_t BingQuad = 6;
constexpr char32_t Thai = U'\u0E01';  // in neither font

// The alpha values of a glyph's bitmap, row by row, read back from its atlas page.
std::vector<uint8_t> Bitmap(const GlyphAtlas& atlas, const Glyph& glyph) {
    std::vector<uint8_t> alpha;
    // A blank glyph has a negative page and so no bitmap to look up; it yields an empty vector.
    if (glyph.page < 0) return alpha;
    const AtlasPage& page = atlas.Page(glyph.page);
    // The texture coordinates are fractions of the page size. Adding a half before the cast rounds
    // to the nearest pixel, so a product of 36.9999 gives column 37 and not 36.
    const int left = static_cast<int>(glyph.u0 * page.width + 0.5f);
    const int top = static_cast<int>(glyph.v0 * page.height + 0.5f);
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            alpha.push_back(page.alpha[static_cast<size_t>(top + y) * page.width + left + x]);
        }
    }
    return alpha;
}

// Counts the pixels that are more than half covered, so faint antialiased edges of 128 or less do
// not pass for strokes.
int InkedPixels(const std::vector<uint8_t>& alpha) {
    int count = 0;
    for (uint8_t a : alpha) count += a > 128;
    return count;
}

// Lays the text out in bounds large enough that these short strings do not wrap, so the line
// counts the tests check come from newlines alone. The result is returned by value and outlives
// the layout object that filled it.
TextLayoutResult LayOut(FontFamily& family, std::string_view text, float fontSize) {
    TextLayout layout;
    TextLayoutResult result;
    TextStyle style;
    style.fontSize = fontSize;
    layout.Layout(family, text, 2000.0f, 400.0f, style, result);
    return result;
}

// Lays out the mixed line first, then asks the chain of the same pixel size for the same code
// points, so the quads can be compared with the glyphs they were made from.
TEST(FontFallback, MixedLineTakesCjkGlyphsFromTheFallbackAndLatinFromTheMainFont) {
    auto family = testing::LoadFamilyWithFallback();
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->FallbackCount(), 1);
    const TextLayoutResult result = LayOut(*family, MixedLine, 40.0f);
    ASSERT_EQ(result.lines.size(), 1u);
    // This has to be an ASSERT, since the quads are indexed up to 7 further down.
    ASSERT_EQ(result.quads.size(), 8u);

    FontChain& chain = family->ChainAtSize(40);
    // The main font is entry 0 and the fallback entry 1, which the checks on At(1) rely on.
    ASSERT_EQ(chain.FontCount(), 2);
    // The space is in the list because its advance has to come from the main font too, although it
    // draws nothing.
    for (char32_t latin : {U'L', U'E', U'V', U'3', U' '}) {
        // The fonts are compared by address, so the glyph must come from this very font object and
        // not from an equal one.
        EXPECT_EQ(chain.GetGlyph(latin).font, &chain.Main()) << "U+" << std::hex << uint32_t(latin);
    }
    const GlyphPick xin = chain.GetGlyph(U'新');
    const GlyphPick bing = chain.GetGlyph(U'兵');
    for (const GlyphPick& pick : {xin, bing}) {
        EXPECT_EQ(pick.font, chain.At(1));
        EXPECT_TRUE(pick.glyph->provided);
        // At size 40 the advance must exceed 20 pixels.
        EXPECT_GT(pick.glyph->advance, 40 / 2) << "an ideograph is about an em wide";
        EXPECT_GT(InkedPixels(Bitmap(family->Atlas(), *pick.glyph)), 40) << "it has strokes";
    }
    // Compares pixels and not coordinates: one shape stored at two places in the atlas would still
    // fail here.
    EXPECT_NE(Bitmap(family->Atlas(), *xin.glyph), Bitmap(family->Atlas(), *bing.glyph))
        << "two characters, two shapes";

    const TextQuad& xinQuad = result.quads[XinQuad];
    const TextQuad& bingQuad = result.quads[BingQuad];
    // Equal texture coordinates tie the laid out quad to the fallback's bitmap, so layout and a
    // direct chain lookup agree on the glyph.
    EXPECT_FLOAT_EQ(xinQuad.u0, xin.glyph->u0);
    EXPECT_FLOAT_EQ(bingQuad.u0, bing.glyph->u0);
    // One pixel of slack allows for ink that reaches slightly past the advance.
    EXPECT_LE(xinQuad.x1, bingQuad.x0 + 1.0f) << "the advance moves the pen past the first ideograph";
    // Quad 4 is the last L of LEVEL, and quad 7 below is the 3, so the ideographs are checked
    // against their neighbours on both sides.
    EXPECT_LT(result.quads[4].x1, xinQuad.x0) << "the space keeps its width before the fallback glyphs";
    EXPECT_LT(bingQuad.x1, result.quads[7].x0);
}

// The counterpart of the test above: the same line at the same size, with the main font alone. The
// quad count stays at eight because a missing code point draws a box instead of being skipped.
TEST(FontFallback, WithoutTheFallbackCjkDrawsTheMainFontsBoxAndLayoutStillWorks) {
    auto family = testing::LoadMainFamily();
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->FallbackCount(), 0);
    const TextLayoutResult result = LayOut(*family, MixedLine, 40.0f);
    ASSERT_EQ(result.lines.size(), 1u);
    ASSERT_EQ(result.quads.size(), 8u) << "the boxes are drawn";

    FontChain& chain = family->ChainAtSize(40);
    const GlyphPick xin = chain.GetGlyph(U'新');
    EXPECT_EQ(xin.font, &chain.Main());
    // A glyph that stands in for a missing code point still has a bitmap and an advance; only this
    // flag tells it from a real one.
    EXPECT_FALSE(xin.glyph->provided);
    const Glyph& bing = *chain.GetGlyph(U'兵').glyph;
    EXPECT_EQ(bing.page, xin.glyph->page) << "one box for every missing code point";
    EXPECT_FLOAT_EQ(bing.u0, xin.glyph->u0);
    EXPECT_FLOAT_EQ(bing.v0, xin.glyph->v0);
    EXPECT_GT(xin.glyph->advance, 0);
    // Both quads sample the same box, yet the second ends further right, so the box's advance
    // moves the pen like that of a real glyph.
    EXPECT_FLOAT_EQ(result.quads[XinQuad].u0, result.quads[BingQuad].u0);
    EXPECT_LT(result.quads[XinQuad].x1, result.quads[BingQuad].x1);
}

// Lays out two lines of Latin text with the main font and two lines with ideographs through the
// fallback, and expects equal baselines and heights. The second mixed line has ideographs only, so
// metrics taken from the fallback would show there even if Latin letters hid them on the first.
TEST(FontFallback, MixedLinesKeepTheMainFontsLineMetrics) {
    auto plain = testing::LoadMainFamily();
    auto mixed = testing::LoadFamilyWithFallback();
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(mixed, nullptr);
    for (float size : {24.0f, 40.0f, 96.0f}) {
        SCOPED_TRACE("font size " + std::to_string(size));
        const TextLayoutResult latin = LayOut(*plain, "LEVEL 3\nLEVEL 3", size);
        const TextLayoutResult cjk = LayOut(*mixed, "LEVEL 新兵 3\n新兵训练", size);
        ASSERT_EQ(latin.lines.size(), 2u);
        ASSERT_EQ(cjk.lines.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) EXPECT_FLOAT_EQ(cjk.lines[k].baseline, latin.lines[k].baseline);
        EXPECT_FLOAT_EQ(cjk.preferredHeight, latin.preferredHeight);
        // The ideographs stand inside the main font's line box, on its baseline.
        const Font& main = mixed->AtSize(static_cast<int>(size));
        for (const TextQuad& quad : cjk.quads) {
            // Y grows downward, so a quad whose top lies above the first baseline belongs to the
            // first line; the tops of the second line's quads lie below it.
            const TextLine& line = quad.y0 < cjk.lines[0].baseline ? cjk.lines[0] : cjk.lines[1];
            // The box runs from the ascent above the baseline to the descent below it, with one
            // pixel of slack on each side for rounding.
            EXPECT_GE(quad.y0, line.baseline - main.Ascent() - 1);
            EXPECT_LE(quad.y1, line.baseline + main.Descent() + 1);
        }
    }
}

TEST(FontFallback, CodePointsNoFontHasDrawTheMainFontsBox) {
    auto family = testing::LoadFamilyWithFallback();
    ASSERT_NE(family, nullptr);
    FontChain& chain = family->ChainAtSize(40);
    const GlyphPick pick = chain.GetGlyph(Thai);
    EXPECT_EQ(pick.font, &chain.Main());
    // The chain hands out the main font's own glyph object, so the addresses match.
    EXPECT_EQ(pick.glyph, &chain.Main().GetGlyph(Thai));
    EXPECT_FALSE(pick.glyph->provided);
    // A code point that no font has does not disturb the next one: one box and one ideograph make
    // two quads.
    EXPECT_EQ(LayOut(*family, "ก新", 40.0f).quads.size(), 2u);
}

TEST(FontFallback, SizesOpenedBeforeTheFallbackWasAddedUseItToo) {
    auto family = testing::LoadMainFamily();
    ASSERT_NE(family, nullptr);
    // A first fallback without CJK glyphs, so the chain has already chosen the box for them.
    ASSERT_TRUE(family->AddFallback(testing::ReadMainFontBytes(), "Fonts/Latin.ttf"));
    // This layout opens size 40 and makes its chain settle on a font for both ideographs, which
    // the next fallback must undo.
    const TextLayoutResult before = LayOut(*family, "新兵", 40.0f);
    ASSERT_EQ(before.quads.size(), 2u);
    EXPECT_FLOAT_EQ(before.quads[0].u0, before.quads[1].u0) << "boxes before the fallback";

    ASSERT_TRUE(family->AddFallback(testing::ReadBuiltFile("Fonts/Fallback.ttc"), "Fonts/Fallback.ttc"));
    // Size 40 was open before the second fallback came, while 64 is first opened after it; both
    // must see the new font.
    for (int size : {40, 64}) {
        SCOPED_TRACE("size " + std::to_string(size));
        FontChain& chain = family->ChainAtSize(size);
        // The main font, the Latin fallback and the CJK fallback, in the order they were added,
        // which puts the CJK font at index 2.
        EXPECT_EQ(chain.FontCount(), 3);
        EXPECT_EQ(chain.GetGlyph(U'新').font, chain.At(2)) << "no stale box for a code point seen before";
        const TextLayoutResult after = LayOut(*family, "新兵", static_cast<float>(size));
        ASSERT_EQ(after.quads.size(), 2u);
        // Boxes share their coordinates, as checked before the fallback was added, so different
        // ones mean two separate glyphs.
        EXPECT_NE(after.quads[0].u0, after.quads[1].u0);
    }
}

TEST(FontFallback, DataThatIsNotAFontIsRefusedAndLeavesTheFamilyAsItWas) {
    auto family = testing::LoadMainFamily();
    ASSERT_NE(family, nullptr);
    // Opens one size up front, so the refusal is checked both on a chain that already exists (24)
    // and on one made afterwards (48).
    family->AtSize(24);
    LogCapture log;
    EXPECT_FALSE(family->AddFallback({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}, "Fonts/Bad.ttc"));
    EXPECT_FALSE(family->AddFallback({}, "Fonts/Empty.ttc"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Fonts/Bad.ttc"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Fonts/Empty.ttc"));
    EXPECT_EQ(family->FallbackCount(), 0);
    EXPECT_EQ(family->ChainAtSize(24).FontCount(), 1);
    EXPECT_EQ(family->ChainAtSize(48).FontCount(), 1);
    EXPECT_EQ(LayOut(*family, MixedLine, 24.0f).quads.size(), 8u);
}

// A fallback file is read, and opened at a size, only when text at that size first needs a code point
// the main font lacks; one that cannot be read or is not a font is reported once and text still lays
// out, with boxes.
TEST(FontFallback, AFallbackFileIsReadAndOpenedOnlyWhenTextNeedsIt) {
    // One way a lazily read fallback can turn out. With readable false the loader returns nullopt
    // and bytes is not called; usable says whether a font comes of it in the end.
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> bytes;  // empty result: the read fails
        bool readable;
        bool usable;
    };
    const Case cases[] = {
        {"the CJK font", [] { return testing::ReadBuiltFile("Fonts/Fallback.ttc"); }, true, true},
        {"an unreadable file", [] { return std::vector<uint8_t>{}; }, false, false},
        {"bytes that are no font",
         [] {
             return std::vector<uint8_t>{'n', 'o', 'p', 'e'};
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto family = testing::LoadMainFamily();
        ASSERT_NE(family, nullptr);
        family->AtSize(24);  // a size open before the fallback comes, and sizes opened after it
        int reads = 0;
        // The family gets a loader instead of bytes, and the counter inside it shows when and how
        // often the file is read.
        family->AddFallbackFile(
            [&]() -> std::optional<std::vector<uint8_t>> {
                ++reads;
                if (!c.readable) return std::nullopt;
                return c.bytes();
            },
            "Fonts/Lazy.ttc");
        // The fallback counts as soon as it is registered, before anything has been read, so the
        // count does not tell whether the font is usable.
        EXPECT_EQ(family->FallbackCount(), 1);
        LogCapture log;
        // Five letters and a digit make six quads; the space adds none.
        EXPECT_EQ(LayOut(*family, "LEVEL 3", 24.0f).quads.size(), 6u);
        EXPECT_EQ(LayOut(*family, "LEVEL 3", 40.0f).quads.size(), 6u);
        EXPECT_EQ(reads, 0) << "Latin text never reaches the fallback";
        EXPECT_FALSE(family->ChainAtSize(24).IsOpen(1));
        EXPECT_FALSE(family->ChainAtSize(40).IsOpen(1));

        // Size 24 comes round again after 40, so a size that has already used the fallback, or
        // failed to, is asked once more. The read count below must still be 1.
        for (float size : {24.0f, 40.0f, 24.0f}) {
            const TextLayoutResult mixed = LayOut(*family, MixedLine, size);
            ASSERT_EQ(mixed.quads.size(), 8u);
            const Glyph& xin = *family->ChainAtSize(static_cast<int>(size)).GetGlyph(U'新').glyph;
            EXPECT_EQ(xin.provided, c.usable) << "a real glyph, or the main font's box";
        }
        EXPECT_EQ(reads, 1) << "read once for every size";
        EXPECT_EQ(family->ChainAtSize(24).IsOpen(1), c.usable);
        EXPECT_EQ(family->ChainAtSize(40).IsOpen(1), c.usable);
        // Three layouts at two sizes need the broken fallback, but the failure is logged a single
        // time.
        EXPECT_EQ(log.Count(LogLevel::Error), c.usable ? 0 : 1);
        if (!c.usable) {
            EXPECT_TRUE(log.Contains(LogLevel::Error, "Fonts/Lazy.ttc"));
        }
    }
}

// UiFonts reads the built-in folder: with the fallback beside the main font it is used, without it
// one info line says so and text still lays out.
TEST(UiFonts, LoadsTheFallbackWhenPresentAndNotesItsAbsence) {
    const std::filesystem::path built = std::filesystem::path(MUSTER_BUILD_DIR) / "builtin";
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const std::filesystem::path mainOnly =
        std::filesystem::temp_directory_path() / ("muster_main_font_only_" + std::to_string(::getpid()));
    std::filesystem::create_directories(mainOnly / "Fonts");
    // Without overwrite_existing the copy would throw if an earlier run had left the file behind.
    std::filesystem::copy_file(built / "Fonts/Main.ttf", mainOnly / "Fonts/Main.ttf",
                               std::filesystem::copy_options::overwrite_existing);

    struct Case {
        const char* name;
        std::filesystem::path root;
        int fallbacks;
        int infoLines;
    };
    for (const Case& c : {Case{"built folder", built, 1, 0}, Case{"main font only", mainOnly, 0, 1}}) {
        SCOPED_TRACE(c.name);
        // Main() keeps the family it has loaded, so without this reset the second case would get
        // the first case's family and not read the new root.
        UiFonts::ResetForTests();
        Assets::SetBuiltinRoot(c.root);
        // The capture has to be in place before Main(), since loading is what writes the info
        // line.
        LogCapture log;
        FontFamily* family = UiFonts::Main();
        ASSERT_NE(family, nullptr);
        EXPECT_EQ(family->FallbackCount(), c.fallbacks);
        EXPECT_EQ(log.Count(LogLevel::Info), c.infoLines);
        if (c.infoLines > 0) {
            EXPECT_TRUE(log.Contains(LogLevel::Info, "Fonts/Fallback.ttc"));
        }
        // A missing fallback is a normal state: it is noted at info level and raises neither a
        // warning nor an error.
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
        EXPECT_EQ(UiFonts::Main(), family) << "loaded once";
        EXPECT_EQ(LayOut(*family, MixedLine, 32.0f).quads.size(), 8u);
    }
    // Drops the cached family, so the next user of UiFonts does not get the one loaded from the
    // temporary folder.
    UiFonts::ResetForTests();
    std::filesystem::remove_all(mainOnly);
}

}  // namespace
}  // namespace engine::ui
