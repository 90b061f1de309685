// One text in both languages, how a text is found by its name, and how the
// values of a sentence are filled into its {key} placeholders. Every table of
// texts/ is made of these rows, and no other room holds a word of Chinese.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "base/language.h"

namespace kelvo {

struct TextRow {
    std::string_view name;     // the key: a control name, or "<group>.<what>"; compared exactly
    std::string_view chinese;  // UTF-8, full-width punctuation where the text has it
    std::string_view english;
};

// A text that reads the same in both languages ("Norvat", "USB {ids}").
constexpr TextRow same_in_both(std::string_view name, std::string_view text) { return {name, text, text}; }

using TextRows = std::span<const TextRow>;

// The lookup of every table (the design's LookupText): the text of the first
// row named name, in Chinese for language 0 and in English for any other
// language (the settings file may hold any integer); "" when no row has that
// name. Names are compared exactly, letter case included.
std::string text_in(TextRows rows, std::string_view name, int language);

// One value of a sentence: the text that takes the place of {key}.
struct Filling {
    std::string_view key;  // without the braces
    std::string text;
};

// The pattern with every {key} that values name replaced by its text, every
// occurrence, in one pass from left to right: a filled-in text is never
// looked at again, so a file name holding "{file}" stays as it is. A {key}
// that values do not name, and a brace without its partner, stay as they
// are. When values name a key twice, the first one counts.
std::string fill(std::string_view pattern, std::initializer_list<Filling> values);

}  // namespace kelvo
