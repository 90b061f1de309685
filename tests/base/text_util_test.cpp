/*
 * Pins down hex formatting, strict hex parsing with an upper limit, and the wording of system
 * errors. The parser's table covers limits, overflow, prefixes, signs and blanks.
 */
#include "base/text_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace kelvo {
namespace {

TEST(TextUtil, Hex2IsTwoUpperCaseDigitsOfTheLowByte) {
    EXPECT_EQ(hex2(0x00), "00");
    EXPECT_EQ(hex2(0x05), "05");
    EXPECT_EQ(hex2(0x3C), "3C");
    EXPECT_EQ(hex2(0xAF), "AF");
    // Higher bits are dropped: 1FF gives FF, not three digits.
    EXPECT_EQ(hex2(0x1FF), "FF");
}

TEST(TextUtil, ParseHexTakesDigitsOnlyUpToTheMaximum) {
    struct Case {
        const char* text;
        uint32_t max;
        bool ok;
        uint32_t value;  // when ok
    } cases[] = {
        {"0", 0xFF, true, 0x0},
        {"fF", 0xFF, true, 0xFF},
        {"100", 0xFF, false, 0},
        {"00000000FF", 0xFF, true, 0xFF},  // leading zeros do not count
        {"FFFFFFFF", 0xFFFFFFFF, true, 0xFFFFFFFF},
        {"100000000", 0xFFFFFFFF, false, 0},
        {"FFFFFFFFFFFFFFFFFFFF", 0xFFFFFFFF, false, 0},
        {"25", 0x24, false, 0},
        {"", 0xFF, false, 0},
        {"0x25", 0xFFFFFFFF, false, 0},
        {"+5", 0xFF, false, 0},
        {"-5", 0xFF, false, 0},
        {" 5", 0xFF, false, 0},
        {"5 ", 0xFF, false, 0},
        {"G", 0xFF, false, 0},
        {"1g", 0xFF, false, 0},
    };
    for (const Case& c : cases) {
        // A refused text must leave the caller's value alone, so it starts with a number that no
        // accepted row produces.
        uint32_t value = 0x12345678;
        EXPECT_EQ(parse_hex(c.text, c.max, value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.ok ? c.value : 0x12345678u) << '"' << c.text << '"';
    }
}

TEST(TextUtil, ErrnoTextIsTheSystemsWords) {
    // Compared with strerror itself, because the wording depends on the platform.
    EXPECT_EQ(errno_text(ENOENT), std::strerror(ENOENT));
    EXPECT_NE(errno_text(ENOENT), errno_text(EACCES));
}

}  // namespace
}  // namespace kelvo
