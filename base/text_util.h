// Small text helpers shared by every layer and the tools: a byte as two hex
// digits, hexadecimal numbers, the system's words for an errno value, and
// the rows of a help page wrapped to a terminal's width.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvo {

// The low byte of v as two upper-case hexadecimal digits: "05", "3C".
std::string hex2(unsigned v);

// Reads text made of hexadecimal digits only (0-9, A-F, a-f; no sign, prefix
// or spaces, leading zeros allowed) into value. Returns false, leaving value
// unchanged, for an empty text, any other character, or a value above max.
bool parse_hex(std::string_view text, uint32_t max, uint32_t& value);

// The system's text for an errno value ("No such file or directory").
std::string errno_text(int err);

// One row of a help page, as lines of at most width columns, each ending in
// a line end: left (an option with its value, a command's name) from the
// start of the line, then text's words from column on, wrapped there. When
// left leaves less than two spaces before column, text begins on the next
// line. A word wider than the space it has stands alone on its line. Spaces
// and line ends in text count as one space. Columns are characters of UTF-8
// (a multi-byte character is one). With left empty and column 0, text as a
// paragraph wrapped to width.
std::string help_row(std::string_view left, std::string_view text, size_t column, size_t width);
// text as it may be shown on a terminal or in a window: each byte of a
// control character (C0, DEL, and C1 as U+0080 to U+009F), and each byte
// that is no part of UTF-8, as \xHH (a file named "a<ESC>[2Jb.svo" is shown
// as "a\x1B[2Jb.svo"); everything else as it is. So a file's name cannot
// clear a terminal, move its cursor or break a message's line.
std::string shown_text(std::string_view text);

}  // namespace kelvo
