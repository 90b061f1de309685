/*
 * Turns bytes into hexadecimal digits, reads hexadecimal text back under a caller's limit, and
 * words errno values.
 */
#include "base/text_util.h"

#include <cstring>

namespace kelvo {

std::string hex2(unsigned v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    // Higher bits are masked off: 0x13C gives "3C".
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
        // Checked at each digit, v is at most 32 bits wide before the next multiplication, so the
        // 64-bit v cannot overflow however long the text is.
        if (v > max) return false;
    }
    value = uint32_t(v);
    return true;
}

std::string errno_text(int err) { return std::strerror(err); }

}  // namespace kelvo
