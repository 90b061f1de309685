#include "editor/handlers.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <optional>

#include "editor/commit.h"
#include "editor/editor.h"
#include "editor/fields.h"
#include "editor/numtext.h"

namespace kelvo {

namespace {

// A product as a spinner position: saturated to int, since the spinner
// clamps it to its range anyway.
int as_position(long double x) {
    const long long v = to_integer(x);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

float single_num(const Editor& ed, const Edit& e, long double fallback) {
    return float(num_or(e.text, fallback, ed.decimal_separator));
}

// Up and Down in a visible edit step its spinner through the tenths edit.
void forward_key_down(Edit& tenths, EditKey& key) {
    if (key == EditKey::None) return;
    EditKey forwarded = key;
    key_down(tenths, forwarded);
    key = EditKey::None;
}

void forward_key_up(Edit& tenths, EditKey& key) {
    if (key == EditKey::None) return;
    EditKey forwarded = key;
    key_up(tenths, forwarded);
    key = EditKey::None;
}

// Visible seconds edit to its tenths edit, with no reverse copy.
void visible_to_tenths(Editor& ed, Edit& visible, Edit& tenths, long double fallback) {
    const float v = single_num(ed, visible, fallback);
    set_text_detached(tenths, int_text(to_integer(rne(v * 10.0L))));
}

// Tenths edit to its visible edit, in fixed one-decimal form.
void tenths_to_visible(Editor& ed, Edit& tenths, Edit& visible) {
    const int a = int_or(tenths.text, 0);
    const float x = float(round_to_tenth(a * 0.1L));
    set_text(visible, fixed_text(x, ed.decimal_separator));
}

// The dead band goes through its spinner, which clamps it and, when it
// moves, writes the tenths edit back, which rewrites the dead band in fixed
// form; the tenths edit then takes the spinner's position quietly.
void dead_band_changed(Editor& ed) {
    const float v = single_num(ed, ed.dead_band, 6.0L);
    set_position(ed.dead_band_spinner, as_position(rne(v * 10.0L)));
    set_text_detached(ed.dead_band_tenths, general_text(query(ed.dead_band_spinner), ed.decimal_separator));
}

// Text out of range or not a number returns to the spinner's last position.
void max_duty_left(Editor& ed) {
    const int pos = query(ed.max_duty_spinner);
    if (int_or(ed.max_duty.text, 82) != pos) set_text(ed.max_duty, int_text(pos));
}

// The boost is cut down to its step (10 µs ordinary, 5 µs gyro) and held in
// its range.
void boost_left(Editor& ed) {
    const int a = int_or(ed.boost.text, 10);
    const int step = ed.gyro_button.checked ? 5 : 10;
    set_position(ed.boost_spinner, a / step * step);
    set_text(ed.boost, int_text(query(ed.boost_spinner)));
}

// Only the ends of the range are enforced; values in range, also those off
// the step, stay as typed.
void uncontrolled_pos_left(Editor& ed) {
    const int a = int_or(ed.uncontrolled_pos.text, 0);
    if (a < ed.uncontrolled_pos_spinner.min)
        set_text(ed.uncontrolled_pos, int_text(ed.uncontrolled_pos_spinner.min));
    else if (a > ed.uncontrolled_pos_spinner.max)
        set_text(ed.uncontrolled_pos, int_text(ed.uncontrolled_pos_spinner.max));
}

// A protection time goes through its spinner and comes back in general form
// ("0.5", "100").
void prot_time_left(Editor& ed, Edit& sender, Spinner& spinner) {
    const float v = single_num(ed, sender, 1.0L);
    set_position(spinner, as_position(rne(v * 10.0L)));
    set_text(sender, general_text(query(spinner) * 0.1L, ed.decimal_separator));
}

// The edit always ends holding a whole number within its spinner's range.
void whole_in_range(Edit& sender, Spinner& spinner) {
    set_position(spinner, int_or(sender.text, 0));
    set_text(sender, int_text(query(spinner)));
}

// A pulse limit on the wrong side of the neutral turns red as it is typed,
// and the limits' spinners and range labels run to and from the neutral as
// committed: while the neutral is being typed, the value it held before.
void pulses_changed(Editor& ed) {
    const int n = int_or(ed.neutral.text, 1500);
    const int l = int_or(ed.pulse_lower.text, 1000);
    const int u = int_or(ed.pulse_upper.text, 1000);
    ed.pulse_lower.red = n < l;
    ed.pulse_upper.red = u < n;
    const int committed = ed.neutral.edited ? int_or(ed.neutral.before_input, 1500) : n;
    ed.pulse_lower_spinner.max = committed;
    ed.pulse_upper_spinner.min = committed;
    SetRangeText(ed, ed.pulse_upper_label, float(ed.pulse_upper_spinner.min),
                 float(ed.pulse_upper_spinner.max));
    SetRangeText(ed, ed.pulse_lower_label, float(ed.pulse_lower_spinner.min),
                 float(ed.pulse_lower_spinner.max));
}

// A unit mark focuses the field whose box it sits in, so that the next key
// changes the value the user clicked beside.
void focus_field_of_unit(Editor& ed, const UnitLabel& sender) {
    if (sender.field != nullptr) request_focus(ed, *sender.field);
}

}  // namespace

long double round_to_tenth(long double x) { return rne(x * 10.0L) * 0.1L; }

void switch_servo_kind(Editor& ed) {
    const bool gyro = ed.gyro_button.checked;
    ed.ordinary_button.checked = !gyro;
    const RangesInForce kind = gyro ? RangesInForce::Gyro : RangesInForce::Ordinary;
    if (kind == ed.ranges_in_force) return;
    ed.ranges_in_force = kind;
    // Each value in its spinner's units, as committed (a text that is no
    // number: the spinner's last position), converted exactly: the gyro
    // shows these at half the ordinary values, each kind in its own steps.
    // A value the field still holds from the switch before this one goes
    // back to what it was then, as a value a field already holds keeps its
    // code when it is left. The neutral comes first, since the pulse limits'
    // ranges run from it. The uncontrolled time keeps its seconds, and its
    // text while they fit.
    Edit* const converted[] = {&ed.neutral, &ed.pulse_upper,      &ed.pulse_lower,      &ed.dead_band,
                               &ed.boost,   &ed.uncontrolled_pos, &ed.uncontrolled_time};
    constexpr size_t count = std::size(converted);
    const Edit* const seconds = &ed.uncontrolled_time;
    std::optional<long long> shown[count];
    long long before[count], units[count];
    for (size_t i = 0; i < count; ++i) {
        Edit& e = *converted[i];
        shown[i] = field_units(ed, e, e.edited ? e.before_input : e.text);
        before[i] = shown[i] ? *shown[i] : query(*value_spinner(ed, e));
        const auto back = std::find_if(ed.last_switch.begin(), ed.last_switch.end(),
                                       [&e](const SwitchedValue& v) { return v.edit == &e; });
        if (back != ed.last_switch.end() && back->left == before[i])
            units[i] = back->before;
        else if (&e == seconds)
            units[i] = before[i];
        else
            units[i] = gyro ? to_integer(rne(before[i] * 0.5L)) : 2 * before[i];
    }
    rescale_ranges(ed, kind);
    // Then each is held inside the range the new kind's label shows.
    ed.last_switch.clear();
    for (size_t i = 0; i < count; ++i) {
        Edit& e = *converted[i];
        const Spinner& range = *value_spinner(ed, e);
        const bool keeps_text =
            &e == seconds && shown[i] == units[i] && units[i] >= range.min && units[i] <= range.max;
        if (!keeps_text) store_value(ed, e, units[i]);
        ed.last_switch.push_back({&e, before[i], field_units(ed, e, e.text).value_or(units[i])});
    }
}

void committed(Editor& ed, const Edit& e) {
    if (&e == &ed.neutral || &e == &ed.pulse_lower || &e == &ed.pulse_upper) pulses_changed(ed);
    // A value other than the one the last kind switch left is the user's:
    // the switch back converts it.
    const std::optional<long long> now = field_units(ed, e, e.text);
    std::erase_if(ed.last_switch, [&](const SwitchedValue& v) { return v.edit == &e && v.left != now; });
}

void bind_handlers(Editor& ed) {
    Editor* const e = &ed;

    // The four fields with a tenths edit: each edit rewrites the other, and
    // the arrows go to the tenths edit, whose spinner they step.
    auto pair_tenths = [e](Edit& visible, Edit& tenths) {
        visible.on_key_down = [&tenths](EditKey& key) { forward_key_down(tenths, key); };
        visible.on_key_up = [&tenths](EditKey& key) { forward_key_up(tenths, key); };
        tenths.on_change = [e, &tenths, &visible] { tenths_to_visible(*e, tenths, visible); };
    };
    pair_tenths(ed.dead_band, ed.dead_band_tenths);
    pair_tenths(ed.uncontrolled_time, ed.uncontrolled_time_tenths);
    pair_tenths(ed.prot1_time, ed.prot1_time_tenths);
    pair_tenths(ed.prot2_time, ed.prot2_time_tenths);

    ed.dead_band.on_change = [e] { dead_band_changed(*e); };
    ed.uncontrolled_time.on_change = [e] {
        visible_to_tenths(*e, e->uncontrolled_time, e->uncontrolled_time_tenths, 6.0L);
    };
    ed.prot1_time.on_change = [e] { visible_to_tenths(*e, e->prot1_time, e->prot1_time_tenths, 2.0L); };
    ed.prot1_time.on_exit = [e] { prot_time_left(*e, e->prot1_time, e->prot1_time_spinner); };
    ed.prot2_time.on_change = [e] { visible_to_tenths(*e, e->prot2_time, e->prot2_time_tenths, 2.0L); };
    ed.prot2_time.on_exit = [e] { prot_time_left(*e, e->prot2_time, e->prot2_time_spinner); };

    ed.max_duty.on_exit = [e] { max_duty_left(*e); };
    ed.boost.on_change = [e] { query(e->boost_spinner); };  // the spinner follows each valid text
    ed.boost.on_exit = [e] { boost_left(*e); };
    for (Edit* pulse : {&ed.pulse_upper, &ed.pulse_lower, &ed.neutral})
        pulse->on_change = [e] { pulses_changed(*e); };
    ed.uncontrolled_pos.on_exit = [e] { uncontrolled_pos_left(*e); };

    ed.pot_sam_times.on_change = [e] { whole_in_range(e->pot_sam_times, e->pot_sam_times_spinner); };
    ed.spd.on_change = [e] { whole_in_range(e->spd, e->spd_spinner); };

    for (const FieldControl& f : field_controls())
        if (UnitLabel* u = unit_mark(ed, f.id)) u->on_click = [e, u] { focus_field_of_unit(*e, *u); };

    ed.ordinary_button.on_click = [e] { switch_servo_kind(*e); };
    ed.gyro_button.on_click = [e] { switch_servo_kind(*e); };
}

}  // namespace kelvo
