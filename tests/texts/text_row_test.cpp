#include "texts/text_row.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "texts/window_texts.h"

namespace kelvo {
namespace {

TEST(Fill, ReplacesEveryKeyItNamesAndLeavesTheRest) {
    struct Case {
        const char* pattern;
        const char* filled;
    };
    // {a} is "1", {b} is "two", {empty} is "".
    const Case cases[] = {
        {"{a}", "1"},
        {"x{a}y{a}z", "x1y1z"},  // every occurrence, not just the first
        {"{a}{b}{a}", "1two1"},
        {"{empty}|", "|"},
        {"no keys at all", "no keys at all"},
        {"", ""},
        // What values do not name stays as it is.
        {"{c} and {a}", "{c} and 1"},
        {"{A}", "{A}"},  // keys are compared exactly
        {"{}", "{}"},
        {"{ a}", "{ a}"},
        // Braces without partners stay, and a key inside them is still filled.
        {"{a", "{a"},
        {"a}", "a}"},
        {"}{a}{", "}1{"},
        {"{{a}}", "{1}"},
        {"{x{a}", "{x1"},
        {"ATTRS{idVendor}==\"{a}\"", "ATTRS{idVendor}==\"1\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fill(c.pattern, {{"a", "1"}, {"b", "two"}, {"empty", ""}}), c.filled) << c.pattern;
}

// A filled-in text is never filled again: a file named "{b}.svo" keeps its
// braces, whichever key comes first in the sentence or in the values.
TEST(Fill, BracesInAValueStayAsTheyAre) {
    EXPECT_EQ(fill("{a} / {b}", {{"a", "{b}"}, {"b", "B"}}), "{b} / B");
    EXPECT_EQ(fill("{a} / {b}", {{"b", "{a}"}, {"a", "A"}}), "A / {a}");
    EXPECT_EQ(fill("{file}", {{"file", "/tmp/{file}{file}.svo"}}), "/tmp/{file}{file}.svo");
    EXPECT_EQ(fill("{a}{a}", {{"a", "{a}"}}), "{a}{a}");
    // A value that looks like the start of a key does not swallow what follows.
    EXPECT_EQ(fill("{a}b}", {{"a", "{"}, {"b", "B"}}), "{b}");
}

TEST(Fill, TheFirstValueOfAKeyCounts) { EXPECT_EQ(fill("{a}", {{"a", "first"}, {"a", "second"}}), "first"); }

constexpr auto Rows = std::to_array<TextRow>({
    {"Twice", "第一", "first"},
    {"Other", "其他", "other"},
    {"Twice", "第二", "second"},
    same_in_both("Same", "Kelvo {version}"),
});

TEST(TextIn, TheFirstRowOfTheNameInTheLanguage) {
    EXPECT_EQ(text_in(Rows, "Twice", LanguageChinese), "第一");
    EXPECT_EQ(text_in(Rows, "Twice", LanguageEnglish), "first");
    EXPECT_EQ(text_in(Rows, "Other", LanguageEnglish), "other");
    EXPECT_EQ(text_in(Rows, "Same", LanguageChinese), "Kelvo {version}");
    EXPECT_EQ(text_in(Rows, "Same", LanguageEnglish), "Kelvo {version}");
    for (int language : {2, -1, 1000000}) EXPECT_EQ(text_in(Rows, "Other", language), "other") << language;
    for (const char* name : {"twice", "Twice ", "", "Missing"}) {
        EXPECT_EQ(text_in(Rows, name, LanguageChinese), "") << name;
        EXPECT_EQ(text_in(Rows, name, LanguageEnglish), "") << name;
    }
    EXPECT_EQ(text_in(TextRows{}, "Twice", LanguageEnglish), "");
}

// The window's own texts: each name once, both texts there, and each row
// found by its own name with its own texts.
TEST(WindowTexts, NamesAreUniqueAndEveryRowIsFoundWithBothTexts) {
    std::set<std::string_view> names;
    for (const TextRow& row : WindowTexts) {
        EXPECT_TRUE(names.insert(row.name).second) << "duplicate row " << row.name;
        EXPECT_FALSE(row.chinese.empty()) << row.name;
        EXPECT_FALSE(row.english.empty()) << row.name;
        EXPECT_EQ(text_in(WindowTexts, row.name, LanguageChinese), row.chinese) << row.name;
        EXPECT_EQ(text_in(WindowTexts, row.name, LanguageEnglish), row.english) << row.name;
    }
}

}  // namespace
}  // namespace kelvo
