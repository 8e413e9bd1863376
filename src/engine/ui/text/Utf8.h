// UTF-8 decoding and encoding for text display. Ill-formed input never throws: each maximal
// ill-formed subsequence decodes to one U+FFFD, the way browsers and Unicode recommend.
// Not a validator for storage or network formats.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::ui {

inline constexpr char32_t ReplacementCharacter = U'\uFFFD';

// Decodes the code point starting at text[pos] and moves pos past it. pos must be < text.size().
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of codePoint; surrogates and values past U+10FFFF append U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace engine::ui
