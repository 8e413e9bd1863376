/*
 * Pins down how rich text is split into runs of one colour and how a colour value is read. Each
 * row of the parsing table gives an input and the exact runs expected for it, so lost, reordered
 * or differently split text fails. A tag that has no partner, or whose value does not parse, has
 * to come back as literal text in the colour around it.
 */
#include "engine/ui/text/RichTextParser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace engine::ui {

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// RichTextRun and outside the unnamed one. The casts make byte-sized channels print as numbers
// instead of characters.
void PrintTo(const RichTextRun& run, std::ostream* out) {
    *out << "{\"" << run.text << "\" " << int(run.color.r) << "," << int(run.color.g) << ","
         << int(run.color.b) << "," << int(run.color.a) << "}";
}

namespace {

constexpr Color32 Base{200, 200, 200, 255};
constexpr Color32 Red{255, 0, 0, 255};
constexpr Color32 Blue{0, 0, 255, 255};
constexpr Color32 Yellow{255, 255, 0, 255};

struct ParseCase {
    const char* what;
    std::string text;
    std::vector<RichTextRun> expected;
};

TEST(RichTextParser, SplitsColourRunsAndShowsWhatIsNotAPairedColourTagAsText) {
    const std::vector<ParseCase> cases = {
        {"plain text", "Merge!", {{"Merge!", Base}}},
        {"named colour", "a<color=red>b</color>c", {{"a", Base}, {"b", Red}, {"c", Base}}},
        {"six hex digits", "<color=#00ff00>g</color>", {{"g", {0, 255, 0, 255}}}},
        {"eight hex digits",
         "<color=#DE900Aff>x</color><color=#11223344>y</color>",
         {{"x", {222, 144, 10, 255}}, {"y", {0x11, 0x22, 0x33, 0x44}}}},
        {"nesting restores the outer colour",
         "<color=red>a<color=#0000FF>b</color>c</color>d",
         {{"a", Red}, {"b", Blue}, {"c", Red}, {"d", Base}}},
        {"any case", "<COLOR=Yellow>y</Color>", {{"y", Yellow}}},
        {"quoted value", "<color=\"red\">q</color>", {{"q", Red}}},
        {"a pair around nothing", "<color=red></color>x", {{"x", Base}}},
        {"unknown tag", "<b>bold</b>", {{"<b>bold</b>", Base}}},
        {"five hex digits", "<color=#12345>x</color>", {{"<color=#12345>x</color>", Base}}},
        {"non-hex digits", "<color=#12345G>x</color>", {{"<color=#12345G>x</color>", Base}}},
        {"unknown colour name", "<color=chartreuse>x</color>", {{"<color=chartreuse>x</color>", Base}}},
        {"no closing bracket", "<color=red x", {{"<color=red x", Base}}},
        {"never closed", "<color=red>open", {{"<color=red>open", Base}}},
        {"closing with nothing open", "a</color>b", {{"a</color>b", Base}}},
        {"one closing tag too many", "<color=red>a</color></color>", {{"a", Red}, {"</color>", Base}}},
        {"an unclosed tag before a pair",
         "<color=red>a<color=blue>b</color>",
         {{"<color=red>a", Base}, {"b", Blue}}},
        {"a broken tag inside a pair", "<color=yellow><color=>w</color>", {{"<color=>w", Yellow}}},
    };
    // One parser serves all the rows, so state left over from one text would show up in the next.
    RichTextParser parser;
    for (const ParseCase& c : cases) {
        EXPECT_EQ(parser.Parse(c.text, Base), c.expected) << c.what;
    }
}

TEST(RichTextParser, ParsesHexAndNamedColours) {
    EXPECT_EQ(RichTextParser::ParseColor("#ff0000"), Red);
    EXPECT_EQ(RichTextParser::ParseColor("#000000FF"), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(RichTextParser::ParseColor("#abcdef80"), (Color32{0xAB, 0xCD, 0xEF, 0x80}));
    EXPECT_EQ(RichTextParser::ParseColor("orange"), (Color32{255, 165, 0, 255}));
    EXPECT_EQ(RichTextParser::ParseColor("GREY"), RichTextParser::ParseColor("gray"));
    // Empty text, a '#' with 0, 3, 7 or 9 digits where 6 and 8 are accepted, hex without its '#',
    // and a colour name with an inner space or an extra letter.
    for (const char* bad : {"", "#", "#fff", "#fffffff", "#fffffffff", "ff0000", "re d", "redd"}) {
        EXPECT_FALSE(RichTextParser::ParseColor(bad)) << bad;
    }
}

}  // namespace
}  // namespace engine::ui
