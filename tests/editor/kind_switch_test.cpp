// The servo-kind switch and the decoder's kind handling.
#include <gtest/gtest.h>

#include <functional>

#include "editor/codec.h"
#include "editor/commit.h"
#include "editor/editor.h"
#include "editor/handlers.h"
#include "editor/numtext.h"
#include "texts/designed_captions.h"

namespace kelvo {
namespace {

// Bounds and step of a spinner, compared as one value so that a mismatch prints whole, as in
// "4..130 step 2". The numbers are in the spinner's own units: for a field shown with one decimal
// they are tenths, so 4..130 means 0.4 to 13.0.
struct Range {
    int min, max, inc;
};

Range range(const Spinner& s) { return {s.min, s.max, s.step}; }
bool operator==(Range a, Range b) { return a.min == b.min && a.max == b.max && a.inc == b.inc; }
std::ostream& operator<<(std::ostream& o, Range r) {
    return o << r.min << ".." << r.max << " step " << r.inc;
}

// Copies of the texts, so a snapshot taken after one click keeps its values through the next.
struct Visible {
    std::string db, bt, sru, srl, neu, unconpos;
};

// The initialisers follow the order in which Visible declares its members. All six are strings, so
// a swapped pair would still compile and only the expectations would tell.
Visible visible(const Editor& ed) {
    return {ed.dead_band.text,   ed.boost.text,   ed.pulse_upper.text,
            ed.pulse_lower.text, ed.neutral.text, ed.uncontrolled_pos.text};
}

void expect_ordinary_ranges(Editor& ed) {
    EXPECT_EQ(range(ed.dead_band_spinner), (Range{4, 130, 2}));
    EXPECT_EQ(range(ed.boost_spinner), (Range{50, 3000, 10}));
    EXPECT_EQ(range(ed.neutral_spinner), (Range{1360, 1640, 20}));
    EXPECT_EQ(ed.pulse_lower_spinner.min, 500);
    EXPECT_EQ(ed.pulse_lower_spinner.step, 10);
    EXPECT_EQ(ed.pulse_upper_spinner.max, 2500);
    EXPECT_EQ(ed.pulse_upper_spinner.step, 10);
    EXPECT_EQ(range(ed.uncontrolled_time_spinner), (Range{4, 130, 2}));
    EXPECT_EQ(range(ed.uncontrolled_pos_spinner), (Range{500, 2500, 1}));
}

TEST(KindSwitch, StartUpClickOnServoChangesNothing) {
    Editor ed;
    click(ed.ordinary_button);
    EXPECT_EQ(ed.ranges_in_force, kelvo::RangesInForce::Ordinary);
    EXPECT_EQ(visible(ed).db, "6.0");
    expect_ordinary_ranges(ed);
}

TEST(KindSwitch, ToGyroAndBack) {
    Editor ed;
    // Its range labels as the window shows them before a language is applied.
    give_designed_captions(ed);
    click(ed.gyro_button);
    EXPECT_EQ(ed.ranges_in_force, kelvo::RangesInForce::Gyro);
    EXPECT_TRUE(ed.gyro_button.checked);
    EXPECT_FALSE(ed.ordinary_button.checked);
    const Visible g = visible(ed);
    EXPECT_EQ(g.db, "3.0");
    EXPECT_EQ(g.bt, "500");
    EXPECT_EQ(g.sru, "1000");
    EXPECT_EQ(g.srl, "500");
    EXPECT_EQ(g.neu, "750");
    EXPECT_EQ(g.unconpos, "250");
    EXPECT_EQ(range(ed.dead_band_spinner), (Range{2, 65, 1}));
    EXPECT_EQ(range(ed.boost_spinner), (Range{25, 1500, 5}));
    EXPECT_EQ(range(ed.neutral_spinner), (Range{680, 820, 10}));
    EXPECT_EQ(ed.pulse_lower_spinner.min, 250);
    EXPECT_EQ(ed.pulse_upper_spinner.max, 1250);
    EXPECT_EQ(range(ed.uncontrolled_time_spinner), (Range{4, 65, 1}));
    EXPECT_EQ(range(ed.uncontrolled_pos_spinner), (Range{250, 1250, 1}));
    EXPECT_EQ(ed.dead_band_label.caption, "死区(0.2-6.5)：");
    EXPECT_EQ(ed.boost_label.caption, "步长(25-1500)：");
    EXPECT_EQ(ed.uncontrolled_time_label.caption, "失控时间(0.4-6.5)：");
    EXPECT_EQ(ed.uncontrolled_time.text, "2") << "seconds are not converted";
    EXPECT_FALSE(ed.pulse_upper.red);

    click(ed.ordinary_button);
    EXPECT_EQ(ed.ranges_in_force, kelvo::RangesInForce::Ordinary);
    const Visible o = visible(ed);
    EXPECT_EQ(o.db, "6.0");
    EXPECT_EQ(o.bt, "1000");
    EXPECT_EQ(o.sru, "2000");
    EXPECT_EQ(o.srl, "1000");
    EXPECT_EQ(o.neu, "1500");
    EXPECT_EQ(o.unconpos, "500");
    expect_ordinary_ranges(ed);
    EXPECT_EQ(ed.dead_band_label.caption, "死区(0.4-13)：");
}

TEST(KindSwitch, ConvertedValuesTakeTheNewKindsRanges) {
    // Each row starts in the kind opposite to the click. Conversion works in the field's own units
    // and the result is held to the new range: 6.5 is 65 tenths, half is 32.5, which rounds to the
    // even 32 and shows as 3.2. The seconds skip the halving, so 9.8 is only cut from 98 tenths to
    // the gyro's top of 65.
    struct Case {
        bool to_gyro;
        const char* edit;
        const char* before;
        const char* after;
    } cases[] = {
        {false, "DBEdit", "3.2", "6.4"},  // twice the gyro's, in tenths
        {false, "DBEdit", "5.0", "10.0"},
        {false, "DBEdit", "6.4", "12.8"},
        {true, "DBEdit", "12.8", "6.4"},
        {true, "DBEdit", "0.6", "0.3"},
        {true, "DBEdit", "1.2", "0.6"},
        {true, "DBEdit", "6.5", "3.2"},  // 3.25: 32.5 tenths, tie to even
        {true, "BTEdit", "75", "38"},    // 37.5, tie to even
        {false, "BTEdit", "44", "88"},
        {true, "unconposEdit", "x", "250"},  // no number: the spinner's last position
        {false, "unconposEdit", "x", "500"},
        {true, "uncontimeEdit", "9.8", "6.5"},  // seconds stay seconds, inside the gyro's range
        {true, "uncontimeEdit", "3", "3"},      // and keep their text where they fit
        {true, "NeuEdit", "1640", "820"},
        {false, "SRUEdit", "1250", "2500"},
    };
    for (const Case& c : cases) {
        Editor ed;
        // An editor starts as ordinary, so a row that switches to ordinary needs the gyro kind in
        // force first; otherwise the click under test would convert nothing.
        if (!c.to_gyro) click(ed.gyro_button);
        Edit& e = *find_edit(ed, c.edit);
        e.text = c.before;  // as it stands before the click
        click(c.to_gyro ? ed.gyro_button : ed.ordinary_button);
        EXPECT_EQ(e.text, c.after) << c.edit << " " << c.before;
    }
}

TEST(KindSwitch, TheDeadBandIsWrittenOnceInItsNewForm) {
    // No text of the old kind's form or range passes on the way: the dead
    // band receives its converted value only, seen from a handler that
    // records every text it receives.
    Editor ed;
    // Set before the recorder goes in, so the starting text is not among those seen.
    ed.dead_band.text = "6.5";
    std::vector<std::string> seen;
    // The editor's own handler is copied out and called from the recorder. Calling
    // ed.dead_band.on_change from inside would re-enter the recorder without end, and leaving the
    // call out would cut the editor off from the change.
    auto handler = ed.dead_band.on_change;
    ed.dead_band.on_change = [&] {
        seen.push_back(ed.dead_band.text);
        handler();
    };
    click(ed.gyro_button);
    // Exactly one entry: 65 tenths halve to 32.5, and the tie goes to 32. An intermediate write
    // would show up here as a further entry, even if the final text were right.
    EXPECT_EQ(seen, std::vector<std::string>{"3.2"});
}

// Every value of either kind's range comes back unchanged after a switch and
// a switch back with no edit in between: each gyro value, which is half an
// ordinary one; each ordinary value, also the odd ones the gyro shows at its
// nearest step; and the seconds the gyro's range holds at its top.
TEST(KindSwitch, EveryValueComesBack) {
    struct Field {
        const char* edit;
        bool tenths;
    } fields[] = {{"DBEdit", true},   {"BTEdit", false},       {"NeuEdit", false},     {"SRUEdit", false},
                  {"SRLEdit", false}, {"unconposEdit", false}, {"uncontimeEdit", true}};
    auto text_of = [](long long units, bool tenths) {
        return tenths ? fixed_text(float(units * 0.1L), '.') : int_text(units);
    };
    for (bool from_gyro : {true, false}) {
        for (const Field& f : fields) {
            Editor probe;
            if (from_gyro) click(probe.gyro_button);
            Spinner& range = *value_spinner(probe, *find_edit(probe, f.edit));
            int checked = 0;
            for (long long v = range.min; v <= range.max; ++v) {
                Editor ed;
                if (from_gyro) click(ed.gyro_button);
                Edit& e = *find_edit(ed, f.edit);
                set_text(e, text_of(v, f.tenths));
                const std::string shown = e.text;
                click(from_gyro ? ed.ordinary_button : ed.gyro_button);
                click(from_gyro ? ed.gyro_button : ed.ordinary_button);
                EXPECT_EQ(e.text, shown) << f.edit << (from_gyro ? " gyro " : " ordinary ") << v;
                ++checked;
            }
            EXPECT_GT(checked, 10) << f.edit;
        }
    }
}

// The gyro cannot show half a microsecond: a switch there shows each odd
// value at the gyro's nearest step (ties to even), and a file saved then
// holds those steps; the switch back with no edit in between gives the
// values from before back exactly, and saves the block from before.
TEST(KindSwitch, ThereAndBackKeepsOddValuesWhileTheGyroShowsItsSteps) {
    struct Value {
        const char* edit;
        const char* ordinary;
        const char* gyro;  // the nearest gyro step
    } values[] = {
        {"unconposEdit", "777", "388"},   // 388.5
        {"NeuEdit", "1501", "750"},       // 750.5
        {"SRLEdit", "1001", "500"},       // 500.5
        {"SRUEdit", "1999", "1000"},      // 999.5
        {"DBEdit", "5.5", "2.8"},         // 2.75
        {"uncontimeEdit", "9.8", "6.5"},  // the gyro's range ends at 6.5 s
    };
    Editor ed;
    for (const Value& v : values) paste_text(ed, *find_edit(ed, v.edit), v.ordinary, true);
    ConfigBlock ordinary{};
    EncodeBlock(ed, ordinary);

    // A gyro editor with the gyro's values typed in saves what the switch
    // shows.
    Editor typed_gyro;
    click(typed_gyro.gyro_button);
    for (const Value& v : values) paste_text(typed_gyro, *find_edit(typed_gyro, v.edit), v.gyro, true);
    ConfigBlock gyro_steps{};
    EncodeBlock(typed_gyro, gyro_steps);

    for (int round = 0; round < 2; ++round) {
        click(ed.gyro_button);
        for (const Value& v : values)
            EXPECT_EQ(find_edit(ed, v.edit)->text, v.gyro) << v.edit << " round " << round;
        ConfigBlock saved{};
        EncodeBlock(ed, saved);
        EXPECT_EQ(saved, gyro_steps) << "round " << round;
        click(ed.ordinary_button);
        for (const Value& v : values)
            EXPECT_EQ(find_edit(ed, v.edit)->text, v.ordinary) << v.edit << " round " << round;
        EncodeBlock(ed, saved);
        EXPECT_EQ(saved, ordinary) << "round " << round;
    }

    // The same for a 1555 us neutral (777.5) and values opened from a block:
    // a boost of 75 us (code 2, shown as 38) and a pulse limit of 1001 us.
    ConfigBlock block = ReferenceBlock;
    set_field(block, field::neutral, 5 * 1555 - 4044);
    set_field(block, field::boost, 2);
    set_field(block, field::pulse_lower, 1251);
    Editor opened;
    DecodeBlock(opened, block);
    ASSERT_EQ(opened.boost.text, "75");
    click(opened.gyro_button);
    EXPECT_EQ(opened.neutral.text, "778");
    EXPECT_EQ(opened.boost.text, "38");
    EXPECT_EQ(opened.pulse_lower.text, "500");
    click(opened.ordinary_button);
    EXPECT_EQ(opened.neutral.text, "1555");
    EXPECT_EQ(opened.boost.text, "75");
    EXPECT_EQ(opened.pulse_lower.text, "1001");
    ConfigBlock again{};
    EncodeBlock(opened, again);
    EXPECT_EQ(again, block);
}

// What the switch showed is the user's value once the user changes it: an
// edit in between, also one that comes back to the shown value later, and a
// block opened in between are converted by the switch back. Leaving the
// field, or typing the value it shows again, is no change.
TEST(KindSwitch, AnEditInBetweenIsConverted) {
    struct Case {
        const char* what;
        std::vector<const char*> typed;  // committed one after the other in the gyro kind
        bool open_gyro_block;            // a gyro block holding 388 us opened instead
        const char* back;
    } cases[] = {
        {"no edit", {}, false, "777"},
        {"left as it is", {"388"}, false, "777"},
        {"another value", {"390"}, false, "780"},
        {"another value, then the shown one", {"390", "388"}, false, "776"},
        {"a text that is no number", {"abc"}, false, "777"},
        {"a block opened", {}, true, "776"},
    };
    for (const Case& c : cases) {
        Editor ed;
        paste_text(ed, ed.uncontrolled_pos, "777", true);
        click(ed.gyro_button);
        ASSERT_EQ(ed.uncontrolled_pos.text, "388");
        for (const char* text : c.typed) paste_text(ed, ed.uncontrolled_pos, text, true);
        if (c.open_gyro_block) {
            ConfigBlock b = ReferenceBlock;
            set_field(b, field::servo_kind, 1);
            set_field(b, field::uncontrolled_pos, 970);  // 388 us
            DecodeBlock(ed, b);
            ASSERT_EQ(ed.uncontrolled_pos.text, "388");
        }
        click(ed.ordinary_button);
        EXPECT_EQ(ed.uncontrolled_pos.text, c.back) << c.what;
    }
}

// A block just stored from the editor (a Save, a Write, an Initialize in
// the gyro kind) and shown again is no edit when it shows what the editor
// showed: the switch back still gives 777. A block that shows anything
// else, and any block opened or read (DecodeBlock), is the editor's new
// content, and the switch back converts it.
TEST(KindSwitch, ABlockStoredFromTheEditorAndShownAgainIsNoEdit) {
    struct Case {
        const char* what;
        std::function<void(ConfigBlock&)> stored;  // what was stored, from the editor's block
        bool extended_shown;                       // the extended panel is on the screen
        bool as_stored;                            // shown by decode_stored_block, else DecodeBlock
        const char* back;
    } cases[] = {
        {"saved as it is", [](ConfigBlock&) {}, false, true, "777"},
        {"written, the servo keeping its protection time",
         [](ConfigBlock& b) { set_field(b, field::prot1_time, 25); }, false, true, "777"},
        {"written, the servo bound to the adapter",
         [](ConfigBlock& b) { set_field(b, field::adapter_id, 5); }, false, true, "777"},
        {"the protection time differs where it is shown",
         [](ConfigBlock& b) { set_field(b, field::prot1_time, 25); }, true, true, "776"},
        {"another right angle", [](ConfigBlock& b) { set_field(b, field::right_angle, 7); }, false, true,
         "776"},
        {"opened, though the same", [](ConfigBlock&) {}, false, false, "776"},
    };
    for (const Case& c : cases) {
        Editor ed;
        ed.extended_panel_visible = c.extended_shown;
        paste_text(ed, ed.uncontrolled_pos, "777", true);
        click(ed.gyro_button);
        ASSERT_EQ(ed.uncontrolled_pos.text, "388");
        ConfigBlock stored{};
        EncodeBlock(ed, stored);
        c.stored(stored);
        if (c.as_stored)
            decode_stored_block(ed, stored);
        else
            DecodeBlock(ed, stored);
        ASSERT_EQ(ed.uncontrolled_pos.text, "388") << c.what;
        // What was stored is the gyro's step, whatever the switch back shows.
        EXPECT_EQ(get_field(stored, field::uncontrolled_pos), 970u) << c.what;
        click(ed.ordinary_button);
        EXPECT_EQ(ed.uncontrolled_pos.text, c.back) << c.what;
    }
}

// After any switch every field holds a value inside the range its label
// shows, and what is shown is what is stored: the block decodes to the same
// texts.
TEST(KindSwitch, EveryFieldEndsInsideTheRangeItsLabelShows) {
    for (bool to_gyro : {true, false}) {
        for (bool at_top : {true, false}) {
            Editor ed;
            if (!to_gyro) click(ed.gyro_button);
            for (Edit* e : ed.edits) {
                Spinner* s = value_spinner(ed, *e);
                if (s == nullptr || e == &ed.pulse_lower || e == &ed.pulse_upper) continue;
                bool tenths = false;
                value_spinner(ed, *e, &tenths);
                const long long v = at_top ? s->max : s->min;
                set_text(*e, tenths ? fixed_text(float(v * 0.1L), '.') : int_text(v));
            }
            click(to_gyro ? ed.gyro_button : ed.ordinary_button);
            for (Edit* e : ed.edits) {
                bool tenths = false;
                Spinner* s = value_spinner(ed, *e, &tenths);
                if (s == nullptr) continue;
                const std::optional<long long> units = field_units(ed, *e, e->text);
                ASSERT_TRUE(units.has_value()) << e->name << " " << e->text;
                EXPECT_GE(*units, s->min) << e->name << " " << e->text;
                EXPECT_LE(*units, s->max) << e->name << " " << e->text;
            }
            ConfigBlock stored{};
            EncodeBlock(ed, stored);
            Editor opened;
            DecodeBlock(opened, stored);
            for (size_t i = 0; i < ed.edits.size(); ++i) {
                if (value_spinner(ed, *ed.edits[i]) == nullptr) continue;
                const bool prot = std::string(ed.edits[i]->name).starts_with("prot");
                if (prot) continue;  // the designed "0" of the protection times is no range value
                EXPECT_EQ(field_units(opened, *opened.edits[i], opened.edits[i]->text),
                          field_units(ed, *ed.edits[i], ed.edits[i]->text))
                    << ed.edits[i]->name << (to_gyro ? " to gyro" : " to ordinary")
                    << (at_top ? " top" : " bottom");
            }
        }
    }
}

TEST(DecodeBlock, GyroBlockWhileOrdinaryIsShown) {
    Editor ed;
    // Its range labels as the window shows them before a language is applied.
    give_designed_captions(ed);
    ConfigBlock b = ReferenceBlock;
    set_field(b, field::servo_kind, 1);
    set_field(b, field::dead_band, 35);  // 6.5 - 3.5 = 3.0 us
    set_field(b, field::boost, 76);
    set_field(b, field::pulse_lower, 2500);  // 1000 us
    set_field(b, field::pulse_upper, 5000 & 0xFFF);
    set_field(b, field::neutral, 3456);
    set_field(b, field::uncontrolled_pos, 1250);  // 500 us
    set_field(b, field::uncontrolled_time, 50);   // 2.5 s
    int switches = 0;
    auto handler = ed.gyro_button.on_click;
    ed.gyro_button.on_click = [&] {
        ++switches;
        // The ranges are halved before any field is written.
        EXPECT_EQ(ed.dead_band_spinner.max, 65);
        EXPECT_EQ(ed.boost.text, "1000");
        handler();
    };
    DecodeBlock(ed, b);
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(ed.ranges_in_force, kelvo::RangesInForce::Gyro);
    EXPECT_TRUE(ed.gyro_button.checked);
    EXPECT_FALSE(ed.ordinary_button.checked);
    EXPECT_EQ(ed.dead_band.text, "3.0");
    EXPECT_EQ(ed.boost.text, "500");
    EXPECT_EQ(ed.pulse_lower.text, "1000");
    EXPECT_EQ(ed.neutral.text, "750");
    EXPECT_EQ(ed.uncontrolled_pos.text, "500");
    EXPECT_EQ(ed.uncontrolled_time.text, "2.5");
    EXPECT_EQ(ed.uncontrolled_time_tenths.text, "25");
    EXPECT_EQ(ed.dead_band_label.caption, "死区(0.2-6.5)：");
}

TEST(DecodeBlock, OrdinaryBlockWhileGyroIsShown) {
    Editor ed;
    click(ed.gyro_button);
    DecodeBlock(ed, ReferenceBlock);
    EXPECT_EQ(ed.ranges_in_force, kelvo::RangesInForce::Ordinary);
    EXPECT_TRUE(ed.ordinary_button.checked);
    EXPECT_FALSE(ed.gyro_button.checked);
    EXPECT_EQ(ed.dead_band.text, "6.0");
    EXPECT_EQ(ed.boost.text, "1000");
    EXPECT_EQ(ed.neutral.text, "1500");
    // The seconds come back in their normal form, whatever the tenths edit
    // held.
    EXPECT_EQ(ed.uncontrolled_time.text, "2.0");
    expect_ordinary_ranges(ed);
}

TEST(DecodeBlock, KindCodesTwoAndThreeReadAsOrdinary) {
    struct Case {
        bool start_gyro;
        uint32_t code;
    } cases[] = {{false, 2}, {false, 3}, {true, 2}, {true, 3}, {true, 0}};
    for (const Case& c : cases) {
        Editor ed;
        if (c.start_gyro)
            click(ed.gyro_button);
        else
            click(ed.gyro_button), click(ed.ordinary_button);  // switched back
        DecodeBlock(ed, [&] {
            ConfigBlock b = ReferenceBlock;
            set_field(b, field::servo_kind, c.code);
            return b;
        }());
        EXPECT_EQ(ed.ranges_in_force, RangesInForce::Ordinary) << c.code;
        EXPECT_TRUE(ed.ordinary_button.checked);
        ConfigBlock out;
        EncodeBlock(ed, out);
        EXPECT_EQ(get_field(out, field::servo_kind), 0u);
    }
}

TEST(DecodeBlock, FieldEdgeCases) {
    // Each row changes one code in the reference block. The dead band counts down from the top of
    // its range: code 63 gives 13.0 - 63 * 0.2 = 0.4 for the ordinary kind and 6.5 - 63 * 0.1 =
    // 0.2 for the gyro. A gyro time code of 3 would be 0.15 s and is raised to the minimum, 0.4.
    struct Case {
        const FieldDef* f;
        uint32_t code;
        bool gyro;
        const char* edit;  // edit whose text is checked, or the list below
        const char* shown;
    } cases[] = {
        {&field::neutral, 3451, false, "NeuEdit", "1499"},
        {&field::neutral, 3455, false, "NeuEdit", "1500"},
        {&field::neutral, 3455, true, "NeuEdit", "750"},
        {&field::neutral, 0, false, "NeuEdit", "809"},
        {&field::spd, 1005, false, "spdEdit", "100"},
        {&field::uncontrolled_time, 3, true, "uncontimeEdit", "0.4"},
        {&field::uncontrolled_time, 20, true, "uncontimeEdit", "1.0"},
        {&field::uncontrolled_time, 130, false, "uncontimeEdit", "13.0"},
        {&field::dead_band, 0, false, "DBEdit", "13.0"},
        {&field::dead_band, 63, false, "DBEdit", "0.4"},
        {&field::dead_band, 63, true, "DBEdit", "0.2"},
        {&field::pot_sam_times, 200, false, "pot_sam_timesEdit", "200"},
        {&field::prot1_time, 1023, false, "prot1_timeEdit", "100"},
    };
    for (const Case& c : cases) {
        Editor ed;
        ConfigBlock b = ReferenceBlock;
        set_field(b, *c.f, c.code);
        if (c.gyro) set_field(b, field::servo_kind, 1);
        DecodeBlock(ed, b);
        EXPECT_EQ(find_edit(ed, c.edit)->text, c.shown) << c.f->name << "=" << c.code;
    }
}

TEST(DecodeBlock, ListIndexes) {
    // For the two error lists the rows expect the length of the run of set bits from bit 0, not
    // the number of set bits: 0x07 gives 3, but 0b101 gives 1. Thirteen ones in prot_pot_err give
    // 0, while twelve give 12. A stretch code with no item gives -1.
    struct Case {
        const FieldDef* f;
        uint32_t code;
        ListBox Editor::*list;
        int index;
    } cases[] = {
        {&field::prot_pot_err, 0x1FFF, &Editor::prot_pot_err, 0},
        {&field::prot_pot_err, 0x0FFF, &Editor::prot_pot_err, 12},
        {&field::prot_pot_err, 0b101, &Editor::prot_pot_err, 1},
        {&field::prot_pwm_err, 0xFF, &Editor::prot_pwm_err, 8},
        {&field::prot_pwm_err, 0x00, &Editor::prot_pwm_err, 0},
        {&field::prot_pwm_err, 0x07, &Editor::prot_pwm_err, 3},
        {&field::stretch, 5, &Editor::stretch, 5},
        {&field::stretch, 6, &Editor::stretch, -1},
        {&field::stretch, 7, &Editor::stretch, -1},
        {&field::lock, 1, &Editor::lock, 1},
    };
    for (const Case& c : cases) {
        Editor ed;
        ConfigBlock b = ReferenceBlock;
        set_field(b, *c.f, c.code);
        DecodeBlock(ed, b);
        EXPECT_EQ((ed.*c.list).index, c.index) << c.f->name << "=" << c.code;
    }
    // No stretch item selected encodes as 7.
    Editor ed;
    // Code 6 selects no item, so it comes back as 7: a save does not keep which of the two codes
    // was read.
    ConfigBlock b = ReferenceBlock;
    set_field(b, field::stretch, 6);
    DecodeBlock(ed, b);
    ConfigBlock out;
    EncodeBlock(ed, out);
    EXPECT_EQ(get_field(out, field::stretch), 7u);
}

TEST(Codec, EveryByteOfAnEncodedBlockSurvivesDecodeAndEncodeForBothKinds) {
    // Editor values that sit on their fields' steps come back to the same
    // block.
    for (bool gyro : {false, true}) {
        Editor ed;
        // The kind is chosen before the texts go in, because a later switch would convert them.
        if (gyro) click(ed.gyro_button);
        paste_text(ed, ed.boost, gyro ? "600" : "1200", true);
        paste_text(ed, ed.dead_band, gyro ? "2.5" : "3.0", true);
        paste_text(ed, ed.neutral, gyro ? "760" : "1520", true);
        paste_text(ed, ed.pulse_lower, gyro ? "400" : "800", true);
        paste_text(ed, ed.pulse_upper, gyro ? "1100" : "2200", true);
        paste_text(ed, ed.uncontrolled_pos, gyro ? "300" : "600", true);
        paste_text(ed, ed.uncontrolled_time, "3.5", true);
        paste_text(ed, ed.spd, "42", true);
        paste_text(ed, ed.max_duty, "60", true);
        paste_text(ed, ed.left_angle, "17", true);
        ed.reversion.checked = ed.k20_sel.checked = true;
        ed.stretch.index = 4;
        ed.lock.index = 1;
        ConfigBlock first;
        EncodeBlock(ed, first);
        Editor back;
        DecodeBlock(back, first);
        ConfigBlock second;
        EncodeBlock(back, second);
        EXPECT_EQ(first, second) << (gyro ? "gyro" : "ordinary");
        // Equal blocks alone would also result if both encodings lost the same value, so two texts
        // are compared with what was entered.
        EXPECT_EQ(back.boost.text, gyro ? "600" : "1200");
        EXPECT_EQ(back.spd.text, "42");
    }
}

}  // namespace
}  // namespace kelvo
