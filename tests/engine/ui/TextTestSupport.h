// Shared by the text tests: the built-in fonts the build copies (the main font and its CJK
// fallback), and a ruler that measures strings glyph by glyph from the font's own metrics.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/text/Font.h"
#include "engine/ui/text/FontFamily.h"
#include "engine/ui/text/Utf8.h"

namespace engine::ui::testing {

// A file under the build's builtin/ folder, such as "Fonts/Main.ttf".
inline std::vector<uint8_t> ReadBuiltFile(std::string_view builtinPath) {
    const std::string path = std::string(MUSTER_BUILD_DIR) + "/builtin/" + std::string(builtinPath);
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << "the build should have copied the font to " << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::vector<uint8_t> ReadMainFontBytes() {
    return ReadBuiltFile("Fonts/Main.ttf");
}

inline std::unique_ptr<FontFamily> LoadMainFamily(GlyphAtlasSettings settings = {}) {
    auto family = FontFamily::Load(ReadMainFontBytes(), "Fonts/Main.ttf", settings);
    EXPECT_NE(family, nullptr);
    return family;
}

// The main font with the CJK fallback added, as the UI loads it.
inline std::unique_ptr<FontFamily> LoadFamilyWithFallback(GlyphAtlasSettings settings = {}) {
    auto family = LoadMainFamily(settings);
    if (family) {
        EXPECT_TRUE(family->AddFallback(ReadBuiltFile("Fonts/Fallback.ttc"), "Fonts/Fallback.ttc"));
    }
    return family;
}

// Pen advance of a single line of plain text, kerning included.
inline int MeasureAdvance(Font& font, std::string_view text) {
    int width = 0;
    char32_t previous = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t codePoint = DecodeUtf8(text, pos);
        if (previous != 0) width += font.Kerning(previous, codePoint);
        width += font.GetGlyph(codePoint).advance;
        previous = codePoint;
    }
    return width;
}

}  // namespace engine::ui::testing
