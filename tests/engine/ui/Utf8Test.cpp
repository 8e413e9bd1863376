/*
 * Checks UTF-8 decoding and encoding against a table of byte strings, all two-byte inputs and a
 * round trip. DecodeUtf8 reads one code point at pos and moves pos on; DecodeAll repeats that
 * until the text ends, and the table and round-trip tests compare its output.
 */
#include "engine/ui/text/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::ui {
namespace {

constexpr char32_t R = ReplacementCharacter;

// The loop has no step of its own: it ends only because DecodeUtf8 advances pos, even on
// ill-formed input.
std::vector<char32_t> DecodeAll(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t pos = 0; pos < text.size();) out.push_back(DecodeUtf8(text, pos));
    return out;
}

struct DecodeCase {
    const char* what;
    std::string bytes;
    std::vector<char32_t> expected;
};

// A cut-off but valid start counts as one error, so E4 B8 before an A gives one replacement and
// keeps the A. In E0 80 AF the 80 cannot follow E0, so the three bytes are replaced one by one.
TEST(Utf8, DecodesWellFormedAndReplacesEachIllFormedSubsequenceOnce) {
    const std::vector<DecodeCase> cases = {
        {"ASCII", "Az~", {U'A', U'z', U'~'}},
        {"two bytes", "\xC3\xA9", {0xE9}},
        {"three bytes", "\xE4\xB8\xAD", {0x4E2D}},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
        {"largest scalar", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"lone continuation byte",
         "\x80"
         "A",
         {R, U'A'}},
        {"sequence cut short by ASCII",
         "\xE4\xB8"
         "A",
         {R, U'A'}},
        {"sequence cut short by the end", "\xF0\x9F\x98", {R}},
        {"lead byte followed by a lead byte", "\xC3\xC3\xA9", {R, 0xE9}},
        {"overlong two-byte form", "\xC0\xAF", {R, R}},
        {"overlong three-byte form", "\xE0\x80\xAF", {R, R, R}},
        {"encoded UTF-16 surrogate", "\xED\xA0\x80", {R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"never-valid lead bytes", "\xF5\xFE\xFF", {R, R, R}},
        {"embedded NUL", std::string("a\0b", 3), {U'a', 0, U'b'}},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(DecodeAll(c.bytes), c.expected) << c.what;
    }
}

TEST(Utf8, EveryTwoByteInputDecodesToScalarValuesWithoutOverrunning) {
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
            std::size_t pos = 0;
            int decoded = 0;
            while (pos < bytes.size()) {
                const std::size_t before = pos;
                const char32_t codePoint = DecodeUtf8(bytes, pos);
                ASSERT_GT(pos, before);
                ASSERT_LE(pos, bytes.size());
                ASSERT_FALSE(codePoint >= 0xD800 && codePoint <= 0xDFFF) << first << " " << second;
                ASSERT_LE(codePoint, 0x10FFFFu);
                ++decoded;
            }
            ASSERT_LE(decoded, 2);
        }
    }
}

TEST(Utf8, EncodingRoundTripsAndReplacesNonScalars) {
    // The values sit on both sides of each change in encoded length (7F/80, 7FF/800, FFFF/10000)
    // and of the surrogate gap (D7FF/E000).
    const std::vector<char32_t> scalars = {0,      0x41,   0x7F,   0x80,    0x7FF,   0x800,   0xD7FF,
                                           0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    std::string text;
    for (const char32_t c : scalars) AppendUtf8(text, c);
    EXPECT_EQ(DecodeAll(text), scalars);

    std::string bad;
    // A surrogate and the first value past 10FFFF.
    AppendUtf8(bad, 0xD800);
    AppendUtf8(bad, 0x110000);
    EXPECT_EQ(DecodeAll(bad), (std::vector<char32_t>{R, R}));
}

}  // namespace
}  // namespace engine::ui
