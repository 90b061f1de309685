#include "texts/accessible_texts.h"

#include <gtest/gtest.h>

#include "base/language.h"
#include "editor/editor.h"
#include "texts/language.h"

namespace kelvo {
namespace {

// Captions as the window shows them, in both languages, and what assistive
// technology is told for them.
TEST(AccessibleTexts, NamesAreTheCaptionsWithoutRangeAndColon) {
    struct Case {
        const char* caption;
        const char* unit;
        int language;
        const char* name;
        const char* edit;
        const char* spinner;
        const char* range;
    };
    const Case cases[] = {
        {"Dead Band(0.4-13):", "μs", LanguageEnglish, "Dead Band", "Dead Band, μs", "Dead Band, step",
         "0.4 to 13"},
        {"死区(0.4-13)：", "μs", LanguageChinese, "死区", "死区，μs", "死区，增减", "0.4 至 13"},
        {"Left Angle(0-255):", "", LanguageEnglish, "Left Angle", "Left Angle", "Left Angle, step",
         "0 to 255"},
        {"prot1_time(0.1-100s)：", "s", LanguageEnglish, "prot1_time", "prot1_time, s", "prot1_time, step",
         "0.1 to 100s"},
        // A caption without a range, and the port box's.
        {"Stretch:", "", LanguageEnglish, "Stretch", "Stretch", "Stretch, step", ""},
        {"锁舵：", "", LanguageChinese, "锁舵", "锁舵", "锁舵，增减", ""},
        {"vpcom：", "", LanguageChinese, "vpcom", "vpcom", "vpcom，增减", ""},
        // A range before the spinners wrote theirs in, and a range that is
        // one number: told as the caption shows it.
        {"脉冲上限(2500-中点)：", "μs", LanguageChinese, "脉冲上限", "脉冲上限，μs", "脉冲上限，增减",
         "2500 至 中点"},
        {"Fq(50):", "", LanguageEnglish, "Fq", "Fq", "Fq, step", "50"},
        // Only the first parentheses are the range; spaces before the colon
        // go with it.
        {"Time (s)(0-9) :", "", LanguageEnglish, "Time (0-9)", "Time (0-9)", "Time (0-9), step", "s"},
        {"", "", LanguageEnglish, "", "", ", step", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(caption_name(c.caption), c.name);
        EXPECT_EQ(edit_name(c.caption, c.unit, c.language), c.edit);
        EXPECT_EQ(spinner_name(c.caption, c.language), c.spinner);
        EXPECT_EQ(range_description(c.caption, c.language), c.range);
    }
}

// The description follows the range the caption shows: for the gyro servo
// the halved one, once the captions are written in again.
TEST(AccessibleTexts, TheRangeFollowsTheKindInForce) {
    Editor ed;
    apply_editor_captions(ed, LanguageEnglish);
    EXPECT_EQ(range_description(ed.dead_band_label.caption, LanguageEnglish), "0.4 to 13");
    ed.ranges_in_force = RangesInForce::Gyro;
    rescale_ranges(ed, RangesInForce::Gyro);
    EXPECT_EQ(range_description(ed.dead_band_label.caption, LanguageEnglish), "0.2 to 6.5");
    EXPECT_EQ(range_description(ed.boost_label.caption, LanguageEnglish), "25 to 1500");
}

}  // namespace
}  // namespace kelvo
