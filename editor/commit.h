// What leaving a numeric field does after its own exit handler: the field's
// value is brought inside the range its label shows and written in the
// field's normal form, so that the text on the screen is the value the next
// encode stores.
//
//   in range      kept, in the field's normal form (the dead band "13" ->
//                 "13.0"; "5.65" -> "5.7", since a tenths field holds tenths);
//                 the field's own step (the boost's) applies only to a value
//                 the user changed: one the field already held keeps its code
//   out of range  the nearest limit of the range, for the servo kind in force
//   not a number  what the field held before the user's input, as it was
//                 when it lies in the range (or is a protection time's
//                 designed 0); brought into the range as above when not
//
// Numeric fields are the visible edits with a spinner (every parameter
// field); whole-number fields take whole numbers of any size, tenths fields
// a decimal number in the user's separator or '.', both with spaces around
// them allowed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// Where the value being committed comes from: typed or pasted by the user,
// or given back from a listing of what the editor showed (a values file),
// where a value that a servo's block holds exactly keeps its code.
enum class CommitSource { Typed, Listed };

struct CommitResult {
    bool numeric = false;  // false: the edit is no numeric field, nothing was done
    CommitChange change = CommitChange::None;
    std::string given;   // the text before the exit handler ran
    std::string held;    // the text the field held before the user's input
    std::string stored;  // the text afterwards
    std::string range;   // the range, as its label shows it ("1360-1640")
};

// The spinner that holds a numeric field's value and whether it counts
// tenths; nullptr for any other edit.
Spinner* value_spinner(Editor& ed, const Edit& e, bool* tenths = nullptr);

// The commit rule above, with the field's exit handler where a value the
// user changed is in range. The focus is not touched.
CommitResult commit_field(Editor& ed, Edit& e, CommitSource source = CommitSource::Typed);

// The text as a numeric field's value in spinner units (tenths for a tenths
// field, rounded as the field's change handler rounds), with spaces around it
// allowed and whole numbers of any size saturated far beyond every range;
// nothing when it is no number of the field's kind.
std::optional<long long> field_units(const Editor& ed, const Edit& e, std::string_view text);

// Puts a value, in spinner units, into the numeric field e: held inside its
// spinner's range, written in the field's normal form, the spinner at it.
void store_value(Editor& ed, Edit& e, long long units);

// Brings every tenths field's text into its normal form, from its spinner
// (after a decode: the same block then shows the same texts, whatever the
// editor held before).
void settle_tenths_fields(Editor& ed);

}  // namespace kelvo
