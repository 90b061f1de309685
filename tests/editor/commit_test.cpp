// Leaving a field commits it: what the field shows afterwards is a value
// inside the range its label shows, and the next encode stores exactly that.
#include "editor/commit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/codec.h"
#include "editor/editor.h"
#include "editor/numtext.h"
#include "texts/designed_captions.h"

namespace kelvo {
namespace {

// Every visible edit that holds a number, with its spinner.
struct Numeric {
    Edit* edit;
    Spinner* spinner;
    bool tenths;
};

std::vector<Numeric> numeric_fields(Editor& ed) {
    std::vector<Numeric> out;
    for (Edit* e : ed.edits) {
        bool tenths = false;
        if (Spinner* s = value_spinner(ed, *e, &tenths)) out.push_back({e, s, tenths});
    }
    return out;
}

// A value in spinner units as the user would type it.
std::string typed(long long units, bool tenths, char sep = '.') {
    if (!tenths) return int_text(units);
    return general_text(units * 0.1L, sep);
}

// A text as a number in spinner units.
long long units_of(const Editor& ed, const std::string& text, bool tenths) {
    if (!tenths) return parse_int(text).value_or(-99999);
    return to_integer(rne(num_or(text, -99999, ed.decimal_separator) * 10.0L));
}

long long shown_units(const Editor& ed, const Edit& e, bool tenths) { return units_of(ed, e.text, tenths); }

Editor& kind(Editor& ed, bool gyro) {
    if (gyro) click(ed.gyro_button);
    return ed;
}

TEST(Commit, EveryNumericFieldInBothKinds) {
    for (bool gyro : {false, true}) {
        Editor probe;
        kind(probe, gyro);
        const size_t count = numeric_fields(probe).size();
        ASSERT_GE(count, 16u);
        for (size_t i = 0; i < count; ++i) {
            // Inside the range, at each of its ends (both inside it), one
            // step beyond each end, and not a number.
            enum Where { Inside, AtMin, AtMax, Below, Above };
            struct Case {
                const char* what;
                Where where;
                CommitChange change;
            } cases[] = {
                {"in range", Inside, CommitChange::None},      {"at the minimum", AtMin, CommitChange::None},
                {"at the maximum", AtMax, CommitChange::None}, {"below", Below, CommitChange::BelowRange},
                {"above", Above, CommitChange::AboveRange},
            };
            for (const Case& c : cases) {
                Editor ed;
                kind(ed, gyro);
                Numeric f = numeric_fields(ed)[i];
                const Spinner& s = *f.spinner;
                // A value the field's own exit handler keeps (the boost's is a
                // multiple of its step).
                const long long inside = s.min + (s.max - s.min) / (2 * s.step) * s.step;
                long long value = inside, expected = inside;
                switch (c.where) {
                    case Inside: break;
                    case AtMin: value = expected = s.min; break;
                    case AtMax: value = expected = s.max; break;
                    case Below: value = s.min - s.step, expected = s.min; break;
                    case Above: value = s.max + s.step, expected = s.max; break;
                }
                const std::string text = typed(value, f.tenths);
                const CommitResult r = paste_text(ed, *f.edit, text, true);
                const std::string where =
                    std::string(f.edit->name) + "=" + text + " " + c.what + (gyro ? " gyro" : "");
                EXPECT_TRUE(r.numeric) << where;
                EXPECT_EQ(r.change, c.change) << where;
                EXPECT_EQ(r.given, text) << where;
                EXPECT_EQ(r.stored, f.edit->text) << where;
                EXPECT_EQ(shown_units(ed, *f.edit, f.tenths), expected) << where << " shows " << f.edit->text;
                EXPECT_EQ(query(*f.spinner), expected) << where << ": the spinner follows";
            }
            // The other separator: a comma locale reads '.' as well; with
            // '.' a comma is no decimal point.
            for (char sep : {'.', ','}) {
                Editor ed;
                set_decimal_separator(ed, sep);
                kind(ed, gyro);
                Numeric f = numeric_fields(ed)[i];
                const Spinner& s = *f.spinner;
                const long long inside = s.min + (s.max - s.min) / (2 * s.step) * s.step;
                if (!f.tenths || inside % 10 == 0) continue;  // no decimal point to write
                const std::string point = typed(inside, true, '.');
                const std::string comma = typed(inside, true, ',');
                const std::string where = std::string(f.edit->name) + (gyro ? " gyro" : "");
                const CommitResult with_point = paste_text(ed, *f.edit, point, true);
                EXPECT_EQ(with_point.change, CommitChange::None) << where << " " << point;
                EXPECT_EQ(shown_units(ed, *f.edit, true), inside) << where << " " << point;
                const CommitResult with_comma = paste_text(ed, *f.edit, comma, true);
                EXPECT_EQ(with_comma.change, sep == ',' ? CommitChange::None : CommitChange::NotANumber)
                    << where << " " << comma << " with '" << sep << "'";
                EXPECT_EQ(shown_units(ed, *f.edit, true), inside) << where << " " << comma;
            }
            for (const char* garbage : {"abc", "", "1x", "--", "1.5", "1,5"}) {
                Editor ed;
                kind(ed, gyro);
                Numeric f = numeric_fields(ed)[i];
                if (f.tenths && std::string(garbage) == "1.5") continue;  // a number of tenths
                const std::string before = f.edit->text;
                const CommitResult r = paste_text(ed, *f.edit, garbage, true);
                const std::string where =
                    std::string(f.edit->name) + "='" + garbage + "'" + (gyro ? " gyro" : "");
                EXPECT_EQ(r.change, CommitChange::NotANumber) << where;
                // What the field held before the input comes back as it was,
                // also the designed protection time "0", which is below the
                // range; and it is what the next encode stores.
                EXPECT_EQ(f.edit->text, before) << where;
                EXPECT_EQ(r.stored, before) << where;
                ConfigBlock saved{}, fresh_block{};
                EncodeBlock(ed, saved);
                Editor fresh;
                kind(fresh, gyro);
                EncodeBlock(fresh, fresh_block);
                EXPECT_EQ(saved, fresh_block) << where;
            }
        }
    }
}

TEST(Commit, NormalFormsOfTheSecondsAndMicrosecondFields) {
    struct Case {
        const char* edit;
        const char* given;
        const char* stored;
        CommitChange change;
    } cases[] = {
        {"DBEdit", "13", "13.0", CommitChange::None},
        {"DBEdit", "5.5", "5.5", CommitChange::None},
        {"DBEdit", "5.65", "5.7", CommitChange::None},  // a tenths field holds tenths
        {"DBEdit", "0.1", "0.4", CommitChange::BelowRange},
        {"DBEdit", "20", "13.0", CommitChange::AboveRange},
        {"uncontimeEdit", "3", "3.0", CommitChange::None},
        {"uncontimeEdit", "1,5", "2", CommitChange::NotANumber},  // not a number with '.': as it was
        {"prot1_timeEdit", "150", "100", CommitChange::AboveRange},
        {"prot1_timeEdit", "2.50", "2.5", CommitChange::None},
        {"spdEdit", "1.5", "0", CommitChange::NotANumber},
        {"spdEdit", "-5", "0", CommitChange::BelowRange},
        {"BTEdit", "1234", "1230", CommitChange::None},  // the exit handler's step
        {"NeuEdit", "700", "1360", CommitChange::BelowRange},
        {"SRUEdit", "9999", "2500", CommitChange::AboveRange},
        {"poslEdit", "300", "255", CommitChange::AboveRange},
        // Numbers of any size, and spaces around them, are the numbers they are.
        {"NeuEdit", "2147483647", "1640", CommitChange::AboveRange},
        {"NeuEdit", "2147483648", "1640", CommitChange::AboveRange},
        {"NeuEdit", "99999999999999999999999", "1640", CommitChange::AboveRange},
        {"NeuEdit", "-2147483649", "1360", CommitChange::BelowRange},
        {"NeuEdit", " 1450 ", "1450", CommitChange::None},
        {"BTEdit", " 1234\t", "1230", CommitChange::None},
        {"DBEdit", " 5.5 ", "5.5", CommitChange::None},
        {"DBEdit", "1e400", "13.0", CommitChange::AboveRange},
        {"NeuEdit", "1 450", "1500", CommitChange::NotANumber},
        // A decimal text is read in single precision before it is rounded to
        // tenths: 2.15 is then a little above the half, 2.35 a little below
        // (in double precision it is the other way round).
        {"uncontimeEdit", "2.15", "2.2", CommitChange::None},
        {"uncontimeEdit", "2.35", "2.3", CommitChange::None},
        {"DBEdit", "2.15", "2.2", CommitChange::None},
        {"prot1_timeEdit", "2.35", "2.3", CommitChange::None},
    };
    for (const Case& c : cases) {
        Editor ed;
        const CommitResult r = paste_text(ed, *find_edit(ed, c.edit), c.given, true);
        EXPECT_EQ(r.stored, c.stored) << c.edit << "=" << c.given;
        EXPECT_EQ(r.change, c.change) << c.edit << "=" << c.given;
    }
    // And the uncontrolled time saves those tenths.
    for (const auto& [given, code] : {std::pair{"2.15", 22u}, std::pair{"2.35", 23u}}) {
        Editor ed;
        paste_text(ed, ed.uncontrolled_time, given, true);
        ConfigBlock saved{};
        EncodeBlock(ed, saved);
        EXPECT_EQ(get_field(saved, field::uncontrolled_time), code) << given;
    }
    Editor ed;
    EXPECT_EQ(paste_text(ed, ed.neutral, "700", true).range, "1360-1640");
    EXPECT_EQ(paste_text(ed, ed.dead_band, "0", true).range, "0.4-13");
    click(ed.gyro_button);
    EXPECT_EQ(paste_text(ed, ed.dead_band, "9", true).range, "0.2-6.5");
}

// The boost's own step applies to a value the user changes: a value the
// field already held (from a servo's block, off the step) keeps its code
// when the field is left or the same value is typed again, and so does one
// given back from a listing when a block holds it exactly.
TEST(Commit, AValueTheFieldHeldKeepsItsCode) {
    struct Case {
        bool gyro;
        uint32_t code;      // the boost the block holds
        const char* shown;  // as the field shows it
        const char* typed;  // nullptr: the field is only left
        CommitSource source;
        const char* stored;  // what the field then shows
    } cases[] = {
        {false, 3, "88", nullptr, CommitSource::Typed, "88"},
        {false, 3, "88", "88", CommitSource::Typed, "88"},
        {false, 3, "88", "89", CommitSource::Typed, "80"},  // changed: the step applies
        {false, 94, "1225", nullptr, CommitSource::Typed, "1225"},
        {true, 3, "44", nullptr, CommitSource::Typed, "44"},
        {true, 3, "44", "44", CommitSource::Typed, "44"},
        {true, 3, "44", "46", CommitSource::Typed, "45"},
        // From a listing, onto a field that shows another value.
        {false, 76, "1000", "88", CommitSource::Listed, "88"},
        {true, 76, "500", "44", CommitSource::Listed, "44"},
        {false, 76, "1000", "1234", CommitSource::Listed, "1230"},  // no block holds 1234
        {false, 76, "1000", "1237", CommitSource::Listed, "1230"},  // 1237 saves as 1238
    };
    for (const Case& c : cases) {
        ConfigBlock block = ReferenceBlock;
        set_field(block, field::servo_kind, c.gyro ? 1 : 0);
        set_field(block, field::boost, c.code);
        Editor ed;
        DecodeBlock(ed, block);
        ASSERT_EQ(ed.boost.text, c.shown);
        enter(ed, ed.boost);
        if (c.typed != nullptr) type_text(ed, ed.boost, c.typed, false);
        const CommitResult r = commit_field(ed, ed.boost, c.source);
        const std::string where =
            std::string(c.gyro ? "gyro " : "") + c.shown + " <- " + (c.typed ? c.typed : "(left)");
        EXPECT_EQ(r.stored, c.stored) << where;
        EXPECT_EQ(r.change, CommitChange::None) << where;
        if (c.typed == nullptr || std::string(c.typed) == c.shown) {
            ConfigBlock saved{};
            EncodeBlock(ed, saved);
            EXPECT_EQ(get_field(saved, field::boost), c.code) << where;
        }
    }
}

// A text that is no number gives back what the field held only where that
// lies inside the range its label shows; a value opened from a block outside
// it is brought to the nearest end, so that what the field shows after it is
// left is what the next encode stores.
TEST(Commit, NoNumberGivesBackOnlyAValueInsideTheRange) {
    struct Case {
        bool gyro;
        const FieldDef* f;
        uint32_t code;
        const char* edit;
        const char* opened;  // as the field shows the block
        const char* left;    // after a text that is no number
    } cases[] = {
        {false, &field::neutral, 0, "NeuEdit", "809", "1360"},
        {false, &field::neutral, 8191, "NeuEdit", "2447", "1640"},
        {true, &field::neutral, 0, "NeuEdit", "405", "680"},
        {false, &field::boost, 255, "BTEdit", "3238", "3000"},
        {true, &field::boost, 255, "BTEdit", "1619", "1500"},
        // A pulse limit on the wrong side of the neutral (1500, 750 gyro).
        {false, &field::pulse_lower, 2000, "SRLEdit", "1600", "1500"},
        {false, &field::pulse_upper, 1750, "SRUEdit", "1400", "1500"},
        {true, &field::pulse_lower, 2000, "SRLEdit", "800", "750"},
        // Inside the range, off the field's step: given back as it was.
        {false, &field::boost, 3, "BTEdit", "88", "88"},
        {false, &field::pulse_lower, 1251, "SRLEdit", "1001", "1001"},
    };
    for (const Case& c : cases) {
        for (const char* garbage : {"abc", ""}) {
            ConfigBlock block = ReferenceBlock;
            set_field(block, *c.f, c.code);
            if (c.gyro) set_field(block, field::servo_kind, 1);
            Editor ed;
            DecodeBlock(ed, block);
            Edit& e = *find_edit(ed, c.edit);
            const std::string where =
                std::string(c.edit) + " " + c.opened + (c.gyro ? " gyro" : "") + " <- '" + garbage + "'";
            ASSERT_EQ(e.text, c.opened) << where;
            const CommitResult r = paste_text(ed, e, garbage, true);
            EXPECT_EQ(r.change, CommitChange::NotANumber) << where;
            EXPECT_EQ(r.held, c.opened) << where;
            EXPECT_EQ(r.stored, c.left) << where;
            EXPECT_EQ(e.text, c.left) << where;
            EXPECT_FALSE(e.red) << where << ": no longer on the wrong side";
            ConfigBlock saved{};
            EncodeBlock(ed, saved);
            Editor opened;
            DecodeBlock(opened, saved);
            EXPECT_EQ(find_edit(opened, c.edit)->text, c.left) << where << ": what is shown is what is saved";
        }
    }
}

TEST(Commit, TheOtherSeparator) {
    // A comma locale reads "1,5" and "1.5" alike and writes commas.
    Editor comma;
    give_designed_captions(comma);
    set_decimal_separator(comma, ',');
    EXPECT_EQ(comma.dead_band.text, "6,0") << "the default texts use the user's separator";
    EXPECT_EQ(paste_text(comma, comma.uncontrolled_time, "1.5", true).stored, "1,5");
    EXPECT_EQ(paste_text(comma, comma.dead_band, "7,5", true).stored, "7,5");
    EXPECT_NE(comma.dead_band_label.caption.find("(0,4-13)"), std::string::npos)
        << comma.dead_band_label.caption;
    ConfigBlock block{};
    EncodeBlock(comma, block);
    EXPECT_EQ(get_field(block, field::uncontrolled_time), 15u);

    // With '.', a comma is no decimal point: the field keeps its last value.
    Editor point;
    const CommitResult r = paste_text(point, point.uncontrolled_time, "1,5", true);
    EXPECT_EQ(r.change, CommitChange::NotANumber);
    EncodeBlock(point, block);
    EXPECT_EQ(get_field(block, field::uncontrolled_time), 20u) << "what is shown is what is saved";
}

// While the user types, no handler rewrites the field: the spinner and the
// hidden tenths edit follow, and the text is put in its normal form when the
// field is left.
TEST(Typing, IsNeverRewrittenUnderTheCursor) {
    struct Case {
        const char* edit;
        const char* typed;
        int spinner_after;  // the spinner's position while typing
        const char* committed;
    } cases[] = {
        {"DBEdit", "13", 130, "13.0"},
        {"DBEdit", "20", 130, "13.0"},
        {"DBEdit", "5.5", 55, "5.5"},
        {"DBEdit", "0.1", 4, "0.4"},
        {"spdEdit", "1.5", 0, "0"},
        {"spdEdit", "150", 100, "100"},
        {"pot_sam_timesEdit", "300", 255, "255"},
    };
    for (const Case& c : cases) {
        Editor ed;
        Edit& e = *find_edit(ed, c.edit);
        std::vector<std::string> seen;
        auto handler = e.on_change;
        e.on_change = [&] {
            seen.push_back(e.text);
            handler();
        };
        type_text(ed, e, c.typed, false);
        EXPECT_EQ(e.text, c.typed) << c.edit << " while typing";
        // One change for each character, none from the handlers.
        EXPECT_EQ(seen.size(), std::string(c.typed).size()) << c.edit << " " << c.typed;
        Spinner* s = value_spinner(ed, e);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(query(*s), c.spinner_after) << c.edit << " " << c.typed;
        leave(ed, e);
        EXPECT_EQ(e.text, c.committed) << c.edit << " " << c.typed;
    }
    // Code still gets the change handler's rewrite.
    Editor ed;
    set_text(ed.dead_band, "13");
    EXPECT_EQ(ed.dead_band.text, "13.0");
}

// The same block shows the same texts, whatever the editor held before, and
// what it shows saves as that block again.
TEST(Decode, TheSameBlockShowsTheSameTextsAfterAnyOtherBlock) {
    ConfigBlock zero_times = ReferenceBlock;  // protection times 0, dead band 6.0, time 2.0 s
    ConfigBlock others = ReferenceBlock;
    set_field(others, field::prot1_time, 25);
    set_field(others, field::prot2_time, 7);
    set_field(others, field::dead_band, 20);
    set_field(others, field::uncontrolled_time, 33);
    for (const ConfigBlock* block : {&zero_times, &others}) {
        Editor fresh;
        DecodeBlock(fresh, *block);
        Editor used;
        DecodeBlock(used, *block == zero_times ? others : zero_times);
        DecodeBlock(used, *block);
        for (size_t i = 0; i < fresh.edits.size(); ++i)
            EXPECT_EQ(used.edits[i]->text, fresh.edits[i]->text) << fresh.edits[i]->name;
        ConfigBlock a{}, b{};
        EncodeBlock(fresh, a);
        EncodeBlock(used, b);
        EXPECT_EQ(a, b);
        EXPECT_EQ(a, *block);
    }
    Editor ed;
    DecodeBlock(ed, ReferenceBlock);
    EXPECT_EQ(ed.dead_band.text, "6.0");
    EXPECT_EQ(ed.uncontrolled_time.text, "2.0");
    EXPECT_EQ(ed.prot1_time.text, "0");
}

// A field emptied and saved twice: both saves hold the same bytes, because
// the empty text gives way to the last valid value when the field is left.
TEST(Commit, AnEmptiedFieldSavesTheSameTwice) {
    ConfigBlock block = ReferenceBlock;
    set_field(block, field::uncontrolled_pos, 3125);  // 2500 µs
    Editor ed;
    DecodeBlock(ed, block);
    click(ed.gyro_button);
    paste_text(ed, ed.uncontrolled_pos, "", true);
    ConfigBlock first{}, second{};
    EncodeBlock(ed, first);
    EncodeBlock(ed, second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(ed.uncontrolled_pos.text, "1250");
}

}  // namespace
}  // namespace kelvo
