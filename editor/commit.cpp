#include "editor/commit.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "editor/editor.h"
#include "editor/fields.h"
#include "editor/handlers.h"
#include "editor/numtext.h"

namespace kelvo {

namespace {

// The numeric field whose visible edit e is; nullptr for any other edit
// (a tenths edit among them).
const FieldControl* find_field(const Editor& ed, const Edit& e) {
    for (const FieldControl& f : field_controls())
        if (f.kind == FieldControlKind::Edit && &(ed.*f.edit) == &e) return &f;
    return nullptr;
}

// The text as the field's value in spinner units (tenths for a tenths field,
// rounded as the field's change handler rounds: the number held in single
// precision, times ten, ties to even); nothing when it is not a number of
// the field's kind.
std::optional<long long> spinner_units(const Editor& ed, const std::string& text, bool tenths) {
    if (!tenths) {
        const std::optional<int> v = parse_int(text);
        if (!v) return std::nullopt;
        return *v;
    }
    const std::optional<long double> v = parse_num(text, ed.decimal_separator);
    if (!v) return std::nullopt;
    return to_integer(rne(float(*v) * 10.0L));
}

std::string normal_text(const Editor& ed, CommitForm form, long long units) {
    switch (form) {
        case CommitForm::Whole: return int_text(units);
        case CommitForm::Fixed: return fixed_text(float(RoundTo1(units * 0.1L)), ed.decimal_separator);
        case CommitForm::General: return general_text(units * 0.1L, ed.decimal_separator);
    }
    return int_text(units);
}

std::string range_text(const Editor& ed, const Spinner& s, bool tenths) {
    if (!tenths) return int_text(s.Min) + "-" + int_text(s.Max);
    return zero_hash_text(float(s.Min * 0.1L), ed.decimal_separator) + "-" +
           general_text(float(s.Max * 0.1L), ed.decimal_separator);
}

void run_exit_handler(Edit& e) {
    if (!e.on_exit) return;
    // The handler may replace itself meanwhile; keep it alive.
    const std::function<void()> handler = e.on_exit;
    handler();
}

}  // namespace

Spinner* value_spinner(Editor& ed, const Edit& e, bool* tenths) {
    const FieldControl* f = find_field(ed, e);
    if (f == nullptr) return nullptr;
    if (tenths) *tenths = f->counts_tenths();
    return &(ed.*f->spinner);
}

CommitResult commit_field(Editor& ed, Edit& e) {
    CommitResult r;
    const FieldControl* f = find_field(ed, e);
    if (f == nullptr) {
        run_exit_handler(e);
        return r;
    }
    Spinner& s = ed.*f->spinner;
    r.numeric = true;
    r.given = e.text;
    const std::string last_valid = e.edited ? e.before_input : e.text;

    run_exit_handler(e);

    const std::optional<long long> given = spinner_units(ed, r.given, f->counts_tenths());
    std::optional<long long> units;
    if (given) {
        // In range, the exit handler's result stands (the boost's step); out
        // of it, the nearest limit of what was given.
        units = spinner_units(ed, e.text, f->counts_tenths());
        if (*given < s.Min) r.change = CommitChange::BelowRange;
        if (*given > s.Max) r.change = CommitChange::AboveRange;
        if (r.change != CommitChange::None) units = given;
    } else {
        r.change = CommitChange::NotANumber;
        units = spinner_units(ed, last_valid, f->counts_tenths());
    }
    const long long v = std::clamp<long long>(units ? *units : query(s), s.Min, s.Max);
    set_text(e, normal_text(ed, f->form, v));
    set_position(s, int(v));
    e.edited = false;
    r.stored = e.text;
    r.range = range_text(ed, s, f->counts_tenths());
    return r;
}

void settle_tenths_fields(Editor& ed) {
    for (const FieldControl& f : field_controls()) {
        if (f.kind == FieldControlKind::Edit && f.counts_tenths())
            set_text(ed.*f.edit, normal_text(ed, f.form, query(ed.*f.spinner)));
    }
}

}  // namespace kelvo
