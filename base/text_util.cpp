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

}  // namespace

std::string help_row(std::string_view left, std::string_view text, size_t column, size_t width) {
    std::string out(left);
    size_t used = columns(left);
    // Where text starts: on left's line when at least two spaces part them.
    bool line_has_words = false;
    if (!left.empty() && used + 2 > column) {
        out += '\n';
        used = 0;
    }
    const auto indent = [&] {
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

}  // namespace kelvo
