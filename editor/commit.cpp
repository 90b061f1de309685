#include "editor/commit.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "editor/codec.h"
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

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Far beyond every field's range, so that a long run of digits is a number
// above (or below) the range and still fits every sum on the way.
constexpr long long Saturated = 1LL << 40;

// An optional sign and decimal digits of any length, saturated.
std::optional<long long> whole_units(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min(value * 10 + (c - '0'), Saturated);
    }
    return negative ? -value : value;
}

std::string normal_text(const Editor& ed, CommitForm form, long long units) {
    switch (form) {
        case CommitForm::Whole: return int_text(units);
        case CommitForm::Fixed: return fixed_text(float(round_to_tenth(units * 0.1L)), ed.decimal_separator);
        case CommitForm::General: return general_text(units * 0.1L, ed.decimal_separator);
    }
    return int_text(units);
}

std::string range_text(const Editor& ed, const Spinner& s, bool tenths) {
    if (!tenths) return int_text(s.min) + "-" + int_text(s.max);
    return zero_hash_text(float(s.min * 0.1L), ed.decimal_separator) + "-" +
           general_text(float(s.max * 0.1L), ed.decimal_separator);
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

std::optional<long long> field_units(const Editor& ed, const Edit& e, std::string_view text) {
    const FieldControl* f = find_field(ed, e);
    if (f == nullptr) return std::nullopt;
    text = trimmed(text);
    if (!f->counts_tenths()) return whole_units(text);
    const std::optional<long double> v = parse_num(text, ed.decimal_separator);
    if (!v) return std::nullopt;
    return std::clamp(to_integer(rne(float(*v) * 10.0L)), -Saturated, Saturated);
}

void store_value(Editor& ed, Edit& e, long long units) {
    const FieldControl* f = find_field(ed, e);
    if (f == nullptr) return;
    Spinner& s = ed.*f->spinner;
    const long long v = std::clamp<long long>(units, s.min, s.max);
    set_text(e, normal_text(ed, f->form, v));
    set_position(s, int(v));
}

CommitResult commit_field(Editor& ed, Edit& e, CommitSource source) {
    CommitResult r;
    const FieldControl* f = find_field(ed, e);
    if (f == nullptr) {
        run_exit_handler(e);
        return r;
    }
    Spinner& s = ed.*f->spinner;
    r.numeric = true;
    r.given = e.text;
    const std::string held = e.edited ? e.before_input : e.text;
    r.held = held;
    const std::optional<long long> given = field_units(ed, e, r.given);
    if (!given) {
        // What the field held is given back as it was when it lies inside
        // the range (and the designed protection time "0", which the encoder
        // stores as 0); a value it held outside the range (a decoded neutral
        // of 809, a pulse limit on the wrong side of the neutral) is brought
        // into the range, since the encoder would not store it as shown;
        // and when the field held no number either, the spinner's last
        // position.
        r.change = CommitChange::NotANumber;
        const std::optional<long long> was = field_units(ed, e, held);
        const bool designed_zero = was == 0 && (f->id == Field::Prot1Time || f->id == Field::Prot2Time);
        if (was && (designed_zero || (*was >= s.min && *was <= s.max))) {
            set_text(e, held);
            // The tenths edit and the spinner go back to where they stood
            // with that text, without rewriting it.
            if (f->tenths != nullptr) {
                const long long v = std::clamp<long long>(*was, s.min, s.max);
                s.position = int(v);
                set_text_detached(ed.*f->tenths, int_text(v));
            }
        } else {
            store_value(ed, e, was ? *was : query(s));
        }
    } else if (*given < s.min || *given > s.max) {
        r.change = *given < s.min ? CommitChange::BelowRange : CommitChange::AboveRange;
        store_value(ed, e, *given);
    } else {
        // The field's own step (the boost's) applies to a value the user
        // changed: a value the field held already, and one given back from
        // a listing that a servo's block holds exactly, keep their codes.
        const bool unchanged = field_units(ed, e, held) == given;
        const bool held_by_a_block =
            source == CommitSource::Listed && (f->id != Field::Boost || boost_held_exactly(ed, *given));
        long long units = *given;
        if (!unchanged && !held_by_a_block && e.on_exit) {
            // The exit handler reads the text: the number as it reads.
            set_text(e, normal_text(ed, f->form, *given));
            run_exit_handler(e);
            units = field_units(ed, e, e.text).value_or(*given);
        }
        store_value(ed, e, units);
    }
    e.edited = false;
    // A value the field's change handler saw while the user typed counts
    // only now: the ranges that run from it follow.
    committed(ed, e);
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
