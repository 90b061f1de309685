// The editor's fields by their command-line names (editor/fields.h), for
// front ends that work without the window (the command-line tool): the
// value the window shows for each field, and setting it the way a user
// would in the window.
//
// A value is text, exactly as the window shows it: an edit field's visible
// text character for character; a list's selected item text (empty when no
// item is selected); a check box's "0" or "1"; the servo kind's "servo" or
// "gyro", from the radio button that is checked.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/config_block.h"
#include "editor/editor.h"
#include "editor/fields.h"

namespace kelvo {

// The name of the control that carries the field (the ordinary servo's
// button for the kind).
const char* field_control_name(const Editor& ed, const FieldControl& f);

// The field's value as the window shows it.
std::string field_value(const Editor& ed, const FieldControl& f);

// The values a FIELD=VALUE can take where they are few: servo and gyro for
// the kind, 0 and 1 for a check box, a list's item texts; none for an edit,
// which takes any text.
std::vector<std::string> field_value_choices(const Editor& ed, const FieldControl& f);

struct FieldLine {
    std::string field;
    std::string value;
};

// Every field with its value, in the order of field_controls().
std::vector<FieldLine> field_lines(const Editor& ed);

// One FIELD=VALUE, checked and resolved, ready to apply.
struct FieldAssignment {
    const FieldControl* field = nullptr;
    std::string value;    // the text after the first '='
    int list_index = -1;  // List: the item whose text is value
    bool on = false;      // Check: value "1"; ServoKind: value "gyro"
    // Taken from a listing of every field (a values file), not typed: a
    // field that already shows value is left as it is, as the window leaves
    // a field nobody enters (a protection time of "0" stays 0, though typing
    // 0 gives 0.1).
    bool listed = false;
};

// Why a FIELD=VALUE cannot be applied (texts/values_texts.h says it).
enum class AssignmentFault : uint8_t {
    None,
    NotAnAssignment,  // no '=' in text
    UnknownField,     // text: the name before the '='
    NotAKind,         // servo_kind takes servo or gyro, not text
    NoSuchItem,       // the list has no item text
    NotACheck,        // a check box takes 0 or 1, not text
};

struct AssignmentCheck {
    bool ok = false;
    // When not ok: what is wrong with the assignment, text the part at
    // fault (see AssignmentFault); assignment.field names the field where
    // there is one.
    AssignmentFault fault = AssignmentFault::None;
    std::string text;
    FieldAssignment assignment;
};

// Splits text at its first '=' and checks it: the field must exist; a list
// value must be one of the list's item texts, or empty for no item selected
// (as a file with an unknown code shows after Open); a check box takes "0" or "1";
// servo_kind takes "servo" or "gyro". Any text is a valid edit value. The
// list items are looked up in ed; nothing in it changes.
AssignmentCheck check_assignment(const Editor& ed, std::string_view text);

// Sets the field as a user would in the window: for the kind, a click on
// the button of the kind; for an edit, the whole value pasted into the visible
// edit in one change and the focus then leaving it (so the commit rule runs,
// with the field's exit handler; a listed value is committed as given back
// from a listing, editor/commit.h); for a list, the item selected; for a check
// box, the flag set. A listed assignment whose field shows value already
// does nothing.
// Returns the edit's commit (editor/commit.h); for the other kinds nothing.
CommitResult apply_assignment(Editor& ed, const FieldAssignment& a);

// The order in which a list of assignments is applied: as given, except that
// a field whose range runs from another (range_from) goes after the last
// assignment of that field that follows it before the next servo_kind, so
// that "pulse_lower=1550" ahead of "neutral=1600" is not held at the old
// neutral. Returns indexes into list.
std::vector<size_t> applying_order(std::span<const FieldAssignment> list);

// Applies every assignment in applying_order; report, when set, is told of
// each one and the commit it made.
using CommitReport = std::function<void(const FieldAssignment&, const CommitResult&)>;
void apply_assignments(Editor& ed, std::span<const FieldAssignment> list, const CommitReport& report = {});

}  // namespace kelvo
