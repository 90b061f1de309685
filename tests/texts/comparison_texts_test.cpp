// The words of Compare with servo: what a Write would change, as the window
// lists it in either language.

#include "texts/comparison_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/codec.h"
#include "editor/editor.h"
#include "tests/support/encoded_block.h"
#include "texts/language.h"
#include "texts/text_table.h"

namespace kelvo {
namespace {

using testing::encoded;

// One comparison is put into words twice, then a second one that finds no difference. The values
// come from compare_write, while the field names come from the captions handed to
// comparison_lines.
TEST(ComparisonTexts, TheWindowsLinesInBothLanguages) {
    ConfigBlock servo = encoded({});
    const ConfigBlock file = encoded({"neutral=1520", "reversion=1", "dead_band=2.4", "servo_kind=servo"});
    set_field(servo, field::reserved_30_0, 0x44);
    // The comma given here is the decimal sign of the values, hence 6,0 and 2,4 below. Neutral has
    // no decimals and reads the same either way.
    const WriteComparison c = compare_write(file, servo, 0x3C, ',');
    Editor captions;
    apply_editor_captions(captions, LanguageEnglish);
    EXPECT_EQ(comparison_lines(c, captions, LanguageEnglish),
              (std::vector<std::string>{
                  "Dead Band: 6,0 -> 2,4",
                  "Neutral: 1500 -> 1520",
                  "Reversion: off -> on",
                  "Adapter binding: unbound (00) -> 3C",
                  "Byte 30 (bits the window does not show): 44 -> 00",
                  "The protection settings are not compared: a Write keeps the servo's own.",
              }));
    // The captions must be written in again before the Chinese lines are asked for, as the field
    // names are taken from them.
    apply_editor_captions(captions, LanguageChinese);
    const std::vector<std::string> chinese = comparison_lines(c, captions, LanguageChinese);
    // An assertion that stops the test, since the lines are indexed next.
    ASSERT_EQ(chinese.size(), 6u);
    EXPECT_EQ(chinese[1], "中点：1500 → 1520");
    EXPECT_EQ(chinese[2], "反转：关 → 开");

    // The merged block already holds what a Write would leave, the binding 3C and byte 30
    // included, so comparing the file with it leaves only the two fixed lines. No field is listed,
    // so the captions still being Chinese does not show.
    const WriteComparison none = compare_write(file, merge_for_write(file, servo, 0x3C), 0x3C);
    EXPECT_EQ(comparison_lines(none, captions, LanguageEnglish),
              (std::vector<std::string>{
                  "A Write would change nothing.",
                  "The protection settings are not compared: a Write keeps the servo's own.",
              }));
}

}  // namespace
}  // namespace kelvo
