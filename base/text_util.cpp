/*
 * Turns bytes, errno values and text of uncertain content into strings fit for messages and help
 * pages, and reads hexadecimal numbers. The functions share no state and need no order of calls.
 * UTF-8 is handled at two depths: help_row only counts the bytes that are not continuation bytes
 * to measure words, while shown_text checks each sequence with utf8_length and spells rejected
 * bytes through hex2.
 */
#include "base/text_util.h"

#include <cstring>

namespace kelvo {

std::string hex2(unsigned v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return {digits[(v >> 4) & 0xFu], digits[v & 0xFu]};
}

bool parse_hex(std::string_view text, uint32_t max, uint32_t& value) {
    if (text.empty()) return false;
    uint64_t v = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else
            return false;
        v = v * 16 + digit;
        // Checking after each digit keeps v within 32 bits, so the next multiplication cannot
        // overflow however long the text is. With max 0xFF, "1FF" goes 1, 31, 511 and fails at the
        // third digit.
        if (v > max) return false;
    }
    value = uint32_t(v);
    return true;
}

std::string errno_text(int err) { return std::strerror(err); }

namespace {

// The characters of UTF-8 text: every byte but the continuation bytes.
size_t columns(std::string_view text) {
    size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the UTF-8 character at the start of text, 0 when none
// begins there (a stray, overlong, surrogate or too large sequence).
size_t utf8_length(std::string_view text) {
    // text must hold at least one byte, as at(0) is read before any size check.
    const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = at(0);
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // C0 and C1 could only begin overlong forms. The narrowed second-byte ranges below shut out
    // the other overlong forms (E0, F0), the surrogates (ED) and values above U+10FFFF (F4).
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < n || at(1) < low || at(1) > high) return 0;
    for (size_t i = 2; i < n; ++i)
        if (!continuation(at(i))) return 0;
    return n;
}

}  // namespace

std::string help_row(std::string_view left, std::string_view text, size_t column, size_t width) {
    std::string out(left);
    size_t used = columns(left);
    // Where text starts: on left's line when at least two spaces part them.
    bool line_has_words = false;
    // With column 20, a left of 18 characters shares its line with text; one of 19 does not.
    if (!left.empty() && used + 2 > column) {
        out += '\n';
        used = 0;
    }
    const auto indent = [&] {
        // Needs used <= column, or the unsigned difference wraps.
        out.append(column - used, ' ');
        used = column;
    };
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(" \n", at);
        if (start == std::string_view::npos) break;
        size_t end = text.find_first_of(" \n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        const size_t wide = columns(word);
        // Only a line that already has words is broken, so an overlong word causes no empty lines.
        if (line_has_words && used + 1 + wide > width) {
            out += '\n';
            used = 0;
            line_has_words = false;
        }
        if (line_has_words) {
            out += ' ';
            ++used;
        } else if (used < column) {
            indent();
        }
        out += word;
        used += wide;
        line_has_words = true;
        at = end;
    }
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

std::string shown_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto escaped = [&](unsigned char c) { out += "\\x" + hex2(c); };
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t n = utf8_length(text.substr(i));
        // utf8_length accepts control characters as one-byte characters, so they are tested here.
        // Stepping a single byte lets a valid character right after a stray byte survive.
        if (n == 0 || c < 0x20 || c == 0x7F) {
            escaped(c);
            ++i;
            continue;
        }
        // U+0080 to U+009F: C2 80 to C2 9F.
        if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // text[i + 1] exists, since utf8_length accepted C2 only with its second byte.
            escaped(c);
            escaped(static_cast<unsigned char>(text[i + 1]));
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
    }
    return out;
}

}  // namespace kelvo
