/*
 * Walks the text once, copying ordinary bytes and replacing each backslash escape with what it
 * stands for. Numeric escapes are read as code points and pass through AppendUtf8, so one escape
 * may produce several bytes. Malformed input throws, and the partial result is lost with the local
 * string.
 */
#include "game/services/RegexUnescape.h"

#include <stdexcept>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Advances the caller's index past the digits and demands exactly count of them, so "\x4" at the
// end of the text throws.
unsigned ReadHex(const std::string& text, size_t& i, int count) {
    unsigned value = 0;
    for (int n = 0; n < count; ++n) {
        const int digit = i < text.size() ? HexValue(text[i]) : -1;
        if (digit < 0) throw std::invalid_argument("insufficient hexadecimal digits in an escape");
        value = value * 16 + static_cast<unsigned>(digit);
        ++i;
    }
    return value;
}

// Handles codes up to 0xFFFF, the largest that four hex digits can give. For example, 0xE9 takes
// the two-byte branch and becomes C3 A9, and 0x4E2D becomes E4 B8 AD.
void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string RegexUnescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i++];
        if (c != '\\') {
            out += c;
            continue;
        }
        // Keeps the next read inside the text when a lone backslash ends it.
        if (i >= text.size()) throw std::invalid_argument("illegal \\ at the end of the text");
        const char e = text[i++];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'f':
                out += '\f';
                break;
            case 'v':
                out += '\v';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'e':
                out += '\x1B';
                break;
            case 'x':
                AppendUtf8(out, ReadHex(text, i, 2));
                break;
            case 'u':
                AppendUtf8(out, ReadHex(text, i, 4));
                break;
            case 'c': {
                if (i >= text.size()) throw std::invalid_argument("missing control character after \\c");
                const char letter = text[i++];
                const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
                // After upper-casing, the range from @ to _ maps onto 0 to 31: \cA and \ca both
                // give 1, and \c[ gives 27.
                if (upper < '@' || upper > '_') throw std::invalid_argument("unrecognized control character");
                out += static_cast<char>(upper - '@');
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    // Up to three octal digits in all.
                    unsigned value = static_cast<unsigned>(e - '0');
                    for (int n = 0; n < 2 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++n)
                        value = value * 8 + static_cast<unsigned>(text[i++] - '0');
                    // Three digits can exceed a byte, so the value is cut to eight bits: \101
                    // gives 65, the letter A, while \777 is 511 and becomes 255.
                    AppendUtf8(out, value & 0xFF);
                } else {
                    // Covers the doubled backslash and the escaped quote, so {\"code\":200} turns
                    // into plain JSON.
                    out += e;
                }
        }
    }
    return out;
}
