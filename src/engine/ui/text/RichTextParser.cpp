/*
 * Splits text into coloured runs in three passes that share the parser's member buffers. The first
 * pass records each tag whose syntax and colour are valid, using ParseColor to judge the value.
 * The second pairs closing tags with opening ones, and the third cuts the text at the paired tags
 * while a stack tracks the colour. Each pass relies on the one before, and the runs are views into
 * the caller's string, so that string must outlive them.
 */
#include "engine/ui/text/RichTextParser.h"

#include <array>
#include <cctype>

namespace engine::ui {
namespace {

struct NamedColor {
    std::string_view name;
    Color32 color;
};

// The colour names rich text has traditionally accepted.
constexpr std::array<NamedColor, 23> NamedColors{{
    {"aqua", {0, 255, 255, 255}},    {"black", {0, 0, 0, 255}},           {"blue", {0, 0, 255, 255}},
    {"brown", {165, 42, 42, 255}},   {"cyan", {0, 255, 255, 255}},        {"darkblue", {0, 0, 160, 255}},
    {"fuchsia", {255, 0, 255, 255}}, {"green", {0, 128, 0, 255}},         {"grey", {128, 128, 128, 255}},
    {"gray", {128, 128, 128, 255}},  {"lightblue", {173, 216, 230, 255}}, {"lime", {0, 255, 0, 255}},
    {"magenta", {255, 0, 255, 255}}, {"maroon", {128, 0, 0, 255}},        {"navy", {0, 0, 128, 255}},
    {"olive", {128, 128, 0, 255}},   {"orange", {255, 165, 0, 255}},      {"purple", {128, 0, 128, 255}},
    {"red", {255, 0, 0, 255}},       {"silver", {192, 192, 192, 255}},    {"teal", {0, 128, 128, 255}},
    {"white", {255, 255, 255, 255}}, {"yellow", {255, 255, 0, 255}},
}};

constexpr std::string_view OpenPrefix = "<color=";
constexpr std::string_view CloseTag = "</color>";
// The limit is checked before quotes are stripped, so it has to cover them too: a quoted
// "#RRGGBBAA" takes 11 characters.
constexpr std::size_t MaxValueLength = 16;  // longer than any name or hex form

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, so bytes of 0x80 and above
        // must pass through unsigned char first.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Color32> RichTextParser::ParseColor(std::string_view value) {
    if (!value.empty() && value[0] == '#') {
        const std::string_view digits = value.substr(1);
        // Both accepted lengths are even, which keeps digits[i + 1] in range in the loop below.
        if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
        // Alpha starts at 255, so the six-digit form is opaque.
        std::array<uint8_t, 4> channels{0, 0, 0, 255};
        for (std::size_t i = 0; i < digits.size(); i += 2) {
            const int high = HexValue(digits[i]);
            const int low = HexValue(digits[i + 1]);
            if (high < 0 || low < 0) return std::nullopt;
            // For "#FF8000" the pairs give 15 * 16 + 15 = 255, 8 * 16 + 0 = 128 and 0, with alpha
            // left at 255.
            channels[i / 2] = static_cast<uint8_t>(high * 16 + low);
        }
        return Color32{channels[0], channels[1], channels[2], channels[3]};
    }
    for (const NamedColor& named : NamedColors) {
        if (EqualsIgnoringCase(value, named.name)) return named.color;
    }
    return std::nullopt;
}

const std::vector<RichTextRun>& RichTextParser::Parse(std::string_view text, Color32 baseColor) {
    tags.clear();
    openTags.clear();
    colorStack.clear();
    runs.clear();

    // 1. Every well-formed tag, in order.
    for (std::size_t pos = text.find('<'); pos != std::string_view::npos; pos = text.find('<', pos)) {
        const std::string_view rest = text.substr(pos);
        // substr clamps near the end of the text, so a cut-off tag yields a shorter view and fails
        // the size comparison.
        if (EqualsIgnoringCase(rest.substr(0, CloseTag.size()), CloseTag)) {
            tags.push_back(Tag{pos, pos + CloseTag.size(), false, false, {}});
            pos += CloseTag.size();
            continue;
        }
        if (EqualsIgnoringCase(rest.substr(0, OpenPrefix.size()), OpenPrefix)) {
            const std::size_t valueEnd = rest.find('>', OpenPrefix.size());
            if (valueEnd != std::string_view::npos && valueEnd - OpenPrefix.size() <= MaxValueLength) {
                std::string_view value = rest.substr(OpenPrefix.size(), valueEnd - OpenPrefix.size());
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                    value = value.substr(1, value.size() - 2);
                }
                if (const std::optional<Color32> color = ParseColor(value)) {
                    // valueEnd counts from the '<', so pos is added back. For "<color=red>" at 0,
                    // valueEnd is 10 and the tag ends at 11.
                    tags.push_back(Tag{pos, pos + valueEnd + 1, true, false, *color});
                    pos += valueEnd + 1;
                    continue;
                }
            }
        }
        // Moves on by one character only, so a good tag inside a bad one is still found: in
        // "<color=<color=red>" the second '<', at 7, starts a valid tag.
        ++pos;
    }

    // 2. Pair them like brackets; the unpaired stay as text.
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].opening) {
            openTags.push_back(i);
        } else if (!openTags.empty()) {
            // A closing tag takes the latest tag still open. In
            // "<color=red>a<color=blue>b</color>" it pairs with blue, and the red tag stays as
            // text.
            tags[openTags.back()].matched = true;
            tags[i].matched = true;
            openTags.pop_back();
        }
    }

    // 3. Runs between paired tags. Paired tags nest properly, so a stack restores the colours.
    Color32 current = baseColor;
    std::size_t textStart = 0;
    const auto emit = [&](std::size_t end) {
        if (end > textStart) runs.push_back(RichTextRun{text.substr(textStart, end - textStart), current});
    };
    for (const Tag& tag : tags) {
        // textStart is left alone here, so the characters of an unpaired tag become part of the
        // run around them.
        if (!tag.matched) continue;
        emit(tag.begin);
        if (tag.opening) {
            colorStack.push_back(current);
            current = tag.color;
        } else {
            // The stack cannot be empty, because a matched closing tag comes after its matched
            // opening tag, which pushed a colour.
            current = colorStack.back();
            colorStack.pop_back();
        }
        textStart = tag.end;
    }
    // Emits what follows the last paired tag, or the whole text when there is none.
    emit(text.size());
    return runs;
}

}  // namespace engine::ui
