// What leaving a numeric field does after its own exit handler: the field's
// value is brought inside the range its label shows and written in the
// field's normal form, so that the text on the screen is the value the next
// encode stores.
//
//   in range      kept, in the field's normal form (the dead band "13" ->
//                 "13.0"; "5.65" -> "5.7", since a tenths field holds tenths)
//   out of range  the nearest limit of the range, for the servo kind in force
//   not a number  the last valid value: the text before the user's input
//
// Numeric fields are the visible edits with a spinner (every parameter
// field); whole-number fields take whole numbers only, tenths fields a
// decimal number in the user's separator or '.'.
#pragma once

#include <string>

namespace kelvo {

struct Edit;
struct Editor;
struct Spinner;

// How a commit found the text it was given.
enum class CommitChange {
    None,        // a number inside the range
    NotANumber,  // the last valid value was put back
    BelowRange,  // raised to the range's lower limit
    AboveRange,  // lowered to the range's upper limit
};

struct CommitResult {
    bool numeric = false;  // false: the edit is no numeric field, nothing was done
    CommitChange change = CommitChange::None;
    std::string given;   // the text before the exit handler ran
    std::string stored;  // the text afterwards
    std::string range;   // the range, as its label shows it ("1360-1640")
};

// The spinner that holds a numeric field's value and whether it counts
// tenths; nullptr for any other edit.
Spinner* value_spinner(Editor& ed, const Edit& e, bool* tenths = nullptr);

// The field's exit handler, then the commit rule above. The focus is not
// touched.
CommitResult commit_field(Editor& ed, Edit& e);

// Brings every tenths field's text into its normal form, from its spinner
// (after a decode: the same block then shows the same texts, whatever the
// editor held before).
void settle_tenths_fields(Editor& ed);

}  // namespace kelvo
