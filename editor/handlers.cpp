#include "editor/handlers.h"

#include <climits>

#include "editor/editor.h"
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
void forward_key_down(Edit& tenths, int& key) {
    if (key == KeyUp || key == KeyDown) {
        int forwarded = key;
        key_down(tenths, forwarded);
        key = 0;
    }
}

void forward_key_up(Edit& tenths, int& key) {
    if (key == KeyUp || key == KeyDown) {
        int forwarded = key;
        key_up(tenths, forwarded);
        key = 0;
    }
}

// Visible seconds edit to its tenths edit, with no reverse copy.
void visible_to_tenths(Editor& ed, Edit& visible, Edit& tenths, long double fallback) {
    const float v = single_num(ed, visible, fallback);
    set_text_detached(tenths, int_text(to_integer(rne(v * 10.0L))));
}

// Tenths edit to its visible edit, in fixed one-decimal form.
void tenths_to_visible(Editor& ed, Edit& tenths, Edit& visible) {
    const int a = int_or(tenths.text, 0);
    const float x = float(RoundTo1(a * 0.1L));
    set_text(visible, fixed_text(x, ed.decimal_separator));
}

void DBEditChange(Editor& ed) {
    const float v = single_num(ed, ed.DBEdit, 6.0L);
    set_position(ed.DBUpDown, as_position(rne(v * 10.0L)));
    set_text_detached(ed.Edit1, general_text(query(ed.DBUpDown), ed.decimal_separator));
}

void MDEditExit(Editor& ed) {
    const int pos = query(ed.MDUpDown);
    if (int_or(ed.MDEdit.text, 82) != pos) set_text(ed.MDEdit, int_text(pos));
}

void BTEditExit(Editor& ed) {
    const int a = int_or(ed.BTEdit.text, 10);
    const int step = ed.GyroSel.checked ? 5 : 10;
    set_position(ed.BTUpDown, a / step * step);
    set_text(ed.BTEdit, int_text(query(ed.BTUpDown)));
}

void unconposEditExit(Editor& ed) {
    const int a = int_or(ed.unconposEdit.text, 0);
    if (a < ed.unconposUpDown.Min)
        set_text(ed.unconposEdit, int_text(ed.unconposUpDown.Min));
    else if (a > ed.unconposUpDown.Max)
        set_text(ed.unconposEdit, int_text(ed.unconposUpDown.Max));
}

void prot_timeEditExit(Editor& ed, Edit& sender, Spinner& spinner) {
    const float v = single_num(ed, sender, 1.0L);
    set_position(spinner, as_position(rne(v * 10.0L)));
    set_text(sender, general_text(query(spinner) * 0.1L, ed.decimal_separator));
}

// The edit always ends holding a whole number within its spinner's range.
void whole_in_range(Edit& sender, Spinner& spinner) {
    set_position(spinner, int_or(sender.text, 0));
    set_text(sender, int_text(query(spinner)));
}

void SREditChange(Editor& ed) {
    const int n = int_or(ed.NeuEdit.text, 1500);
    const int l = int_or(ed.SRLEdit.text, 1000);
    const int u = int_or(ed.SRUEdit.text, 1000);
    ed.SRLEdit.red = n < l;
    ed.SRUEdit.red = u < n;
    ed.SRLUpDown.Max = n;
    ed.SRUUpDown.Min = n;
    SetRangeText(ed, ed.SRULabel, float(ed.SRUUpDown.Min), float(ed.SRUUpDown.Max));
    SetRangeText(ed, ed.SRLLabel, float(ed.SRLUpDown.Min), float(ed.SRLUpDown.Max));
}

// A unit mark focuses the field whose box it sits in. (The Tags would send
// every "μs" and "s" mark to the dead band and every "%" mark to the max
// duty, so that the next key changed another value than the one clicked.)
void StaticText6Click(Editor& ed, const UnitLabel& sender) {
    if (sender.field != nullptr) request_focus(ed, *sender.field);
}

void ServoSelClick(Editor& ed) { FqBoxSelect(ed); }

}  // namespace

long double RoundTo1(long double x) { return rne(x * 10.0L) * 0.1L; }

long double RoundTo11(long double x) { return rne(x * 1e11L) * 1e-11L; }

void FqBoxSelect(Editor& ed) {
    const int g = ed.GyroSel.checked ? 1 : 0;
    ed.ServoSel.checked = g == 0;
    ed.GyroSel.checked = g == 1;
    if (g == (ed.ServoKind & 1)) return;
    ed.ServoKind = g;
    const char sep = ed.decimal_separator;
    auto scaled = [](const Edit& e, int fallback, long double factor) {
        return int_text(to_integer(rne(int_or(e.text, fallback) * factor)));
    };
    // The texts change while the spinners still have the old kind's ranges.
    if (g == 1) {
        set_text(ed.DBEdit, general_text(RoundTo11(num_or(ed.DBEdit.text, 6.0L, sep) * 0.5L), sep));
        set_text(ed.BTEdit, scaled(ed.BTEdit, 1000, 0.5L));
        set_text(ed.SRUEdit, scaled(ed.SRUEdit, 1000, 0.5L));
        set_text(ed.SRLEdit, scaled(ed.SRLEdit, 1000, 0.5L));
        set_text(ed.NeuEdit, scaled(ed.NeuEdit, 1500, 0.5L));
        set_text(ed.unconposEdit, scaled(ed.unconposEdit, 2, 0.5L));
    } else {
        set_text(ed.DBEdit, int_text(to_integer(rne(num_or(ed.DBEdit.text, 6.0L, sep) * 2.0L))));
        set_text(ed.BTEdit, scaled(ed.BTEdit, 1000, 2.0L));
        set_text(ed.SRUEdit, scaled(ed.SRUEdit, 1000, 2.0L));
        set_text(ed.SRLEdit, scaled(ed.SRLEdit, 1000, 2.0L));
        set_text(ed.NeuEdit, scaled(ed.NeuEdit, 1500, 2.0L));
        set_text(ed.unconposEdit, scaled(ed.unconposEdit, 2, 2.0L));
    }
    ScaleRanges(ed, g);
}

void bind_handlers(Editor& ed) {
    Editor* const e = &ed;

    ed.DBEdit.on_change = [e] { DBEditChange(*e); };
    ed.DBEdit.on_key_down = [e](int& key) { forward_key_down(e->Edit1, key); };
    ed.DBEdit.on_key_up = [e](int& key) { forward_key_up(e->Edit1, key); };
    ed.Edit1.on_change = [e] { tenths_to_visible(*e, e->Edit1, e->DBEdit); };

    ed.MDEdit.on_exit = [e] { MDEditExit(*e); };
    ed.BTEdit.on_change = [e] { query(e->BTUpDown); };
    ed.BTEdit.on_exit = [e] { BTEditExit(*e); };
    for (Edit* pulse : {&ed.SRUEdit, &ed.SRLEdit, &ed.NeuEdit}) pulse->on_change = [e] { SREditChange(*e); };
    ed.unconposEdit.on_exit = [e] { unconposEditExit(*e); };

    ed.uncontimeEdit.on_change = [e] { visible_to_tenths(*e, e->uncontimeEdit, e->Edit2, 6.0L); };
    ed.uncontimeEdit.on_key_down = [e](int& key) { forward_key_down(e->Edit2, key); };
    ed.uncontimeEdit.on_key_up = [e](int& key) { forward_key_up(e->Edit2, key); };
    ed.Edit2.on_change = [e] { tenths_to_visible(*e, e->Edit2, e->uncontimeEdit); };

    ed.prot1_timeEdit.on_change = [e] { visible_to_tenths(*e, e->prot1_timeEdit, e->Edit3, 2.0L); };
    ed.prot1_timeEdit.on_exit = [e] { prot_timeEditExit(*e, e->prot1_timeEdit, e->prot1_timeUpDown); };
    ed.prot1_timeEdit.on_key_down = [e](int& key) { forward_key_down(e->Edit3, key); };
    ed.prot1_timeEdit.on_key_up = [e](int& key) { forward_key_up(e->Edit3, key); };
    ed.Edit3.on_change = [e] { tenths_to_visible(*e, e->Edit3, e->prot1_timeEdit); };

    ed.prot2_timeEdit.on_change = [e] { visible_to_tenths(*e, e->prot2_timeEdit, e->Edit4, 2.0L); };
    ed.prot2_timeEdit.on_exit = [e] { prot_timeEditExit(*e, e->prot2_timeEdit, e->prot2_timeUpDown); };
    ed.prot2_timeEdit.on_key_down = [e](int& key) { forward_key_down(e->Edit4, key); };
    ed.prot2_timeEdit.on_key_up = [e](int& key) { forward_key_up(e->Edit4, key); };
    ed.Edit4.on_change = [e] { tenths_to_visible(*e, e->Edit4, e->prot2_timeEdit); };

    ed.pot_sam_timesEdit.on_change = [e] { whole_in_range(e->pot_sam_timesEdit, e->pot_sam_timesUpDown); };
    ed.spdEdit.on_change = [e] { whole_in_range(e->spdEdit, e->spdUpDown); };

    for (UnitLabel* u : ed.unit_labels) u->on_click = [e, u] { StaticText6Click(*e, *u); };

    ed.ServoSel.on_click = [e] { ServoSelClick(*e); };
    ed.GyroSel.on_click = [e] { ServoSelClick(*e); };
}

}  // namespace kelvo
