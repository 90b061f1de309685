// The field list as the one declaration of the editor's fields: its rows
// must name distinct fields and controls, give each kind the controls it
// needs, and account for every control the editor has, so that everything
// derived from the rows (names, commit table, command line, window rows) is
// whole.
#include "editor/fields.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "editor/commit.h"
#include "editor/editor.h"

namespace kelvo {
namespace {

// Each control a row names: its design name and, once the editor is built,
// its address.
struct NamedControl {
    const char* name;
    const void* control;
};

std::vector<NamedControl> controls_of(Editor& ed, const FieldControl& f) {
    std::vector<NamedControl> out;
    auto add = [&](auto member, const char* name) {
        EXPECT_EQ(member == nullptr, name == nullptr) << f.field << ": a control and its name go together";
        if (member != nullptr) out.push_back({name, &(ed.*member)});
    };
    add(f.edit, f.edit_name);
    add(f.tenths, f.tenths_name);
    add(f.spinner, f.spinner_name);
    add(f.label, f.label_name);
    add(f.unit, f.unit_name);
    add(f.list, f.list_name);
    add(f.check, f.check_name);
    add(f.ordinary, f.ordinary_name);
    add(f.gyro, f.gyro_name);
    return out;
}

TEST(FieldList, FieldsAndControlsHaveDistinctNames) {
    Editor ed;
    std::set<std::string> fields, names;
    for (const FieldControl& f : field_controls()) {
        EXPECT_TRUE(fields.insert(f.field).second) << "two rows for " << f.field;
        EXPECT_NE(std::string(f.gloss), "") << f.field;
        for (const NamedControl& c : controls_of(ed, f)) {
            EXPECT_NE(std::string(c.name), "") << f.field;
            EXPECT_TRUE(names.insert(c.name).second) << c.name << " is named by two controls";
        }
    }
}

// Every control of the editor's walkers is named by exactly one row, under
// the name it carries, and sits on that row's panel; no row names a control
// twice.
TEST(FieldList, EveryControlOfTheEditorBelongsToExactlyOneRow) {
    Editor ed;
    std::map<const void*, int> rows_naming;
    std::map<const void*, std::string> name_in_row;
    std::map<const void*, PanelId> panel_of_row;
    for (const FieldControl& f : field_controls()) {
        for (const NamedControl& c : controls_of(ed, f)) {
            ++rows_naming[c.control];
            name_in_row[c.control] = c.name;
            panel_of_row[c.control] = f.place.panel;
        }
    }
    size_t walked = 0;
    auto check = [&](const auto& all) {
        for (const auto* c : all) {
            ++walked;
            EXPECT_EQ(rows_naming[c], 1) << c->name;
            EXPECT_EQ(name_in_row[c], c->name);
            if constexpr (requires { c->panel; }) {
                EXPECT_EQ(panel_of_row[c], c->panel) << c->name;
            }
        }
    };
    check(ed.edits);
    check(ed.spinners);
    check(ed.unit_labels);
    check(ed.labels);
    check(ed.lists);
    check(ed.checks);
    check(ed.radios);
    EXPECT_EQ(walked, rows_naming.size()) << "a row names a control no walker reaches";
}

// Each kind has the controls the window and the command line use for it;
// a tenths edit comes with a tenths form and the other way round.
TEST(FieldList, EachRowHasTheControlsOfItsKind) {
    for (const FieldControl& f : field_controls()) {
        const bool edit = f.kind == FieldControlKind::Edit;
        const bool list = f.kind == FieldControlKind::List;
        EXPECT_EQ(f.edit != nullptr, edit) << f.field;
        EXPECT_EQ(f.spinner != nullptr, edit) << f.field;
        EXPECT_EQ(f.list != nullptr, list) << f.field;
        EXPECT_EQ(f.label != nullptr, edit || list) << f.field;
        EXPECT_EQ(f.check != nullptr, f.kind == FieldControlKind::Check) << f.field;
        EXPECT_EQ(f.ordinary != nullptr, f.kind == FieldControlKind::ServoKind) << f.field;
        EXPECT_EQ(f.gyro != nullptr, f.kind == FieldControlKind::ServoKind) << f.field;
        EXPECT_EQ(f.tenths != nullptr, f.counts_tenths()) << f.field;
        if (!edit) {
            EXPECT_EQ(f.unit, nullptr) << f.field;
            EXPECT_EQ(f.form, CommitForm::Whole) << f.field;
        }
        ASSERT_NE(f.stored[0], nullptr) << f.field;
        for (const FieldDef* d : f.stored) {
            if (d != nullptr) {
                EXPECT_FALSE(d->reserved) << f.field << " stored in " << d->name;
            }
        }
        if (f.range_from != nullptr) {
            EXPECT_NE(find_field_control(f.range_from), nullptr) << f.field;
        }
        EXPECT_EQ(&field_control(f.id), &f) << f.field;
        EXPECT_EQ(find_field_control(f.field), &f) << f.field;
    }
}

// No two rows are placed on the same spot of a panel.
TEST(FieldList, NoTwoRowsShareAPlace) {
    std::map<std::tuple<PanelId, Area, int, int>, const char*> taken;
    for (const FieldControl& f : field_controls()) {
        const auto place = std::make_tuple(f.place.panel, f.place.area, f.place.column, f.place.row);
        const auto [at, fresh] = taken.emplace(place, f.field);
        EXPECT_TRUE(fresh) << f.field << " is placed where " << at->second << " is";
    }
}

// What the rows bind, seen through what a user does: every edit is a
// numeric field whose arrows step its own value, and every unit mark
// focuses the edit of its own row.
TEST(FieldList, EveryEditStepsAndCommitsItsOwnValue) {
    for (const FieldControl& f : field_controls()) {
        if (f.kind != FieldControlKind::Edit) continue;
        Editor ed;
        Edit& e = ed.*f.edit;
        Spinner& s = ed.*f.spinner;
        bool tenths = false;
        EXPECT_EQ(value_spinner(ed, e, &tenths), &s) << f.field;
        EXPECT_EQ(tenths, f.counts_tenths()) << f.field;
        const std::string before = e.text;
        const int position = s.position;
        EditKey up = EditKey::Up;
        key_down(e, up);
        EXPECT_EQ(s.position, position + s.step) << f.field;
        EXPECT_NE(e.text, before) << f.field << ": the arrow changed another field";
        EXPECT_TRUE(commit_field(ed, e).numeric) << f.field;

        if (UnitLabel* u = unit_mark(ed, f.id)) {
            ASSERT_TRUE(u->on_click) << f.field;
            u->on_click();
            EXPECT_EQ(ed.focused, &e) << f.field << ": its unit mark focuses another field";
        }
    }
    Editor ed;
    EXPECT_EQ(unit_mark(ed, Field::LeftAngle), nullptr);
    EXPECT_EQ(unit_mark(ed, Field::Stretch), nullptr);
}

}  // namespace
}  // namespace kelvo
