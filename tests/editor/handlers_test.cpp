// The input coupling: visible edits, spinners and hidden tenths edits
// keeping each other in step as the user types, steps and leaves fields.
#include "editor/handlers.h"

#include <gtest/gtest.h>

#include "editor/codec.h"
#include "editor/editor.h"
#include "texts/designed_captions.h"

namespace kelvo {
namespace {

void press(Edit& e, EditKey key) {
    EditKey k = key;
    key_down(e, k);
    k = key;
    key_up(e, k);
}

// Texts that code puts in (the kind switch, the decoder) go through the
// same handlers as typing does.
TEST(DeadBand, TextSetByCodeGoesThroughTheSpinnerAndComesBackFixed) {
    struct Case {
        const char* typed;
        int position;
        const char* tenths;
        const char* shown;
    } cases[] = {
        {"5", 50, "50", "5.0"},
        {"20", 130, "130", "13.0"},  // clamped by the spinner
        {"6.66", 67, "67", "6.7"},
        {"abc", 60, "60", "abc"},  // default 6.0 equals the position: nothing moves
    };
    for (const Case& c : cases) {
        Editor ed;
        set_text(ed.dead_band, c.typed);
        EXPECT_EQ(ed.dead_band_spinner.position, c.position) << c.typed;
        EXPECT_EQ(ed.dead_band_tenths.text, c.tenths) << c.typed;
        EXPECT_EQ(ed.dead_band.text, c.shown) << c.typed;
    }
}

TEST(DeadBand, BelowTheMinimumStaysWhenTheSpinnerIsAlreadyThere) {
    Editor ed;
    set_text(ed.dead_band, "0.4");
    ASSERT_EQ(ed.dead_band_spinner.position, 4);
    set_text(ed.dead_band, "0.1");
    EXPECT_EQ(ed.dead_band_spinner.position, 4);
    EXPECT_EQ(ed.dead_band.text, "0.1");
}

TEST(DeadBand, ArrowKeysStepTheHiddenSpinnerInBothKinds) {
    Editor ed;
    EditKey key = EditKey::Up;
    key_down(ed.dead_band, key);
    EXPECT_EQ(key, EditKey::None) << "the visible edit must not see the arrow";
    EXPECT_EQ(ed.dead_band.text, "6.2");
    press(ed.dead_band, EditKey::Down);
    press(ed.dead_band, EditKey::Down);
    EXPECT_EQ(ed.dead_band.text, "5.8");

    Editor gyro;
    click(gyro.gyro_button);
    ASSERT_EQ(gyro.dead_band.text, "3.0");
    press(gyro.dead_band, EditKey::Up);
    EXPECT_EQ(gyro.dead_band.text, "3.1");
}

TEST(UncontrolledTime, TypedSecondsReachTheTenthsEditWithoutClamping) {
    Editor ed;
    set_text(ed.uncontrolled_time, "30");
    EXPECT_EQ(ed.uncontrolled_time_tenths.text, "300");
    EXPECT_EQ(query(ed.uncontrolled_time_spinner), 20);  // 300 is out of range
    EXPECT_EQ(ed.uncontrolled_time.text, "30");
    press(ed.uncontrolled_time, EditKey::Up);
    EXPECT_EQ(ed.uncontrolled_time.text, "2.2");
}

TEST(ProtectionTime, HiddenTenthsEditAndExitHandler) {
    Editor ed;
    paste_text(ed, ed.prot1_time, "150", false);
    EXPECT_EQ(ed.prot1_time_tenths.text, "1500");
    EXPECT_EQ(ed.prot1_time_spinner.position, 1);
    leave(ed, ed.prot1_time);
    EXPECT_EQ(ed.prot1_time_spinner.position, 1000);
    EXPECT_EQ(ed.prot1_time.text, "100");

    struct Case {
        const char* typed;
        int position;
        const char* shown;
    } cases[] = {
        {"0", 1, "0.1"},
        {"0.5", 5, "0.5"},
        {"1", 10, "1"},
        {"-2", 1, "0.1"},
        // Not a number: back to the designed "0", as the field held it,
        // though it is below the range.
        {"xyz", 1, "0"},
    };
    for (const Case& c : cases) {
        Editor e2;
        paste_text(e2, e2.prot1_time, c.typed, true);
        EXPECT_EQ(e2.prot1_time_spinner.position, c.position) << c.typed;
        EXPECT_EQ(e2.prot1_time.text, c.shown) << c.typed;
    }
}

TEST(ExitHandlers, PullValuesBackIntoRange) {
    struct Case {
        bool gyro;
        const char* edit;
        const char* typed;
        const char* after;
    } cases[] = {
        {false, "BTEdit", "1234", "1230"},
        {true, "BTEdit", "1234", "1230"},
        {true, "BTEdit", "1237", "1235"},
        {false, "BTEdit", "4000", "3000"},
        {false, "BTEdit", "abc", "1000"},  // not a number: the last valid value
        {true, "BTEdit", "", "500"},
        {false, "unconposEdit", "3000", "2500"},
        {false, "unconposEdit", "499", "500"},
        {false, "unconposEdit", "777", "777"},
        {true, "unconposEdit", "1300", "1250"},
        {false, "MDEdit", "120", "98"},  // out of range: the nearest limit
        {false, "MDEdit", "abc", "82"},  // not a number: the last valid value
        {false, "MDEdit", "50", "50"},
    };
    for (const Case& c : cases) {
        Editor ed;
        if (c.gyro) click(ed.gyro_button);
        Edit& e = *find_edit(ed, c.edit);
        paste_text(ed, e, c.typed, true);
        EXPECT_EQ(e.text, c.after) << c.edit << " " << c.typed << (c.gyro ? " gyro" : "");
    }
}

TEST(MaxDuty, SpinnerRemembersTheLastValidText) {
    Editor ed;
    paste_text(ed, ed.max_duty, "50", true);
    paste_text(ed, ed.max_duty, "abc", false);
    EXPECT_EQ(query(ed.max_duty_spinner), 50);
    EXPECT_EQ(ed.max_duty.text, "abc");
    press(ed.max_duty, EditKey::Up);
    EXPECT_EQ(ed.max_duty.text, "51");
}

TEST(WholeNumberEdits, HoldTheirSpinnersRangeWhenCodeSetsThem) {
    Editor ed;
    std::vector<std::string> seen;
    auto handler = ed.pot_sam_times.on_change;
    ed.pot_sam_times.on_change = [&] {
        seen.push_back(ed.pot_sam_times.text);
        handler();
    };
    set_text(ed.pot_sam_times, "300");
    EXPECT_EQ(ed.pot_sam_times.text, "255");
    // "300" set, then the nested rewrite to "255".
    EXPECT_EQ(seen, (std::vector<std::string>{"300", "255"}));

    set_text(ed.pot_sam_times, "12.5");
    EXPECT_EQ(ed.pot_sam_times.text, "0");
    set_text(ed.spd, "150");
    EXPECT_EQ(ed.spd.text, "100");
}

// The red warning follows what is typed; the limits' ranges, and the labels
// that show them, follow the neutral once it is committed.
TEST(PulseLimits, RedAndMovingLimitsFollowNeutral) {
    Editor ed;
    // Its range labels as the window shows them before a language is applied.
    give_designed_captions(ed);
    paste_text(ed, ed.pulse_upper, "1500", false);
    EXPECT_FALSE(ed.pulse_upper.red);
    paste_text(ed, ed.neutral, "1600", false);
    EXPECT_TRUE(ed.pulse_upper.red);
    EXPECT_FALSE(ed.pulse_lower.red);
    EXPECT_EQ(ed.pulse_upper_spinner.min, 1500) << "the neutral is not committed yet";
    EXPECT_EQ(ed.pulse_upper_label.caption, "脉冲上限(1500-2500)：");
    leave(ed, ed.neutral);
    EXPECT_EQ(ed.pulse_upper_spinner.min, 1600);
    EXPECT_EQ(ed.pulse_lower_spinner.max, 1600);
    EXPECT_EQ(ed.pulse_upper_label.caption, "脉冲上限(1600-2500)：");
    EXPECT_EQ(ed.pulse_lower_label.caption, "脉冲下限(500-1600)：");
    paste_text(ed, ed.pulse_lower, "1700", false);
    EXPECT_TRUE(ed.pulse_lower.red);
    paste_text(ed, ed.neutral, "1700", false);
    EXPECT_FALSE(ed.pulse_lower.red);
    EXPECT_TRUE(ed.pulse_upper.red);  // 1500 is still below neutral
}

// A limit equal to the neutral lies on no wrong side: neither limit turns
// red, whether the neutral or the limit is committed last, in either kind;
// one microsecond beyond the neutral does.
TEST(PulseLimits, ALimitEqualToTheNeutralIsNoWarning) {
    struct Case {
        bool gyro;
        bool neutral_last;  // the limit first, then the neutral moved onto it
        const char* lower;  // committed equal to the neutral
        const char* upper;
    } cases[] = {
        {false, false, "1400", "1400"},
        {false, true, "1400", "1600"},
        {true, false, "700", "700"},
        {true, true, "700", "800"},
    };
    for (const Case& c : cases) {
        Editor ed;
        if (c.gyro) click(ed.gyro_button);
        const std::string where =
            std::string(c.gyro ? "gyro " : "") + (c.neutral_last ? "neutral last" : "neutral first");
        auto commit = [&](Edit& e, const char* text) {
            paste_text(ed, e, text, true);
            ASSERT_EQ(e.text, text) << where << ": " << e.name << " committed as typed";
        };
        auto one_beyond = [](const char* text, int by) { return std::to_string(std::stoi(text) + by); };
        if (c.neutral_last) {
            commit(ed.pulse_lower, c.lower);
            commit(ed.neutral, c.lower);
            EXPECT_FALSE(ed.pulse_lower.red) << where;
            commit(ed.pulse_upper, c.upper);
            commit(ed.neutral, c.upper);
            EXPECT_FALSE(ed.pulse_upper.red) << where;
        } else {
            commit(ed.neutral, c.lower);
            commit(ed.pulse_lower, c.lower);
            commit(ed.pulse_upper, c.upper);
            EXPECT_FALSE(ed.pulse_lower.red) << where;
            EXPECT_FALSE(ed.pulse_upper.red) << where;
        }
        const std::string neutral = ed.neutral.text;
        paste_text(ed, ed.pulse_lower, one_beyond(neutral.c_str(), 1), false);
        EXPECT_TRUE(ed.pulse_lower.red) << where;
        leave(ed, ed.pulse_lower);
        paste_text(ed, ed.pulse_upper, one_beyond(neutral.c_str(), -1), false);
        EXPECT_TRUE(ed.pulse_upper.red) << where;
    }
}

// Labels show ranges from committed values only: typing a neutral one digit
// at a time, or a number no range holds, never shows a range that runs
// backwards or beyond the neutral's own range.
TEST(PulseLimits, TypingTheNeutralLeavesTheLimitsRangesAlone) {
    for (const char* typed : {"1620", "99999", "-5", "2147483648"}) {
        Editor ed;
        give_designed_captions(ed);
        std::vector<std::string> upper, lower;
        auto handler = ed.neutral.on_change;
        ed.neutral.on_change = [&] {
            handler();
            upper.push_back(ed.pulse_upper_label.caption);
            lower.push_back(ed.pulse_lower_label.caption);
        };
        type_text(ed, ed.neutral, typed, false);
        for (const std::string& caption : upper) EXPECT_EQ(caption, "脉冲上限(1500-2500)：") << typed;
        for (const std::string& caption : lower) EXPECT_EQ(caption, "脉冲下限(500-1500)：") << typed;
    }
}

TEST(UnitLabels, ClickFocusesTheFieldTheMarkSitsIn) {
    Editor ed;
    std::vector<std::string> requested;
    ed.on_focus_request = [&](Edit& e) { requested.push_back(e.name); };
    paste_text(ed, ed.max_duty, "120", false);  // focused, holding an invalid value
    ed.boost_unit.on_click();                   // the "μs" of the boost
    EXPECT_EQ(ed.focused, &ed.boost);
    EXPECT_EQ(ed.max_duty.text, "98") << "leaving the max duty commits it";
    ed.spd_unit.on_click();  // the "%" of SPD
    EXPECT_EQ(ed.focused, &ed.spd);
    EXPECT_EQ(requested, (std::vector<std::string>{"MDEdit", "BTEdit", "spdEdit"}));
    // Every mark has a field of its own, whose spinner has the mark's unit.
    for (const UnitLabel* u : ed.unit_labels) {
        ASSERT_NE(u->field, nullptr) << u->name;
        EXPECT_EQ(u->panel, u->field->panel) << u->name;
        EXPECT_EQ(u->visible, u->field->visible) << u->name;
        EXPECT_NE(value_spinner(ed, *u->field), nullptr) << u->name;
    }
}

TEST(Spinner, PositionQueryAndSet) {
    Editor ed;
    ed.max_duty.text = "120";
    EXPECT_EQ(query(ed.max_duty_spinner), 82);
    ed.max_duty.text = "abc";
    EXPECT_EQ(query(ed.max_duty_spinner), 82);
    EXPECT_EQ(ed.max_duty.text, "abc");
    // Setting the position it already has leaves even an invalid text alone.
    set_position(ed.max_duty_spinner, 82);
    EXPECT_EQ(ed.max_duty.text, "abc");
    set_position(ed.prot1_time_spinner, 0);
    EXPECT_EQ(ed.prot1_time_spinner.position, 1);
    EXPECT_EQ(ed.prot1_time_tenths.text, "1");
}

TEST(Edit, SameTextRunsNoHandlerAndHandlersNest) {
    Editor ed;
    int runs = 0;
    ed.left_angle.on_change = [&] { ++runs; };
    set_text(ed.left_angle, "128");
    EXPECT_EQ(runs, 0);
    set_text(ed.left_angle, "100");
    EXPECT_EQ(runs, 1);

    // Tenths -> dead band -> spinner -> tenths again, all inside one setter.
    set_text(ed.dead_band_tenths, "33");
    EXPECT_EQ(ed.dead_band.text, "3.3");
    EXPECT_EQ(ed.dead_band_spinner.position, 33);  // the nested query took the new text
    EXPECT_EQ(ed.dead_band_tenths.text, "33");
}

}  // namespace
}  // namespace kelvo
