// Small text helpers shared by every layer and the tools: a byte as two hex
// digits, hexadecimal numbers, and the system's words for an errno value.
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

}  // namespace kelvo
