/*
 * Checks where TextLayout puts lines and glyph quads: alignment, wrapping, kerning, line breaks,
 * truncation, colour tags, bad input and raster scale. A test changes the fixture's style, lays
 * text out through Run and compares the result with numbers taken from the same font, so few pixel
 * values are written down. Run refills one shared result, so whatever a test needs from an earlier
 * layout has to be checked or copied before the next call. The later tests also watch the log, the
 * number of open font sizes and the atlas version for side effects.
 */
#include "engine/ui/text/TextLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/TextTestSupport.h"

namespace engine::ui {
namespace {

using testing::MeasureAdvance;

constexpr Color32 White{255, 255, 255, 255};
constexpr Color32 Red{255, 0, 0, 255};
constexpr Color32 Blue{0, 0, 255, 255};

// GoogleTest builds a new fixture for each test, so style changes do not leak from one test to
// another; within a test they stay until they are set again.
class TextLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        family = testing::LoadMainFamily();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // family without checking it again.
        ASSERT_NE(family, nullptr);
        style.fontSize = 40.0f;
    }

    // Follows style.fontSize but not rasterScale, and the cast drops fractions. A test with a
    // raster scale has to ask the family for the device size itself.
    Font& FontUsed() { return family->AtSize(static_cast<int>(style.fontSize)); }
    int Measure(std::string_view text) { return MeasureAdvance(FontUsed(), text); }
    // The reference is to the fixture's own result, which the next call overwrites. Copy the quads
    // to compare two layouts.
    const TextLayoutResult& Run(std::string_view text, float width, float height) {
        layout.Layout(*family, text, width, height, style, result);
        return result;
    }

    std::unique_ptr<FontFamily> family;
    TextLayout layout;
    TextStyle style;
    TextLayoutResult result;
};

// Quads equal in place and texture: the same glyphs in the same spots.
void ExpectSameGlyphs(const std::vector<TextQuad>& a, const std::vector<TextQuad>& b, const char* what) {
    // ASSERT leaves just this helper, not the calling test, but it does stop the loop from
    // indexing past the shorter list. Colour is not compared, which lets tagged text be held
    // against plain text.
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_FLOAT_EQ(a[i].x0, b[i].x0) << what << " quad " << i;
        EXPECT_FLOAT_EQ(a[i].y0, b[i].y0) << what << " quad " << i;
        EXPECT_FLOAT_EQ(a[i].x1, b[i].x1) << what << " quad " << i;
        EXPECT_FLOAT_EQ(a[i].u0, b[i].u0) << what << " quad " << i;
        EXPECT_FLOAT_EQ(a[i].v0, b[i].v0) << what << " quad " << i;
    }
}

TEST_F(TextLayoutTest, AlignmentPlacesTheTextBlockInTheRect) {
    struct Case {
        HorizontalAlign horizontal;
        VerticalAlign vertical;
    };
    const float width = 500.0f, height = 300.0f;
    const float lineWidth = static_cast<float>(Measure("Recruit"));
    // A single line reaches from ascent above its baseline to descent below it, so these two turn
    // a baseline into the top and bottom margins.
    const float ascent = static_cast<float>(FontUsed().Ascent());
    const float descent = static_cast<float>(FontUsed().Descent());
    for (const Case c : std::vector<Case>{{HorizontalAlign::Left, VerticalAlign::Top},
                                          {HorizontalAlign::Center, VerticalAlign::Top},
                                          {HorizontalAlign::Right, VerticalAlign::Top},
                                          {HorizontalAlign::Left, VerticalAlign::Middle},
                                          {HorizontalAlign::Center, VerticalAlign::Middle},
                                          {HorizontalAlign::Right, VerticalAlign::Bottom},
                                          {HorizontalAlign::Center, VerticalAlign::Bottom}}) {
        style.horizontalAlign = c.horizontal;
        style.verticalAlign = c.vertical;
        const TextLayoutResult& r = Run("Recruit", width, height);
        ASSERT_EQ(r.lines.size(), 1u);
        const TextLine& line = r.lines[0];
        const std::string what =
            "h" + std::to_string(int(c.horizontal)) + " v" + std::to_string(int(c.vertical));
        EXPECT_FLOAT_EQ(line.width, lineWidth) << what;

        const float leftMargin = line.x;
        const float rightMargin = width - (line.x + line.width);
        const float topMargin = line.baseline - ascent;
        const float bottomMargin = height - (line.baseline + descent);
        switch (c.horizontal) {
            case HorizontalAlign::Left:
                EXPECT_FLOAT_EQ(leftMargin, 0.0f) << what;
                break;
            case HorizontalAlign::Center:
                // The tolerance of one allows an odd leftover to be split on whole pixels, such as
                // 301 into 150 and 151.
                EXPECT_NEAR(leftMargin, rightMargin, 1.0f) << what;
                break;
            case HorizontalAlign::Right:
                EXPECT_FLOAT_EQ(rightMargin, 0.0f) << what;
                break;
        }
        switch (c.vertical) {
            case VerticalAlign::Top:
                EXPECT_FLOAT_EQ(topMargin, 0.0f) << what;
                break;
            case VerticalAlign::Middle:
                EXPECT_NEAR(topMargin, bottomMargin, 1.0f) << what;
                break;
            case VerticalAlign::Bottom:
                EXPECT_FLOAT_EQ(bottomMargin, 0.0f) << what;
                break;
        }
        // The first glyph starts at the line's pen plus its own bearing.
        ASSERT_FALSE(r.quads.empty());
        // The bearings are offsets from the pen: bearingX moves right, while bearingY is measured
        // up from the baseline and is therefore subtracted, as y grows downwards here.
        EXPECT_FLOAT_EQ(r.quads[0].x0, line.x + FontUsed().GetGlyph(U'R').bearingX) << what;
        EXPECT_FLOAT_EQ(r.quads[0].y0, line.baseline - FontUsed().GetGlyph(U'R').bearingY) << what;
    }
}

TEST_F(TextLayoutTest, CentredAndRightAlignedLinesEachAlignOnTheirOwnWidth) {
    const float width = 420.0f;
    style.horizontalAlign = HorizontalAlign::Right;
    const TextLayoutResult& right = Run("Gold\nOffline earnings", width, 400.0f);
    ASSERT_EQ(right.lines.size(), 2u);
    // Both lines must end at 420 although their widths differ. Aligning the block as a whole would
    // leave the shorter "Gold" away from the edge.
    for (const TextLine& line : right.lines) EXPECT_FLOAT_EQ(line.x + line.width, width);
    EXPECT_FLOAT_EQ(right.lines[0].width, static_cast<float>(Measure("Gold")));
    EXPECT_FLOAT_EQ(right.lines[1].width, static_cast<float>(Measure("Offline earnings")));

    style.horizontalAlign = HorizontalAlign::Center;
    // This refills the result that `right` refers to, so the checks on the right-aligned text have
    // to come before it.
    const TextLayoutResult& centre = Run("Gold   \nOffline earnings", width, 400.0f);
    ASSERT_EQ(centre.lines.size(), 2u);
    for (const TextLine& line : centre.lines) {
        EXPECT_NEAR(line.x, width - (line.x + line.width), 1.0f) << "trailing spaces do not shift the centre";
    }
}

TEST_F(TextLayoutTest, LinesWrapAtTheLastSpaceThatFits) {
    struct Case {
        const char* what;
        std::string text;
        // Kept in whole pixels and built from measured text, so a case can sit exactly on the
        // limit or one pixel below it.
        int width;
        std::vector<std::string> lines;
    };
    // For the unbroken word the rect is as wide as "abcd", so ten letters come out as 4, 4 and 2.
    // In "AVAVAV" the break falls between an A and a V; each half must measure as if it stood
    // alone, so the kerning of that pair may not end up in either line's width.
    const std::vector<Case> cases = {
        {"everything fits", "alpha beta gamma", Measure("alpha beta gamma"), {"alpha beta gamma"}},
        {"one pixel short", "alpha beta gamma", Measure("alpha beta gamma") - 1, {"alpha beta", "gamma"}},
        {"exactly two words", "alpha beta gamma", Measure("alpha beta"), {"alpha beta", "gamma"}},
        {"one word a line",
         "alpha beta gamma",
         std::max(Measure("alpha"), Measure("gamma")),
         {"alpha", "beta", "gamma"}},
        {"runs of spaces vanish at the break", "alpha    beta", Measure("alpha"), {"alpha", "beta"}},
        {"a space hanging past the edge", "alpha beta", Measure("alpha") + 1, {"alpha", "beta"}},
        {"a word wider than the rect breaks between letters",
         "abcdefghij",
         Measure("abcd"),
         {"abcd", "efgh", "ij"}},
        {"a kerned pair split by the break loses its kerning",
         "AVAVAV",
         std::max(Measure("AVA"), Measure("VAV")),
         {"AVA", "VAV"}},
    };
    for (const Case& c : cases) {
        const TextLayoutResult& r = Run(c.text, static_cast<float>(c.width), 1000.0f);
        ASSERT_EQ(r.lines.size(), c.lines.size()) << c.what;
        int quads = 0;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const TextLine& line = r.lines[i];
            // The expected text has no space at its end, so a line that counted the space at its
            // break would be too wide here.
            EXPECT_FLOAT_EQ(line.width, static_cast<float>(Measure(c.lines[i]))) << c.what << " line " << i;
            EXPECT_LE(line.width, static_cast<float>(c.width)) << c.what << " line " << i;
            int letters = 0;
            // Spaces produce no quads. Counting bytes works because these texts are plain ASCII,
            // one byte to a glyph.
            for (const char ch : c.lines[i]) letters += ch != ' ';
            EXPECT_EQ(line.quadCount, letters) << c.what << " line " << i;
            // The lines have to cover the quads in order without gap or overlap: each starts where
            // the one before ended, and the sum after the loop must equal the number of quads.
            EXPECT_EQ(line.firstQuad, quads) << c.what << " line " << i;
            ASSERT_LT(line.firstQuad, static_cast<int>(r.quads.size())) << c.what;
            // The first quad sits one bearing to the right of the pen, so this shows that a
            // wrapped line starts with its own first letter and not with a space carried over.
            EXPECT_FLOAT_EQ(r.quads[static_cast<size_t>(line.firstQuad)].x0,
                            line.x + static_cast<float>(
                                         FontUsed().GetGlyph(static_cast<char32_t>(c.lines[i][0])).bearingX))
                << c.what << " line " << i << " starts at the pen";
            quads += line.quadCount;
            if (i > 0) {
                EXPECT_FLOAT_EQ(line.baseline - r.lines[i - 1].baseline,
                                static_cast<float>(FontUsed().LineSkip()))
                    << c.what;
            }
        }
        EXPECT_EQ(static_cast<int>(r.quads.size()), quads) << c.what;
    }
}

TEST_F(TextLayoutTest, KerningTightensPairsTheFontKerns) {
    Font& font = FontUsed();
    // "AVA" holds two different pairs, A before V and V before A, and kerning depends on the
    // order.
    const int kerned = font.Kerning(U'A', U'V') + font.Kerning(U'V', U'A');
    // Guards the test itself: with a font that does not kern these pairs, the checks below would
    // pass without showing anything.
    ASSERT_LT(kerned, 0);
    const int advances = 2 * font.GetGlyph(U'A').advance + font.GetGlyph(U'V').advance;
    const TextLayoutResult& r = Run("AVA", 800.0f, 100.0f);
    ASSERT_EQ(r.quads.size(), 3u);
    EXPECT_FLOAT_EQ(r.lines[0].width, static_cast<float>(advances + kerned));
    // The distance between two left edges is the first advance plus the kerning, corrected for the
    // bearings: the V adds its own and the A's is taken off.
    EXPECT_FLOAT_EQ(r.quads[1].x0 - r.quads[0].x0,
                    static_cast<float>(font.GetGlyph(U'A').advance + font.Kerning(U'A', U'V') +
                                       font.GetGlyph(U'V').bearingX - font.GetGlyph(U'A').bearingX));
}

TEST_F(TextLayoutTest, CjkTextBreaksBetweenCharactersButNotBeforeClosingPunctuation) {
    // The font has no CJK glyphs, so each of these is the missing-glyph box with one advance.
    const int box = FontUsed().GetGlyph(U'\u4E2D').advance;
    struct Case {
        const char* what;
        std::string text;
        int width;
        std::vector<int> quadsPerLine;
    };
    // Three boxes fit on a line. In the comma case the fourth character may not start a line, so
    // the third moves down with it, giving 2 and 3. In the bracket case the third character may
    // not end a line, so it moves down to what follows, again 2 and 3. In the last case O, K and
    // one ideograph fill the first line.
    const std::vector<Case> cases = {
        {"three to a line", "中文字体测试好", 3 * box, {3, 3, 1}},
        {"the comma stays with the character before it", "中文字，好", 3 * box, {2, 3}},
        {"an opening bracket stays with what follows", "中文「字体", 3 * box, {2, 3}},
        {"latin next to CJK may break", "OK中文", Measure("OK") + box, {3, 1}},
    };
    for (const Case& c : cases) {
        const TextLayoutResult& r = Run(c.text, static_cast<float>(c.width), 1000.0f);
        std::vector<int> counts;
        for (const TextLine& line : r.lines) {
            counts.push_back(line.quadCount);
            EXPECT_LE(line.width, static_cast<float>(c.width)) << c.what;
        }
        EXPECT_EQ(counts, c.quadsPerLine) << c.what;
    }
}

TEST_F(TextLayoutTest, NewlinesStartLinesAndCountEmptyOnes) {
    struct Case {
        const char* what;
        std::string text;
        size_t lines;
    };
    // A text has one line more than it has line breaks, so a lone break gives two; the empty text
    // is the exception with none. A carriage return followed by a newline counts as one break.
    const std::vector<Case> cases = {
        {"one break", "top\nbottom", 2},
        {"empty line between", "top\n\nbottom", 3},
        {"trailing break", "top\n", 2},
        {"only a break", "\n", 2},
        {"Windows line ends", "top\r\nbottom", 2},
        {"no text", "", 0},
    };
    const Font& font = FontUsed();
    for (const Case& c : cases) {
        const TextLayoutResult& r = Run(c.text, 800.0f, 800.0f);
        ASSERT_EQ(r.lines.size(), c.lines) << c.what;
        for (size_t i = 1; i < r.lines.size(); ++i) {
            EXPECT_FLOAT_EQ(r.lines[i].baseline - r.lines[i - 1].baseline,
                            static_cast<float>(font.LineSkip()));
            EXPECT_FLOAT_EQ(r.lines[i].x, 0.0f);
        }
        // The first line takes the full font height and each further one adds a line skip. Zero
        // lines needs its own branch because c.lines is unsigned and 0 - 1 would wrap to a huge
        // number.
        const float expectedHeight =
            c.lines == 0 ? 0.0f : static_cast<float>((c.lines - 1) * font.LineSkip() + font.Height());
        EXPECT_FLOAT_EQ(r.preferredHeight, expectedHeight) << c.what;
    }
    Run("top\r\nbottom", 800.0f, 800.0f);
    // Three letters of "top" and six of "bottom"; a box drawn for the carriage return would make
    // ten.
    EXPECT_EQ(result.quads.size(), 9u) << "the carriage return draws nothing";
}

TEST_F(TextLayoutTest, PreferredSizeIsTheUnwrappedWidthAndTheWrappedHeight) {
    const int wide = Measure("Offline earnings");
    // Wide enough for either word but not for both, so the second paragraph wraps and the text
    // takes three lines.
    const float narrow = static_cast<float>(std::max(Measure("Offline"), Measure("earnings")));
    const TextLayoutResult& r = Run("Gold\nOffline earnings  ", narrow, 50.0f);
    EXPECT_EQ(r.lines.size(), 3u);
    // Preferred width ignores the wrapping and also the two trailing spaces, while the height
    // below counts the three wrapped lines as two skips and one font height.
    EXPECT_FLOAT_EQ(r.preferredWidth, static_cast<float>(wide));
    EXPECT_FLOAT_EQ(r.preferredHeight, static_cast<float>(2 * FontUsed().LineSkip() + FontUsed().Height()));

    style.wrap = false;
    // Without wrapping the newline still splits the text, but the 10-unit rect no longer does.
    const TextLayoutResult& unwrapped = Run("Gold\nOffline earnings", 10.0f, 50.0f);
    EXPECT_EQ(unwrapped.lines.size(), 2u);
    EXPECT_FLOAT_EQ(unwrapped.lines[1].width, static_cast<float>(wide)) << "runs past the rect";
}

TEST_F(TextLayoutTest, TextOverflowsTheRectUnlessTruncationIsAsked) {
    const Font& font = FontUsed();
    // Exactly the height of two lines, so the truncation below is tested at its limit: two lines
    // must still count as fitting.
    const float twoLines = static_cast<float>(font.LineSkip() + font.Height());
    const std::string text = "one\ntwo\nthree\nfour";
    const TextLayoutResult& all = Run(text, 400.0f, twoLines);
    EXPECT_EQ(all.lines.size(), 4u);
    EXPECT_GT(all.lines.back().baseline, twoLines);

    style.truncate = true;
    style.verticalAlign = VerticalAlign::Bottom;
    const TextLayoutResult& cut = Run(text, 400.0f, twoLines);
    ASSERT_EQ(cut.lines.size(), 2u);
    EXPECT_EQ(cut.quads.size(), 6u);
    // Bottom alignment has to work on the lines that are kept. Placed by the height of all four,
    // the second line would not end at the rect's bottom.
    EXPECT_FLOAT_EQ(cut.lines[1].baseline + font.Descent(), twoLines);
    // The preferred height still covers all four lines, three skips and one font height, so it
    // tells how much room the whole text needs.
    EXPECT_FLOAT_EQ(cut.preferredHeight, static_cast<float>(3 * font.LineSkip() + font.Height()));

    // Two units short of two lines drops the second one, and a rect lower than a single line keeps
    // none.
    EXPECT_EQ(Run(text, 400.0f, twoLines - 2.0f).lines.size(), 1u);
    EXPECT_EQ(Run(text, 400.0f, 5.0f).lines.size(), 0u);
}

TEST_F(TextLayoutTest, LineSpacingScalesTheBaselineDistance) {
    style.lineSpacing = 1.5f;
    const TextLayoutResult& r = Run("a\nb\nc", 400.0f, 400.0f);
    ASSERT_EQ(r.lines.size(), 3u);
    const float expected = 1.5f * static_cast<float>(FontUsed().LineSkip());
    EXPECT_NEAR(r.lines[1].baseline - r.lines[0].baseline, expected, 1.0f);
    // Measured from the first line with the same tolerance as a single step, so rounding may not
    // add up from line to line.
    EXPECT_NEAR(r.lines[2].baseline - r.lines[0].baseline, 2.0f * expected, 1.0f);
}

TEST_F(TextLayoutTest, ColourTagsColourTheirGlyphsAndTakeNoSpace) {
    struct Case {
        const char* what;
        std::string rich;
        std::string shown;
        std::vector<Color32> colors;
    };
    // The colour lists double as glyph counts: the unknown tag with its text is 8 characters, and
    // the malformed one is 11 for the opening tag, 1 for the letter and 8 for the closing tag, 20
    // in all.
    const std::vector<Case> cases = {
        {"one run", "a<color=red>b</color>c", "abc", {White, Red, White}},
        {"nested runs", "<color=red>A<color=#0000ffff>V</color>A</color>", "AVA", {Red, Blue, Red}},
        {"unknown tag is text", "<b>x</b>", "<b>x</b>", std::vector<Color32>(8, White)},
        {"malformed colour is text", "<color=#12>x</color>", "<color=#12>x</color>",
         std::vector<Color32>(20, White)},
    };
    for (const Case& c : cases) {
        style.richText = false;
        // Copied, because the rich layout below overwrites the result these quads live in.
        const std::vector<TextQuad> plain = Run(c.shown, 2000.0f, 100.0f).quads;
        style.richText = true;
        const TextLayoutResult& rich = Run(c.rich, 2000.0f, 100.0f);
        // Kerning carries across tags: "AVA" keeps its kerned spacing.
        ExpectSameGlyphs(rich.quads, plain, c.what);
        ASSERT_EQ(rich.quads.size(), c.colors.size()) << c.what;
        for (size_t i = 0; i < c.colors.size(); ++i)
            EXPECT_EQ(rich.quads[i].color, c.colors[i]) << c.what << i;
    }

    style.richText = false;
    EXPECT_EQ(Run("a<color=red>b</color>c", 2000.0f, 100.0f).quads.size(), 22u) << "tags shown as text";
}

TEST_F(TextLayoutTest, InvalidUtf8AndMissingGlyphsDrawInsteadOfFailing) {
    // The three bytes encode U+FFFD, the replacement character. The literal is split before "b"
    // because b is a hex digit and would otherwise be read as part of the escape.
    const std::vector<TextQuad> replaced = Run("a\xEF\xBF\xBD"
                                               "b",
                                               800.0f, 100.0f)
                                               .quads;
    ExpectSameGlyphs(Run("a\xFF"
                         "b",
                         800.0f, 100.0f)
                         .quads,
                     replaced, "a stray byte");
    // The first two bytes of a three-byte sequence. Together they must give one replacement
    // character, not one for each byte.
    ExpectSameGlyphs(Run("a\xE4\xB8"
                         "b",
                         800.0f, 100.0f)
                         .quads,
                     replaced, "a cut sequence");

    const TextLayoutResult& log = Run("Battle \xE6\x88\x98\xE6\x96\x97 won", 800.0f, 100.0f);
    // Six letters of "Battle", two boxes and three letters of "won"; the spaces add no quads.
    EXPECT_EQ(log.quads.size(), 11u) << "two boxes among the letters";
}

TEST_F(TextLayoutTest, RasterScaleRasterizesAtDevicePixelsAndKeepsRectUnits) {
    style.fontSize = 24.0f;
    style.rasterScale = 2.0f;
    const int before = family->OpenSizeCount();
    const TextLayoutResult& r = Run("Wave 7", 300.0f, 100.0f);
    // 24 units at scale 2 need the 48-pixel font and no other, so exactly one size is opened. The
    // count is read before AtSize(48) below, which could open that size itself.
    EXPECT_EQ(family->OpenSizeCount(), before + 1);
    Font& device = family->AtSize(48);
    const Glyph& w = device.GetGlyph(U'W');
    ASSERT_FALSE(r.quads.empty());
    // The glyph is rasterized at device size, so its width in pixels is halved to get back to rect
    // units.
    EXPECT_FLOAT_EQ(r.quads[0].x1 - r.quads[0].x0, static_cast<float>(w.width) / 2.0f);
    EXPECT_FLOAT_EQ(r.quads[0].u0, w.u0) << "the 48 px glyph is drawn";
    EXPECT_FLOAT_EQ(r.lines[0].width, static_cast<float>(MeasureAdvance(device, "Wave 7")) / 2.0f);
    for (const TextQuad& quad : r.quads) {
        EXPECT_FLOAT_EQ(quad.x0 * 2.0f, std::round(quad.x0 * 2.0f)) << "on the device pixel grid";
        EXPECT_FLOAT_EQ(quad.y0 * 2.0f, std::round(quad.y0 * 2.0f));
    }

    style.horizontalAlign = HorizontalAlign::Center;
    // A scale that is not whole, with centring in an odd width, makes positions that would miss
    // the pixel grid unless they are snapped to it. The tolerance is for float error in
    // multiplying back.
    style.rasterScale = 1.37f;
    for (const TextQuad& quad : Run("Wave 7", 301.0f, 100.0f).quads) {
        EXPECT_NEAR(quad.x0 * 1.37f, std::round(quad.x0 * 1.37f), 1e-3f);
    }
}

TEST_F(TextLayoutTest, TextWithNothingToDrawHasNoLines) {
    EXPECT_TRUE(Run("", 100.0f, 100.0f).lines.empty());
    EXPECT_EQ(result.preferredWidth, 0.0f);
    EXPECT_TRUE(Run("<color=red></color>", 100.0f, 100.0f).lines.empty());
    // Unlike the empty text, spaces do make a line, but one with no quads and no width, since
    // trailing spaces are not counted.
    const TextLayoutResult& spaces = Run("   ", 100.0f, 100.0f);
    EXPECT_EQ(spaces.lines.size(), 1u);
    EXPECT_TRUE(spaces.quads.empty());
    EXPECT_EQ(spaces.preferredWidth, 0.0f);
}

TEST_F(TextLayoutTest, BadSizesAreReportedAndDrawNothing) {
    LogCapture log;
    // NaN is listed because it compares false with everything, so a plain "size <= 0" test would
    // let it through. Each size must log one warning, which gives the three counted below.
    for (const float size : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        style.fontSize = size;
        EXPECT_TRUE(Run("Merge", 100.0f, 100.0f).quads.empty());
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);

    style.fontSize = 30.0f;
    // Bad spacing is milder than a bad size: both lines are still laid out, at finite positions,
    // and a warning is logged.
    style.lineSpacing = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Run("a\nb", 100.0f, 100.0f).lines.size(), 2u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "line spacing"));
    EXPECT_TRUE(std::isfinite(result.lines[1].baseline));

    style.rasterScale = 0.0f;
    // A raster scale of zero throws, unlike the bad sizes and spacing above, which are logged.
    EXPECT_THROW(Run("Merge", 100.0f, 100.0f), std::invalid_argument);
}

TEST_F(TextLayoutTest, LayingOutAgainReplacesTheResultAndKeepsItsMemory) {
    Run("a long first text that needs many quads", 2000.0f, 100.0f);
    // Taken after the long text so that the short one needs fewer quads; the same address
    // afterwards means the vector was refilled without a new allocation.
    const TextQuad* storage = result.quads.data();
    const std::vector<TextQuad> shortText = Run("ok", 2000.0f, 100.0f).quads;
    EXPECT_EQ(result.quads.size(), 2u);
    EXPECT_EQ(result.lines.size(), 1u);
    EXPECT_EQ(result.quads.data(), storage);

    // Read after "ok" has been laid out once, so its glyphs are already in the atlas and the
    // second layout must leave the version alone.
    const uint64_t version = family->Atlas().Version();
    Run("ok", 2000.0f, 100.0f);
    ExpectSameGlyphs(result.quads, shortText, "second layout");
    EXPECT_EQ(family->Atlas().Version(), version) << "warm glyphs add nothing to the atlas";
}

}  // namespace
}  // namespace engine::ui
