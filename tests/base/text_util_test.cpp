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

// What a terminal could take for a command is shown as its bytes; every
// other character, in any script, as it is.
TEST(TextUtil, ShownTextEscapesControlCharactersAndStrayBytes) {
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"bench.svo", "bench.svo"},
        {"C:\\Users\\ada\\new.svo", "C:\\Users\\ada\\new.svo"},
        {"伺服 ü €.svo", "伺服 ü €.svo"},
        {"\xF0\x9F\x94\xA7.svo", "\xF0\x9F\x94\xA7.svo"},  // four bytes, U+1F527
        {"a\x1B[2Jb.svo", "a\\x1B[2Jb.svo"},               // ESC: clear the screen
        {"line\nbreak\r\t", "line\\x0Abreak\\x0D\\x09"},
        {std::string("nul\0.svo", 8), "nul\\x00.svo"},
        {"del\x7F", "del\\x7F"},
        {"csi\xC2\x9B"
         "2J",
         "csi\\xC2\\x9B2J"},                         // U+009B, the C1 CSI
        {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},            // U+00A0 is no control
        {"latin1 \xE9t\xE9", "latin1 \\xE9t\\xE9"},  // no UTF-8
        {"stray \x9B", "stray \\x9B"},
        {"cut \xE4\xBC", "cut \\xE4\\xBC"},  // a character cut short
        {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
        {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
        {"too large \xF4\x90\x80\x80", "too large \\xF4\\x90\\x80\\x80"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(shown_text(c.text), c.shown) << c.shown;
}

TEST(TextUtil, ErrnoTextIsTheSystemsWords) {
    // Compared with strerror itself, because the wording depends on the platform.
    EXPECT_EQ(errno_text(ENOENT), std::strerror(ENOENT));
    EXPECT_NE(errno_text(ENOENT), errno_text(EACCES));
}

// What a help page's rows look like on a terminal of a given width: every
// word kept, in order, no line wider than the width unless a single word
// is, and the text's lines starting at its column.
TEST(TextUtil, HelpRowsWrapTheirTextAtItsColumn) {
    struct Case {
        const char* left;
        const char* text;
        size_t column, width;
        const char* lines;
    } cases[] = {
        {"  --json", "print JSON", 12, 40, "  --json    print JSON\n"},
        {"  --json", "print one JSON object instead", 12, 30,
         "  --json    print one JSON\n"
         "            object instead\n"},
        // A left part that leaves less than two spaces: the text goes below.
        {"  -o, --output OUT.svo", "servo file", 12, 40, "  -o, --output OUT.svo\n            servo file\n"},
        {"  --node", "a b", 10, 40, "  --node  a b\n"},
        {"  --board", "a b", 10, 40, "  --board\n          a b\n"},
        // Exactly the width fits; one column more wraps.
        {"", "aaaa bbbb", 0, 9, "aaaa bbbb\n"},
        {"", "aaaa bbbbb", 0, 9, "aaaa\nbbbbb\n"},
        // A word wider than the line stands alone, and is not cut.
        {"", "a bbbbbbbbbbbb c", 0, 8, "a\nbbbbbbbbbbbb\nc\n"},
        // Line ends and runs of spaces are one space.
        {"", "one\ntwo   three\n", 0, 40, "one two three\n"},
        // A character of several bytes is one column: "µs µs" is 5 wide.
        {"", "\u00b5s \u00b5s x", 0, 5, "\u00b5s \u00b5s\nx\n"},
        {"  x", "", 8, 40, "  x\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(help_row(c.left, c.text, c.column, c.width), c.lines)
            << '"' << c.left << "\", \"" << c.text << '"';
}

}  // namespace
}  // namespace kelvo
