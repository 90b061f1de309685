/*
 * Checks the table of bilingual texts in two ways. Walking its rows proves that names are unique,
 * that no text is empty and that lookup agrees with the row, but takes its expected values from
 * the table itself. The literal cases therefore pin the actual wording and which column is
 * Chinese.
 */
#include "texts/text_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kelvo {
namespace {

TEST(TextTable, NamesAreUniqueAndEveryRowHasBothTexts) {
    std::set<std::string_view> names;
    for (const TextRow& row : TextTable) {
        // The second member of insert's result is false for a name already in the set. Lookup
        // returns the first row of a name, so a later duplicate could never be reached.
        EXPECT_TRUE(names.insert(row.name).second) << "duplicate row " << row.name;
        EXPECT_FALSE(row.chinese.empty()) << row.name;
        EXPECT_FALSE(row.english.empty()) << row.name;
    }
}

// Every row is found by its own name, with its own texts: a lookup that
// stopped early, skipped a row or mixed up the columns would show here.
TEST(TextTableLookup, FindsEveryRowByItsName) {
    for (const TextRow& row : TextTable) {
        EXPECT_EQ(text_in(TextTable, row.name, LanguageChinese), row.chinese) << row.name;
        EXPECT_EQ(text_in(TextTable, row.name, LanguageEnglish), row.english) << row.name;
    }
}

TEST(TextTableLookup, GivesTheTextOfTheLanguage) {
    struct Case {
        const char* name;
        int language;
        const char* text;
    };
    const Case cases[] = {
        {"Info", 0, "提示"},
        {"Info", 1, "Information"},
        {"Succeed", 0, "成功！"},  // full-width exclamation mark
        {"Succeed", 1, "Succeed!"},
        {"Fault", 0, "出错！"},
        {"OkBtn", 1, "OK"},
        {"UsbForm", 0, "Kelvo V1.09X"},
        {"LanguageBtn", 0, "语言/Language"},
        {"pChinese", 1, "Chinese/简体中文"},
        {"DBLabel", 0, "死区()："},  // full-width colon
        {"DBLabel", 1, "Dead Band():"},
        {"unconposLabel", 0, "失控位置(500-2500):"},  // plain colon in this row
        {"uncontimeLabel", 1, "Uncontrolled Time(0-13):"},
        {"UnConnLabel", 1, "Unconnect"},
        {"ConpLabel", 0, "Norvat"},
        {"ConpLabel", 1, "Norvat"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_in(TextTable, c.name, c.language), c.text) << c.name << " " << c.language;
}

// Since no row has an empty text, an empty result can only mean a miss. Three of these names
// differ from ReadBtn only in case or a trailing space.
TEST(TextTableLookup, UnknownNamesAndOtherCasesFindNothing) {
    EXPECT_EQ(text_in(TextTable, "PortLabel", 0), "");
    EXPECT_EQ(text_in(TextTable, "BoardLabel", 1), "");
    EXPECT_EQ(text_in(TextTable, "readbtn", 1), "");
    EXPECT_EQ(text_in(TextTable, "READBTN", 0), "");
    EXPECT_EQ(text_in(TextTable, "ReadBtn ", 0), "");
    EXPECT_EQ(text_in(TextTable, "", 0), "");
}

TEST(TextTableLookup, AnyLanguageButChineseReadsEnglish) {
    // The language is not a column index: -1 and 1000000 must fall back to English.
    for (int language : {1, 2, 7, -1, 1000000})
        EXPECT_EQ(text_in(TextTable, "ReadBtn", language), "Read Config") << language;
    EXPECT_EQ(text_in(TextTable, "ReadBtn", 0), "读配置");
}

}  // namespace
}  // namespace kelvo
