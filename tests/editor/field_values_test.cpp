#include "editor/field_values.h"
#include "texts/values_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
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

// The block fields a listed field stands for: the one of the same name, and
// for max_duty the two bytes that carry it.
std::vector<const FieldDef*> block_fields_of(std::string_view name) {
    if (name == "max_duty") return {&field::max_duty_1, &field::max_duty_2};
    for (const FieldDef* f : AllFields)
        if (name == f->name) return {f};
    return {};
}

// Setting each listed field the way the command line does, on a fresh
// editor, changes the bits of that field in the encoded block and no other
// bits: every field reaches the block through its own control.
TEST(FieldValues, EachFieldReachesTheBlockThroughItsOwnControl) {
    Editor fresh;
    ConfigBlock defaults{};
    EncodeBlock(fresh, defaults);
    ConfigBlock covered{};
    std::vector<std::string> controls;
    for (const FieldControl& f : field_controls()) {
        if (f.kind == FieldControlKind::ServoKind) continue;  // the kind changes the units of many fields
        const std::vector<const FieldDef*> target = block_fields_of(f.field);
        ASSERT_FALSE(target.empty()) << f.field << " names no block field";
        // The control's own record of where its value is stored agrees.
        std::vector<const FieldDef*> stored;
        for (const FieldDef* d : f.stored)
            if (d != nullptr) stored.push_back(d);
        std::vector<const FieldDef*> sorted_target = target;
        std::sort(stored.begin(), stored.end());
        std::sort(sorted_target.begin(), sorted_target.end());
        EXPECT_EQ(stored, sorted_target) << f.field;
        const ConfigBlock allowed = mask_of(std::span<const FieldDef* const>(target.data(), target.size()));
        for (size_t i = 0; i < allowed.size(); ++i) covered[i] |= allowed[i];

        std::vector<std::string> values;
        if (f.kind == FieldControlKind::Check) values = {"1"};
        if (f.kind == FieldControlKind::List) values = {(fresh.*f.list).items.back()};
        if (f.kind == FieldControlKind::Edit) values = {"3", "7", "90", "200", "600", "1200", "1520", "2400"};
        bool changed = false;
        for (const std::string& value : values) {
            // A value inside the edit's own range, so that the handlers
            // keep it and no neighbouring field is moved to make room.
            const Spinner* range = f.kind == FieldControlKind::Edit ? (fresh.*f.edit).spinner : nullptr;
            if (range != nullptr && (std::stoi(value) < range->min || std::stoi(value) > range->max))
                continue;
            Editor ed;
            const AssignmentCheck check = check_assignment(ed, std::string(f.field) + "=" + value);
            ASSERT_TRUE(check.ok) << assignment_fault_text(check, ed);
            apply_assignment(ed, check.assignment);
            ConfigBlock block{};
            EncodeBlock(ed, block);
            if (block == defaults) continue;
            changed = true;
            for (size_t i = 0; i < block.size(); ++i)
                EXPECT_EQ((block[i] ^ defaults[i]) & ~allowed[i], 0)
                    << f.field << "=" << value << " changed byte " << i << " outside its field";
            break;
        }
        EXPECT_TRUE(changed) << "no value of " << f.field << " reached the block";
        controls.push_back(field_control_name(fresh, f));
    }
    // No two fields share a control, and every bit the editor writes (all
    // but the reserved runs, the fixed flags, the adapter binding and the
    // kind) belongs to some listed field.
    std::sort(controls.begin(), controls.end());
    EXPECT_EQ(std::adjacent_find(controls.begin(), controls.end()), controls.end());
    const ConfigBlock not_listed = mask_of({&field::fixed_flags, &field::adapter_id, &field::servo_kind});
    for (size_t i = 0; i < covered.size(); ++i)
        EXPECT_EQ(uint8_t(covered[i] | ReservedMask[i] | not_listed[i]), 0xFF) << "byte " << i;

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
    set_field(block, field::max_duty_2, 0xFF);  // 100 %, above the range: held at its top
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
    EXPECT_EQ(value_of(ed, "max_duty"), "98");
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
        EXPECT_NE(assignment_fault_text(r, ed).find(c.reason_part), std::string::npos)
            << c.text << ": " << assignment_fault_text(r, ed);
    }
    EXPECT_EQ(listing(ed), before);
}

TEST(FieldAssignments, WellFormedOnesResolveTheirTarget) {
    Editor ed;
    AssignmentCheck r = check_assignment(ed, "stretch=16");
    ASSERT_TRUE(r.ok) << assignment_fault_text(r, ed);
    EXPECT_EQ(r.assignment.list_index, 4);

    r = check_assignment(ed, "boost=a=b");  // split at the first '='; any text fits an edit
    ASSERT_TRUE(r.ok) << assignment_fault_text(r, ed);
    EXPECT_STREQ(r.assignment.field->field, "boost");
    EXPECT_EQ(r.assignment.value, "a=b");

    r = check_assignment(ed, "dead_band=");
    ASSERT_TRUE(r.ok) << assignment_fault_text(r, ed);
    EXPECT_EQ(r.assignment.value, "");

    // No text selects no item, as a list shows a code beyond its items.
    r = check_assignment(ed, "stretch=");
    ASSERT_TRUE(r.ok) << assignment_fault_text(r, ed);
    EXPECT_EQ(r.assignment.list_index, -1);

    r = check_assignment(ed, "prot2_cancle=1");
    ASSERT_TRUE(r.ok) << assignment_fault_text(r, ed);
    EXPECT_TRUE(r.assignment.on);
    r = check_assignment(ed, "servo_kind=gyro");
    ASSERT_TRUE(r.ok) << assignment_fault_text(r, ed);
    EXPECT_TRUE(r.assignment.on);
}

// The choices a field offers (what completion on the command line lists)
// are exactly the values its FIELD=VALUE takes, shown as the field shows
// them; an edit offers none, since it takes any text.
TEST(FieldAssignments, TheChoicesAreTheValuesAFieldTakes) {
    Editor ed;
    const std::vector<std::pair<const char*, std::vector<std::string>>> some = {
        {"servo_kind", {"servo", "gyro"}},
        {"stretch", {"1", "2", "4", "8", "16", "32"}},
        {"lock", {"N", "Y"}},
        {"reversion", {"0", "1"}},
        {"boost", {}},
    };
    for (const auto& [name, choices] : some)
        EXPECT_EQ(field_value_choices(ed, *find_field_control(name)), choices);
    for (const FieldControl& f : field_controls()) {
        SCOPED_TRACE(f.field);
        const std::vector<std::string> choices = field_value_choices(ed, f);
        EXPECT_EQ(choices.empty(), f.kind == FieldControlKind::Edit);
        for (const std::string& choice : choices) {
            const AssignmentCheck r = check_assignment(ed, std::string(f.field) + "=" + choice);
            EXPECT_TRUE(r.ok) << choice << ": " << assignment_fault_text(r, ed);
            Editor applied;
            apply_assignment(applied, r.assignment);
            EXPECT_EQ(field_value(applied, f), choice);
        }
        if (f.kind != FieldControlKind::Edit) {
            EXPECT_FALSE(check_assignment(ed, std::string(f.field) + "=x").ok) << "nothing else";
        }
    }
}

// Applies the assignments in order, as encode does; fails the test on any
// that is refused.
void apply_all(Editor& ed, const std::vector<std::string>& texts) {
    for (const std::string& t : texts) {
        const AssignmentCheck r = check_assignment(ed, t);
        ASSERT_TRUE(r.ok) << t << ": " << assignment_fault_text(r, ed);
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
        // Then the value is brought into its range, and a text that is no
        // number gives the last valid value.
        {{"max_duty=120"}, "max_duty", "98"},
        {{"max_duty=abc"}, "max_duty", "82"},
        {{"uncontrolled_pos=3000"}, "uncontrolled_pos", "2500"},
        {{"uncontrolled_pos=777"}, "uncontrolled_pos", "777"},
        {{"prot1_time=150"}, "prot1_time", "100"},
        {{"prot1_time=0"}, "prot1_time", "0.1"},
        {{"left_angle=300"}, "left_angle", "255"},
        {{"left_angle=abc"}, "left_angle", "128"},
        {{"neutral=700"}, "neutral", "1360"},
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
    EXPECT_EQ(ed.ranges_in_force, kelvo::RangesInForce::Gyro);
    EXPECT_EQ(value_of(ed, "servo_kind"), "gyro");
    EXPECT_EQ(ed.dead_band_spinner.max, 65);
    apply_all(ed, {"servo_kind=gyro"});
    EXPECT_EQ(ed.dead_band_spinner.max, 65);  // a click on the checked button changes nothing
    apply_all(ed, {"servo_kind=servo"});
    EXPECT_EQ(ed.ranges_in_force, kelvo::RangesInForce::Ordinary);
    EXPECT_EQ(ed.dead_band_spinner.max, 130);
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// A list set to no item encodes as an opened file with an unknown code is
// saved again: stretch's three bits all set.
TEST(FieldAssignments, ANoItemListSavesAsAnOpenedUnknownCode) {
    ConfigBlock unknown = ReferenceBlock;
    set_field(unknown, field::stretch, 6);
    Editor opened;
    DecodeBlock(opened, unknown);
    ASSERT_EQ(value_of(opened, "stretch"), "");
    ConfigBlock saved{};
    EncodeBlock(opened, saved);

    Editor ed;
    apply_all(ed, {"stretch=16", "stretch="});
    EXPECT_EQ(value_of(ed, "stretch"), "");
    ConfigBlock block{};
    EncodeBlock(ed, block);
    EXPECT_EQ(get_field(block, field::stretch), 7u);
    EXPECT_EQ(block, saved);
}

std::vector<FieldAssignment> checked(const Editor& ed, const std::vector<std::string>& texts) {
    std::vector<FieldAssignment> out;
    for (const std::string& t : texts) {
        const AssignmentCheck r = check_assignment(ed, t);
        EXPECT_TRUE(r.ok) << t << ": " << assignment_fault_text(r, ed);
        out.push_back(r.assignment);
    }
    return out;
}

// The pulse limits wait for a neutral that comes after them, but never
// across a kind switch, which converts what came before it; everything else
// keeps its place.
TEST(FieldAssignments, PulseLimitsAreAppliedAfterALaterNeutral) {
    struct Case {
        std::vector<std::string> given;
        std::vector<size_t> order;
        std::vector<std::pair<const char*, const char*>> shown;
    };
    const Case cases[] = {
        {{"pulse_lower=1550", "pulse_upper=1700", "neutral=1600"},
         {2, 0, 1},
         {{"pulse_lower", "1550"}, {"pulse_upper", "1700"}, {"neutral", "1600"}}},
        {{"boost=1500", "pulse_lower=1550", "lock=Y", "neutral=1600", "spd=5"},
         {0, 2, 3, 1, 4},
         {{"pulse_lower", "1550"}, {"neutral", "1600"}}},
        // The last neutral of the stretch is the one a limit waits for.
        {{"pulse_lower=1550", "neutral=1400", "neutral=1600"}, {1, 2, 0}, {{"pulse_lower", "1550"}}},
        // A neutral given first needs nothing moved.
        {{"neutral=1600", "pulse_lower=1550"}, {0, 1}, {{"pulse_lower", "1550"}}},
        // The kind switch halves the limit; the neutral after it is gyro.
        {{"pulse_lower=1400", "servo_kind=gyro", "neutral=760"},
         {0, 1, 2},
         {{"pulse_lower", "700"}, {"neutral", "760"}}},
        {{"servo_kind=gyro", "pulse_upper=1200", "neutral=800"}, {0, 2, 1}, {{"pulse_upper", "1200"}}},
    };
    for (const Case& c : cases) {
        Editor ed;
        const std::vector<FieldAssignment> list = checked(ed, c.given);
        EXPECT_EQ(applying_order(list), c.order) << c.given.front();
        std::vector<std::string> reported;
        apply_assignments(ed, list, [&](const FieldAssignment& a, const CommitResult& r) {
            if (r.change != CommitChange::None) reported.push_back(a.field->field);
        });
        for (const auto& [field, value] : c.shown) EXPECT_EQ(value_of(ed, field), value) << c.given.front();
        EXPECT_TRUE(reported.empty()) << reported.front();
    }
    // In the given order the limit would have been held at the old neutral.
    Editor typed;
    apply_all(typed, {"pulse_lower=1550", "neutral=1600"});
    EXPECT_EQ(value_of(typed, "pulse_lower"), "1500");
}

// A listed assignment (from a values file) leaves a field that shows its
// value already as it is; a typed one commits it.
TEST(FieldAssignments, AListedValueTheFieldShowsChangesNothing) {
    Editor ed;
    ASSERT_EQ(value_of(ed, "prot1_time"), "0");
    std::vector<FieldAssignment> list = checked(ed, {"prot1_time=0", "boost=1234"});
    for (FieldAssignment& a : list) a.listed = true;
    apply_assignments(ed, list);
    EXPECT_EQ(value_of(ed, "prot1_time"), "0");
    EXPECT_EQ(value_of(ed, "boost"), "1230") << "a value the field does not show yet is committed";

    Editor typed;
    apply_all(typed, {"prot1_time=0"});
    EXPECT_EQ(value_of(typed, "prot1_time"), "0.1");
}

}  // namespace
}  // namespace kelvo
