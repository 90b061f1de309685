// What assistive technology (a screen reader) is told about the window's
// fields, in the window's language: a field is named after the caption of
// its label without the range and the colon, with its unit after it, and
// described by the range the caption shows.
#pragma once

#include <string>
#include <string_view>

namespace kelvo {

// The caption without the text from its first "(" to its first ")", and
// without the colon (":" or "：") and the spaces at its end:
// "Dead Band(0.4-13):" gives "Dead Band", "增益：" gives "增益".
std::string caption_name(std::string_view caption);

// The name of a field's edit: the caption's name, and the unit after it when
// there is one: "Dead Band, μs", "死区，μs", "Left Angle".
std::string edit_name(std::string_view caption, std::string_view unit, int language);

// The name of a field's spinner arrows: "Dead Band, step", "死区，增减".
std::string spinner_name(std::string_view caption, int language);

// The range the caption shows between its parentheses, in words:
// "Dead Band(0.4-13):" gives "0.4 to 13" ("0.4 至 13" in Chinese); "" when the
// caption shows no range.
std::string range_description(std::string_view caption, int language);

}  // namespace kelvo
