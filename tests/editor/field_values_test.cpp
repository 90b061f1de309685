#include "editor/field_values.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/codec.h"
#include "editor/config_block.h"

namespace kelvo {
namespace {

std::string listing(const Editor& ed) {
    std::string out;
    for (const FieldLine& l : field_lines(ed)) out += l.field + "=" + l.value + "\n";
    return out;
}

std::string value_of(const Editor& ed, const char* field) {
    const FieldControl* f = find_field_control(field);
    EXPECT_NE(f, nullptr) << field;
    return f ? field_value(ed, *f) : std::string("<no such field>");
}

TEST(FieldValues, EveryFieldIsCarriedByItsOwnControl) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"servo_kind", "ServoSel"},
        {"max_duty", "MDEdit"},
        {"boost", "BTEdit"},
        {"stretch", "STBox"},
        {"Soft_Start", "Soft_StartCheck"},
        {"k20_sel", "k20_selCheck"},
        {"spd_sel", "spd_selCheck"},
        {"dead_band", "DBEdit"},
        {"lock", "RSTBox"},
        {"allow_uncontrolled", "unconenCheck"},
        {"pulse_lower", "SRLEdit"},
        {"pulse_upper", "SRUEdit"},
        {"neutral", "NeuEdit"},
        {"reversion", "eedirCheck"},
        {"uncontrolled_pos", "unconposEdit"},
        {"uncontrolled_time", "uncontimeEdit"},
        {"left_angle", "poslEdit"},
        {"right_angle", "poshEdit"},
        {"prot1_cancle", "prot1_cancleCheck"},
        {"prot2_cancle", "prot2_cancleCheck"},
        {"prot1en", "prot1enCheck"},
        {"prot2en", "prot2enCheck"},
        {"prot1_time", "prot1_timeEdit"},
        {"prot2_time", "prot2_timeEdit"},
        {"prot1_pwm", "prot1_pwmEdit"},
        {"prot2_pwm", "prot2_pwmEdit"},
        {"prot_pot_err", "prot_pot_errBox"},
        {"pot_sam_times", "pot_sam_timesEdit"},
        {"prot_pwm_err", "prot_pwm_errBox"},
        {"spd", "spdEdit"},
    };
    Editor ed;
    const auto fields = field_controls();
    ASSERT_EQ(fields.size(), expected.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].field, expected[i].first) << "position " << i;
        EXPECT_EQ(field_control_name(ed, fields[i]), expected[i].second) << fields[i].field;
        EXPECT_EQ(find_field_control(expected[i].first), &fields[i]);
    }
    EXPECT_EQ(find_field_control("max_duty_1"), nullptr);
    EXPECT_EQ(find_field_control("Boost"), nullptr);
    EXPECT_EQ(find_field_control(""), nullptr);
}

TEST(FieldValues, FreshEditorShowsTheDesignedDefaults) {
    Editor ed;
    EXPECT_EQ(listing(ed),
              "servo_kind=servo\nmax_duty=82\nboost=1000\nstretch=4\nSoft_Start=0\nk20_sel=0\nspd_sel=0\n"
              "dead_band=6.0\nlock=N\nallow_uncontrolled=0\npulse_lower=1000\npulse_upper=2000\n"
              "neutral=1500\nreversion=0\nuncontrolled_pos=500\nuncontrolled_time=2\nleft_angle=128\n"
              "right_angle=128\nprot1_cancle=0\nprot2_cancle=0\nprot1en=0\nprot2en=0\nprot1_time=0\n"
              "prot2_time=0\nprot1_pwm=0\nprot2_pwm=0\nprot_pot_err=0\npot_sam_times=0\nprot_pwm_err=0\n"
              "spd=0\n");
}

TEST(FieldValues, DecodedGyroBlockShowsTheVisibleTexts) {
    ConfigBlock block{};
    set_field(block, field::servo_kind, 1);
    set_field(block, field::max_duty_2, 0xFF);  // 100 %, outside the spinner's range, shown as is
    set_field(block, field::boost, 2);          // 2 x 6.25 + 25 = 37.5 -> 38
    set_field(block, field::stretch, 6);        // not an item: nothing selected
    set_field(block, field::dead_band, 65 - 32);
    set_field(block, field::lock, 1);
    set_field(block, field::k20_sel, 1);
    set_field(block, field::prot1en, 1);
    set_field(block, field::prot_pot_err, 0b0111);
    set_field(block, field::prot_pwm_err, 0xFF);
    set_field(block, field::prot1_time, 25);
    set_field(block, field::neutral, 3456);
    set_field(block, field::pulse_lower, 1250);
    set_field(block, field::pulse_upper, 2500);
    set_field(block, field::uncontrolled_time, 30);
    set_field(block, field::spd, 1005);

    Editor ed;
    DecodeBlock(ed, block);
    EXPECT_EQ(value_of(ed, "servo_kind"), "gyro");
    EXPECT_EQ(value_of(ed, "max_duty"), "100");
    EXPECT_EQ(value_of(ed, "boost"), "38");
    EXPECT_EQ(value_of(ed, "stretch"), "");
    EXPECT_EQ(value_of(ed, "dead_band"), "3.2");
    EXPECT_EQ(value_of(ed, "lock"), "Y");
    EXPECT_EQ(value_of(ed, "k20_sel"), "1");
    EXPECT_EQ(value_of(ed, "spd_sel"), "0");
    EXPECT_EQ(value_of(ed, "prot1en"), "1");
    EXPECT_EQ(value_of(ed, "prot_pot_err"), "3");
    EXPECT_EQ(value_of(ed, "prot_pwm_err"), "8");
    EXPECT_EQ(value_of(ed, "prot1_time"), "2.5");
    EXPECT_EQ(value_of(ed, "neutral"), "750");
    EXPECT_EQ(value_of(ed, "pulse_lower"), "500");
    EXPECT_EQ(value_of(ed, "pulse_upper"), "1000");
    EXPECT_EQ(value_of(ed, "uncontrolled_time"), "1.5");
    EXPECT_EQ(value_of(ed, "spd"), "100");
    // The listing is the same values, one per field.
    const std::string text = listing(ed);
    EXPECT_NE(text.find("\nstretch=\nSoft_Start=0\n"), std::string::npos) << text;
}

TEST(FieldAssignments, MalformedOnesAreRefusedWithTheirReason) {
    struct Case {
        const char* text;
        const char* reason_part;
    };
    const Case cases[] = {
        {"boost", "FIELD=VALUE"},
        {"", "FIELD=VALUE"},
        {"=5", "unknown field ''"},
        {"Boost=5", "unknown field 'Boost'"},
        {"max_duty_1=50", "unknown field 'max_duty_1'"},
        {"MDEdit=50", "unknown field 'MDEdit'"},
        {"stretch=3", "stretch has no item '3'"},
        {"stretch=", "stretch has no item ''"},
        {"stretch= 4", "stretch has no item ' 4'"},
        {"lock=n", "lock has no item 'n'"},
        {"prot_pot_err=13", "prot_pot_err has no item '13'"},
        {"prot_pwm_err=9", "prot_pwm_err has no item '9'"},
        {"prot1en=2", "prot1en takes 0 or 1"},
        {"prot1en=", "prot1en takes 0 or 1"},
        {"reversion=true", "reversion takes 0 or 1"},
        {"servo_kind=Gyro", "servo_kind takes servo or gyro"},
        {"servo_kind=1", "servo_kind takes servo or gyro"},
    };
    Editor ed;
    const std::string before = listing(ed);
    for (const Case& c : cases) {
        const AssignmentCheck r = check_assignment(ed, c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_NE(r.reason.find(c.reason_part), std::string::npos) << c.text << ": " << r.reason;
    }
    EXPECT_EQ(listing(ed), before);
}

TEST(FieldAssignments, WellFormedOnesResolveTheirTarget) {
    Editor ed;
    AssignmentCheck r = check_assignment(ed, "stretch=16");
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.assignment.list_index, 4);

    r = check_assignment(ed, "boost=a=b");  // split at the first '='; any text fits an edit
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_STREQ(r.assignment.field->field, "boost");
    EXPECT_EQ(r.assignment.value, "a=b");

    r = check_assignment(ed, "dead_band=");
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.assignment.value, "");

    r = check_assignment(ed, "prot2_cancle=1");
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(r.assignment.on);
    r = check_assignment(ed, "servo_kind=gyro");
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(r.assignment.on);
}

// Applies the assignments in order, as encode does; fails the test on any
// that is refused.
void apply_all(Editor& ed, const std::vector<std::string>& texts) {
    for (const std::string& t : texts) {
        const AssignmentCheck r = check_assignment(ed, t);
        ASSERT_TRUE(r.ok) << t << ": " << r.reason;
        apply_assignment(ed, r.assignment);
    }
}

TEST(FieldAssignments, ApplyAsAUserWouldInTheWindow) {
    struct Case {
        std::vector<std::string> assignments;
        const char* field;
        const char* shown;
    };
    const Case cases[] = {
        // The change handler clamps as the text arrives.
        {{"pot_sam_times=300"}, "pot_sam_times", "255"},
        {{"pot_sam_times=12.5"}, "pot_sam_times", "0"},
        {{"dead_band=20"}, "dead_band", "13.0"},
        {{"dead_band=5"}, "dead_band", "5.0"},
        // Exit handlers run because the focus leaves the field.
        {{"servo_kind=gyro", "boost=1237"}, "boost", "1235"},
        {{"boost=1234"}, "boost", "1230"},
        {{"boost=4000"}, "boost", "3000"},
        {{"max_duty=120"}, "max_duty", "82"},
        {{"uncontrolled_pos=3000"}, "uncontrolled_pos", "2500"},
        {{"uncontrolled_pos=777"}, "uncontrolled_pos", "777"},
        {{"prot1_time=150"}, "prot1_time", "100"},
        {{"prot1_time=0"}, "prot1_time", "0.1"},
        // Fields without handlers keep the text as given.
        {{"left_angle=abc"}, "left_angle", "abc"},
        // The kind switch converts the texts.
        {{"servo_kind=gyro"}, "neutral", "750"},
        {{"servo_kind=gyro", "servo_kind=servo"}, "dead_band", "6.0"},
        {{"servo_kind=servo"}, "boost", "1000"},
        // Lists and check boxes; the last assignment wins.
        {{"stretch=32"}, "stretch", "32"},
        {{"lock=Y", "lock=N"}, "lock", "N"},
        {{"prot_pwm_err=8"}, "prot_pwm_err", "8"},
        {{"spd_sel=1"}, "spd_sel", "1"},
        {{"spd_sel=1", "spd_sel=0"}, "spd_sel", "0"},
    };
    for (const Case& c : cases) {
        Editor ed;
        apply_all(ed, c.assignments);
        EXPECT_EQ(value_of(ed, c.field), c.shown) << c.assignments.back();
        EXPECT_EQ(ed.focused, nullptr) << "the focus is left after " << c.assignments.back();
    }
}

TEST(FieldAssignments, KindClickRunsTheSwitchOnlyWhenItChanges) {
    Editor ed;
    apply_all(ed, {"servo_kind=gyro"});
    EXPECT_EQ(ed.ServoKind, 1);
    EXPECT_EQ(value_of(ed, "servo_kind"), "gyro");
    EXPECT_EQ(ed.DBUpDown.Max, 65);
    apply_all(ed, {"servo_kind=gyro"});
    EXPECT_EQ(ed.DBUpDown.Max, 65);  // a click on the checked button changes nothing
    apply_all(ed, {"servo_kind=servo"});
    EXPECT_EQ(ed.ServoKind, 0);
    EXPECT_EQ(ed.DBUpDown.Max, 130);
}

}  // namespace
}  // namespace kelvo
