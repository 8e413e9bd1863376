// RichTextParser: splits a string into colour runs by the tags <color=#RRGGBB>, <color=#RRGGBBAA>,
// <color=name> ... </color>, which nest. Tags are not part of any run. A tag that is unknown,
// malformed, or has no partner (an opening tag never closed, a closing tag with nothing open)
// stays in the text as written. Works on bytes; decoding is the layout's job. Keeps its buffers
// between calls, so parsing in a steady frame does not allocate.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/ui/text/Color32.h"

namespace engine::ui {

struct RichTextRun {
    std::string_view text;  // a view into the parsed string
    Color32 color;

    friend bool operator==(const RichTextRun&, const RichTextRun&) = default;
};

class RichTextParser {
  public:
    // Runs in text order; text outside any tag has baseColor. Empty runs are left out. The views
    // point into `text`, and the result is valid until the next Parse.
    const std::vector<RichTextRun>& Parse(std::string_view text, Color32 baseColor);

    // "#RRGGBB", "#RRGGBBAA" (hex, any case) or a colour name (red, yellow, ..., any case).
    static std::optional<Color32> ParseColor(std::string_view value);

  private:
    struct Tag {
        std::size_t begin = 0;
        std::size_t end = 0;  // one past '>'
        bool opening = false;
        bool matched = false;
        Color32 color;
    };

    std::vector<Tag> tags;
    std::vector<std::size_t> openTags;
    std::vector<Color32> colorStack;
    std::vector<RichTextRun> runs;
};

}  // namespace engine::ui
