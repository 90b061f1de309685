#include "editor/commit.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "editor/editor.h"
#include "editor/handlers.h"
#include "editor/numtext.h"

namespace kelvo {

namespace {

// A field's normal form: a whole number, or its tenths as one decimal
// ("6.0", as the dead band's spinner writes it) or in general form ("0.5",
// "100", as the protection time's exit handler writes it).
enum class Form { Whole, Fixed, General };

struct NumericField {
    Edit Editor::*edit;
    Spinner Editor::*spinner;  // holds the value; counts tenths unless the form is Whole
    Form form;
    bool tenths() const { return form != Form::Whole; }
};

constexpr NumericField Fields[] = {
    {&Editor::DBEdit, &Editor::DBUpDown, Form::Fixed},
    {&Editor::MDEdit, &Editor::MDUpDown, Form::Whole},
    {&Editor::BTEdit, &Editor::BTUpDown, Form::Whole},
    {&Editor::SRUEdit, &Editor::SRUUpDown, Form::Whole},
    {&Editor::SRLEdit, &Editor::SRLUpDown, Form::Whole},
    {&Editor::NeuEdit, &Editor::NeuUpDown, Form::Whole},
    {&Editor::unconposEdit, &Editor::unconposUpDown, Form::Whole},
    {&Editor::uncontimeEdit, &Editor::uncontimeUpDown, Form::Fixed},
    {&Editor::poslEdit, &Editor::poslUpDown, Form::Whole},
    {&Editor::poshEdit, &Editor::poshUpDown, Form::Whole},
    {&Editor::spdEdit, &Editor::spdUpDown, Form::Whole},
    {&Editor::prot1_timeEdit, &Editor::prot1_timeUpDown, Form::General},
    {&Editor::prot2_timeEdit, &Editor::prot2_timeUpDown, Form::General},
    {&Editor::prot1_pwmEdit, &Editor::prot1_pwmUpDown, Form::Whole},
    {&Editor::prot2_pwmEdit, &Editor::prot2_pwmUpDown, Form::Whole},
    {&Editor::pot_sam_timesEdit, &Editor::pot_sam_timesUpDown, Form::Whole},
};

const NumericField* find_field(const Editor& ed, const Edit& e) {
    for (const NumericField& f : Fields)
        if (&(ed.*f.edit) == &e) return &f;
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

std::string normal_text(const Editor& ed, Form form, long long units) {
    switch (form) {
        case Form::Whole: return int_text(units);
        case Form::Fixed: return fixed_text(float(RoundTo1(units * 0.1L)), ed.decimal_separator);
        case Form::General: return general_text(units * 0.1L, ed.decimal_separator);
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
    const NumericField* f = find_field(ed, e);
    if (f == nullptr) return nullptr;
    if (tenths) *tenths = f->tenths();
    return &(ed.*f->spinner);
}

CommitResult commit_field(Editor& ed, Edit& e) {
    CommitResult r;
    const NumericField* f = find_field(ed, e);
    if (f == nullptr) {
        run_exit_handler(e);
        return r;
    }
    Spinner& s = ed.*f->spinner;
    r.numeric = true;
    r.given = e.text;
    const std::string last_valid = e.edited ? e.before_input : e.text;

    run_exit_handler(e);

    const std::optional<long long> given = spinner_units(ed, r.given, f->tenths());
    std::optional<long long> units;
    if (given) {
        // In range, the exit handler's result stands (the boost's step); out
        // of it, the nearest limit of what was given.
        units = spinner_units(ed, e.text, f->tenths());
        if (*given < s.Min) r.change = CommitChange::BelowRange;
        if (*given > s.Max) r.change = CommitChange::AboveRange;
        if (r.change != CommitChange::None) units = given;
    } else {
        r.change = CommitChange::NotANumber;
        units = spinner_units(ed, last_valid, f->tenths());
    }
    const long long v = std::clamp<long long>(units ? *units : query(s), s.Min, s.Max);
    set_text(e, normal_text(ed, f->form, v));
    set_position(s, int(v));
    e.edited = false;
    r.stored = e.text;
    r.range = range_text(ed, s, f->tenths());
    return r;
}

void settle_tenths_fields(Editor& ed) {
    for (const NumericField& f : Fields) {
        if (f.tenths()) set_text(ed.*f.edit, normal_text(ed, f.form, query(ed.*f.spinner)));
    }
}

}  // namespace kelvo
