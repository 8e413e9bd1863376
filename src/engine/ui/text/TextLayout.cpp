/*
 * Turns a string into positioned quads in stages that hand data on through the members items,
 * spans and naturalWidth. Layout validates the style and picks the fonts for the device pixel
 * size, then CollectItems decodes the text into one item per visible character or newline, with
 * its glyph and kerning. BreakLines groups those items into line spans, and Layout aligns the
 * spans and writes the quads. The stages must run in that order, since each reads what the
 * previous one refilled. Measuring is done in device pixels, and results are divided by
 * rasterScale on output.
 */
#include "engine/ui/text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/ui/text/Utf8.h"

namespace engine::ui {
namespace {

// The no-break space U+00A0 is not listed, so it is laid out like a letter and gives no break
// opportunity.
bool IsBreakingSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\u3000';
}

// Dropped before layout: controls other than tab and newline, and the byte-order mark.
bool IsInvisibleControl(char32_t c) {
    // Carriage returns fall in this range, so "\r\n" produces a single line break.
    return (c < 0x20 && c != U'\n' && c != U'\t') || c == 0x7F || c == 0xFEFF;
}

// Scripts written without spaces between words, where a line may break between any two characters.
bool IsCjk(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) ||  // Hangul Jamo
           (c >= 0x2E80 && c <= 0x9FFF) ||  // radicals, CJK punctuation, kana, ideographs
           (c >= 0xA960 && c <= 0xA97F) ||  // Hangul Jamo extended
           (c >= 0xAC00 && c <= 0xD7AF) ||  // Hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||  // compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width and half-width forms
           (c >= 0x20000 && c <= 0x3FFFF);  // supplementary ideographs
}

// Closing punctuation must not start a line...
bool NoBreakBefore(char32_t c) {
    switch (c) {
        case U',':
        case U'.':
        case U'!':
        case U'?':
        case U':':
        case U';':
        case U')':
        case U']':
        case U'}':
        case U'%':
        case U'\u3001':
        case U'\u3002':
        case U'\u3009':
        case U'\u300B':
        case U'\u300D':
        case U'\u300F':
        case U'\u3011':
        case U'\u30FC':
        case U'\u2026':
        case U'\uFF01':
        case U'\uFF09':
        case U'\uFF0C':
        case U'\uFF0E':
        case U'\uFF1A':
        case U'\uFF1B':
        case U'\uFF1F':
        case U'\uFF3D':
        case U'\uFF5D':
            return true;
        default:
            return false;
    }
}

// ...and opening punctuation must not end one.
bool NoBreakAfter(char32_t c) {
    switch (c) {
        case U'(':
        case U'[':
        case U'{':
        case U'\u3008':
        case U'\u300A':
        case U'\u300C':
        case U'\u300E':
        case U'\u3010':
        case U'\uFF08':
        case U'\uFF3B':
        case U'\uFF5B':
            return true;
        default:
            return false;
    }
}

// Break opportunities other than after a space.
bool CanBreakBetween(char32_t previous, char32_t next) {
    // One CJK side is enough, so a line may break between a Latin letter and an ideograph, but not
    // between an ideograph and the full stop U+3002 after it.
    return (IsCjk(previous) || IsCjk(next)) && !NoBreakBefore(next) && !NoBreakAfter(previous);
}

// Halves go up for negative values too (2.5 gives 3, -2.5 gives -2), so rounding does not change
// direction at zero.
float Snap(float value) {
    return std::floor(value + 0.5f);
}

}  // namespace

void TextLayout::CollectItems(FontChain& fonts, std::string_view text, const TextStyle& style) {
    items.clear();
    naturalWidth = 0;
    char32_t previous = 0;
    const Font* previousFont = nullptr;
    bool lineStart = true;
    int penX = 0;
    int inkedX = 0;  // pen after the last non-space, so trailing spaces do not count

    // The pen and the previous character live outside this lambda, so kerning and width carry on
    // across a colour change within a line.
    const auto addRun = [&](std::string_view run, Color32 color) {
        for (std::size_t pos = 0; pos < run.size();) {
            char32_t codePoint = DecodeUtf8(run, pos);
            // Skipped before previous is updated, so the characters on either side of a dropped
            // control still kern with each other.
            if (IsInvisibleControl(codePoint)) continue;
            if (codePoint == U'\n') {
                // A newline item has a null glyph. BreakLines has to keep it out of every span,
                // because measuring and drawing dereference the glyph.
                items.push_back(Item{codePoint, nullptr, color, 0, false});
                naturalWidth = std::max(naturalWidth, inkedX);
                penX = inkedX = 0;
                lineStart = true;
                continue;
            }
            const bool space = IsBreakingSpace(codePoint);
            // A tab gets the glyph and advance of one space; there are no tab stops.
            if (codePoint == U'\t') codePoint = U' ';
            const GlyphPick pick = fonts.GetGlyph(codePoint);
            // Kerning pairs live inside one font; across a font change the advances alone apply.
            const int kerning =
                (lineStart || pick.font != previousFont) ? 0 : pick.font->Kerning(previous, codePoint);
            items.push_back(Item{codePoint, pick.glyph, color, kerning, space});
            penX += kerning + pick.glyph->advance;
            if (!space) inkedX = penX;
            previous = codePoint;
            previousFont = pick.font;
            lineStart = false;
        }
    };

    if (style.richText) {
        for (const RichTextRun& run : parser.Parse(text, style.color)) addRun(run.text, run.color);
    } else {
        addRun(text, style.color);
    }
    // The last line has no newline to record its width, so it is counted here.
    naturalWidth = std::max(naturalWidth, inkedX);
}

// Fills each line greedily. When an item does not fit, the line ends at the last break opportunity
// and scanning resumes from there. With advances of 10, no kerning and maxWidth 45, "ab cde"
// overflows at 'd' (50), breaks at index 3 after the space, and leaves a first line of width 20.
void TextLayout::BreakLines(bool wrap, int maxWidth) {
    spans.clear();
    const std::size_t count = items.size();
    constexpr std::size_t None = static_cast<std::size_t>(-1);

    // Measures the span afresh, because a line may end well before the item that overflowed. The
    // first item's kerning is ignored, as its partner is on the line above, and trailing spaces
    // stay in the span without adding to its width.
    const auto finish = [&](std::size_t begin, std::size_t end) {
        int penX = 0;
        int width = 0;
        for (std::size_t i = begin; i < end; ++i) {
            penX += (i == begin ? 0 : items[i].kerning) + items[i].glyph->advance;
            if (!items[i].space) width = penX;
        }
        spans.push_back(LineSpan{begin, end, width});
    };

    std::size_t lineStart = 0;
    std::size_t lastBreak = None;  // where the next line would start if this one broke early
    int penX = 0;
    for (std::size_t i = 0; i < count;) {
        const Item& item = items[i];
        if (item.codePoint == U'\n') {
            finish(lineStart, i);
            // The newline belongs to neither line. Two in a row give an empty span, which keeps
            // the blank line.
            lineStart = i + 1;
            lastBreak = None;
            penX = 0;
            i = lineStart;
            continue;
        }
        const bool atStart = i == lineStart;
        // Recorded before the overflow test, so the item that does not fit can itself start the
        // next line.
        if (!atStart && !item.space && CanBreakBetween(items[i - 1].codePoint, item.codePoint)) lastBreak = i;
        const int right = penX + (atStart ? 0 : item.kerning) + item.glyph->advance;
        // Spaces never push a line over: they hang past the edge and are dropped at the break.
        if (wrap && !atStart && !item.space && right > maxWidth) {
            // No opportunity on this line: the word is wider than the rect, so it breaks here.
            // A break after spaces comes after the whole run of them, so no line starts blank.
            const std::size_t next = (lastBreak != None && lastBreak > lineStart) ? lastBreak : i;
            finish(lineStart, next);
            lineStart = next;
            lastBreak = None;
            penX = 0;
            // Goes back to measure the moved items again from a zero pen. next is always past
            // lineStart, since a line's first item never triggers a break, so the loop advances
            // even when one glyph is wider than the rect.
            i = next;
            continue;
        }
        penX = right;
        if (item.space) lastBreak = i + 1;
        ++i;
    }
    // Text that ends in a newline gets a final empty line here: "a\n" yields two spans.
    if (count > 0) finish(lineStart, count);
}

void TextLayout::Layout(FontFamily& fonts, std::string_view text, float width, float height,
                        const TextStyle& style, TextLayoutResult& out) {
    // Cleared ahead of the checks, so an early return or a throw leaves no results from an earlier
    // call.
    out.quads.clear();
    out.lines.clear();
    out.preferredWidth = 0.0f;
    out.preferredHeight = 0.0f;

    const float scale = style.rasterScale;
    // Written as a negated comparison so that NaN is rejected too.
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
        throw std::invalid_argument("TextLayout: rasterScale must be a positive number, not " +
                                    std::to_string(scale));
    }
    if (!(style.fontSize > 0.0f) || !std::isfinite(style.fontSize)) {
        Log::Warning("TextLayout: font size " + std::to_string(style.fontSize) +
                     " is not a positive number; nothing is shown");
        return;
    }
    float lineSpacing = style.lineSpacing;
    // Zero is accepted and puts all lines on one baseline.
    if (!(lineSpacing >= 0.0f) || !std::isfinite(lineSpacing)) {
        Log::Warning("TextLayout: line spacing " + std::to_string(lineSpacing) + " is invalid; 1 is used");
        lineSpacing = 1.0f;
    }

    // The size is capped before it becomes an int, and the next line raises it to at least 1. A
    // font size of 18 at scale 1.25 gives 22.5, which snaps to 23.
    const float pixelSize = std::min(style.fontSize * scale, static_cast<float>(FontFamily::MaxPixelSize));
    FontChain& chain = fonts.ChainAtSize(std::max(1, static_cast<int>(Snap(pixelSize))));
    // Line metrics come from the main font alone, so a line with fallback glyphs keeps its height.
    const Font& font = chain.Main();
    CollectItems(chain, text, style);

    // Everything below is in device pixels until the quads are written.
    const float boxWidth = width * scale;
    const float boxHeight = height * scale;
    // A rect narrower than one device pixel turns wrapping off instead of putting each character
    // on its own line.
    const bool wrap = style.wrap && boxWidth >= 1.0f;
    // The small margin absorbs float error in width * scale: a product of 99.9999 still counts as
    // 100 pixels.
    BreakLines(wrap, wrap ? static_cast<int>(std::floor(boxWidth + 0.001f)) : 0);

    const float lineAdvance = static_cast<float>(font.LineSkip()) * lineSpacing;
    // The last line adds only the font height, not a full advance. With an advance of 30 and a
    // height of 18, three lines take 2 * 30 + 18 = 78.
    const auto blockHeight = [&](std::size_t lines) {
        return lines == 0 ? 0.0f
                          : static_cast<float>(lines - 1) * lineAdvance + static_cast<float>(font.Height());
    };
    out.preferredWidth = static_cast<float>(naturalWidth) / scale;
    // Uses all spans, before truncation, so a caller can learn the height the whole text needs.
    out.preferredHeight = blockHeight(spans.size()) / scale;

    std::size_t shown = spans.size();
    if (style.truncate) {
        // Counts the leading lines that fit, with half a device pixel of tolerance. If one, two
        // and three lines take 18, 48 and 78, a box of 60 shows two; a box too low for the first
        // shows none.
        shown = 0;
        while (shown < spans.size() && blockHeight(shown + 1) <= boxHeight + 0.5f) ++shown;
    }

    float top = 0.0f;
    // Alignment uses the shown lines only. If they are taller than the box, top is negative and
    // the text overflows equally above and below.
    if (style.verticalAlign == VerticalAlign::Middle) top = (boxHeight - blockHeight(shown)) * 0.5f;
    if (style.verticalAlign == VerticalAlign::Bottom) top = boxHeight - blockHeight(shown);

    for (std::size_t k = 0; k < shown; ++k) {
        const LineSpan& span = spans[k];
        float lineX = 0.0f;
        if (style.horizontalAlign == HorizontalAlign::Center) lineX = (boxWidth - span.width) * 0.5f;
        if (style.horizontalAlign == HorizontalAlign::Right) lineX = boxWidth - span.width;
        lineX = Snap(lineX);
        // Each baseline is rounded from the exact sum, so rounding errors do not add up. With top
        // 0, ascent 16 and an advance of 22.5, the baselines are 16, 39 and 61.
        const float baseline = Snap(top + static_cast<float>(k) * lineAdvance + font.Ascent());

        TextLine line;
        line.firstQuad = static_cast<int>(out.quads.size());
        line.x = lineX / scale;
        line.baseline = baseline / scale;
        line.width = static_cast<float>(span.width) / scale;

        int penX = 0;
        for (std::size_t i = span.begin; i < span.end; ++i) {
            const Item& item = items[i];
            const Glyph& glyph = *item.glyph;
            // Skips the first item's kerning just as BreakLines does, so the drawn line matches
            // the measured width.
            if (i != span.begin) penX += item.kerning;
            // A glyph with a negative page gets no quad, but its advance below still moves the
            // pen.
            if (glyph.page >= 0) {
                TextQuad quad;
                quad.x0 = (lineX + static_cast<float>(penX + glyph.bearingX)) / scale;
                // y grows downwards, so the bearing is subtracted to reach the glyph's top:
                // baseline 39 and bearing 12 give 27, or 13.5 at scale 2.
                quad.y0 = (baseline - static_cast<float>(glyph.bearingY)) / scale;
                quad.x1 = quad.x0 + static_cast<float>(glyph.width) / scale;
                quad.y1 = quad.y0 + static_cast<float>(glyph.height) / scale;
                quad.u0 = glyph.u0;
                quad.v0 = glyph.v0;
                quad.u1 = glyph.u1;
                quad.v1 = glyph.v1;
                quad.color = item.color;
                quad.page = glyph.page;
                out.quads.push_back(quad);
            }
            penX += glyph.advance;
        }
        // A blank line is still added, with a quad count of 0, so the index in lines matches the
        // index in spans.
        line.quadCount = static_cast<int>(out.quads.size()) - line.firstQuad;
        out.lines.push_back(line);
    }
}

}  // namespace engine::ui
