#include "editor/editor.h"

#include <algorithm>

#include "editor/commit.h"
#include "editor/fields.h"
#include "editor/handlers.h"
#include "editor/numtext.h"

namespace kelvo {

namespace {

template <class T>
T* find_named(const std::vector<T*>& all, std::string_view name) {
    for (T* c : all)
        if (name == c->name) return c;
    return nullptr;
}

// Names the control after its row and puts it on the row's panel.
template <class Control>
Control* take(Editor& ed, Control Editor::*member, const char* name, PanelId panel) {
    // A null member pointer means the row has no such control, so the constructor can ask for each
    // kind on every row.
    if (member == nullptr) return nullptr;
    Control& c = ed.*member;
    c.name = name;
    // RadioButton has no panel member, so this assignment is compiled only for the kinds that have
    // one.
    if constexpr (requires { c.panel; }) c.panel = panel;
    return &c;
}

}  // namespace

// The links set here between edits, spinners, unit marks and buttons point into this very object;
// a copy would still point at the first one's controls, and copying is deleted.
Editor::Editor() {
    for (const FieldControl& f : field_controls()) {
        const PanelId panel = f.place.panel;
        Edit* edit = take(*this, f.edit, f.edit_name, panel);
        Edit* tenths = take(*this, f.tenths, f.tenths_name, panel);
        if (edit) edits.push_back(edit);
        if (tenths) edits.push_back(tenths);
        if (Spinner* s = take(*this, f.spinner, f.spinner_name, panel)) {
            // With a tenths edit present the spinner steps that one: 60 there stands for 6.0 in
            // the visible edit. A row with a spinner must have at least one of the two edits, as
            // the pointer is used at once.
            s->edit = tenths ? tenths : edit;
            s->edit->spinner = s;
            spinners.push_back(s);
        }
        if (UnitLabel* u = take(*this, f.unit, f.unit_name, panel)) {
            u->field = edit;
            unit_labels.push_back(u);
        }
        if (Label* l = take(*this, f.label, f.label_name, panel)) labels.push_back(l);
        if (ListBox* l = take(*this, f.list, f.list_name, panel)) lists.push_back(l);
        if (CheckBox* c = take(*this, f.check, f.check_name, panel)) checks.push_back(c);
        RadioButton* ordinary = take(*this, f.ordinary, f.ordinary_name, panel);
        RadioButton* gyro = take(*this, f.gyro, f.gyro_name, panel);
        if (ordinary && gyro) {
            ordinary->sibling = gyro;
            gyro->sibling = ordinary;
            radios.push_back(ordinary);
            radios.push_back(gyro);
        }
    }
    bind_handlers(*this);
}

Edit* find_edit(Editor& ed, std::string_view name) { return find_named(ed.edits, name); }
Spinner* find_spinner(Editor& ed, std::string_view name) { return find_named(ed.spinners, name); }
ListBox* find_list(Editor& ed, std::string_view name) { return find_named(ed.lists, name); }
CheckBox* find_check(Editor& ed, std::string_view name) { return find_named(ed.checks, name); }
Label* find_label(Editor& ed, std::string_view name) { return find_named(ed.labels, name); }
UnitLabel* find_unit_label(Editor& ed, std::string_view name) { return find_named(ed.unit_labels, name); }
RadioButton* find_radio(Editor& ed, std::string_view name) { return find_named(ed.radios, name); }

// Only marks the edit. One focused before is not committed here, which is why request_focus leaves
// it first.
void enter(Editor& ed, Edit& e) { ed.focused = &e; }

CommitResult leave(Editor& ed, Edit& e, CommitSource source) {
    // Leaving an edit that no longer holds the focus still commits it, but does not take the focus
    // from its new holder.
    if (ed.focused == &e) ed.focused = nullptr;
    return commit_field(ed, e, source);
}

CommitResult commit_focused(Editor& ed) {
    if (ed.focused == nullptr) return {};
    return commit_field(ed, *ed.focused);
}

void request_focus(Editor& ed, Edit& e) {
    // Typing again into the focused field neither commits it in between nor reports a focus
    // change.
    if (ed.focused == &e) return;
    if (ed.focused) leave(ed, *ed.focused);
    enter(ed, e);
    if (ed.on_focus_request) ed.on_focus_request(e);
}

CommitResult type_text(Editor& ed, Edit& e, std::string_view text, bool leave_after) {
    request_focus(ed, e);
    // Characters are whole UTF-8 sequences, so a typed "μ" is one change.
    bool first = true;
    for (size_t i = 0; i < text.size();) {
        size_t len = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length of the sequence: 0xCE gives 2, 0xE4 gives 3.
        if (lead >= 0xF0)
            len = 4;
        else if (lead >= 0xE0)
            len = 3;
        else if (lead >= 0xC0)
            len = 2;
        // A sequence cut short by the end of the text is taken as far as it goes, so substr and
        // the step stay in range.
        len = std::min(len, text.size() - i);
        const std::string_view ch = text.substr(i, len);
        if (first) {
            input_text(e, ch);
            first = false;
        } else {
            input_text(e, e.text + std::string(ch));
        }
        i += len;
    }
    // Empty input ran no loop pass; it still replaces the contents, as one change to an empty
    // text.
    if (first) input_text(e, "");
    return leave_after ? leave(ed, e) : CommitResult{};
}

CommitResult paste_text(Editor& ed, Edit& e, std::string_view text, bool leave_after) {
    request_focus(ed, e);
    // The change handler runs at most once here, where typing 120 can run it three times.
    input_text(e, text);
    return leave_after ? leave(ed, e) : CommitResult{};
}

void set_decimal_separator(Editor& ed, char separator) {
    const char old = ed.decimal_separator;
    ed.decimal_separator = separator;
    if (old == separator) return;
    // The decimal texts were written with the old separator.
    for (const FieldControl& f : field_controls()) {
        if (f.kind != FieldControlKind::Edit || !f.counts_tenths()) continue;
        Edit* e = &(ed.*f.edit);
        std::string text = e->text;
        for (char& c : text)
            if (c == old) c = separator;
        // The new separator is stored before this write, because set_text may run the edit's
        // change handler at once.
        set_text(*e, text);
    }
    RefreshRangeLabels(ed);
}

void rescale_ranges(Editor& ed, RangesInForce to) {
    if (to == RangesInForce::Gyro) {
        for (Spinner* s : {&ed.dead_band_spinner, &ed.boost_spinner}) {
            s->min /= 2;
            s->max /= 2;
            s->step /= 2;
        }
        ed.pulse_lower_spinner.min /= 2;
        ed.pulse_lower_spinner.step /= 2;
        ed.neutral_spinner.min /= 2;
        ed.neutral_spinner.max /= 2;
        ed.neutral_spinner.step /= 2;
        ed.pulse_upper_spinner.max /= 2;
        ed.pulse_upper_spinner.step /= 2;
        ed.uncontrolled_time_spinner.max /= 2;
        ed.uncontrolled_time_spinner.step /= 2;
        ed.uncontrolled_pos_spinner.max /= 2;
        ed.uncontrolled_pos_spinner.min /= 2;
    } else {
        for (Spinner* s : {&ed.dead_band_spinner, &ed.boost_spinner}) {
            s->max *= 2;
            s->min *= 2;
            s->step *= 2;
        }
        ed.pulse_upper_spinner.max *= 2;
        ed.pulse_upper_spinner.step *= 2;
        ed.neutral_spinner.max *= 2;
        ed.neutral_spinner.min *= 2;
        ed.neutral_spinner.step *= 2;
        ed.pulse_lower_spinner.min *= 2;
        ed.pulse_lower_spinner.step *= 2;
        ed.uncontrolled_time_spinner.max *= 2;
        ed.uncontrolled_time_spinner.step *= 2;
        ed.uncontrolled_pos_spinner.max *= 2;
        ed.uncontrolled_pos_spinner.min *= 2;
    }
    RefreshRangeLabels(ed);
}

void SetRangeText(const Editor& ed, Label& label, float min, float max) {
    std::string& c = label.caption;
    const size_t open = c.find('(');
    const size_t close = c.find(')');
    // A caption without an opening parenthesis followed by a closing one is left as it is.
    if (open == std::string::npos || close == std::string::npos || close < open) return;
    const std::string range =
        zero_hash_text(min, ed.decimal_separator) + "-" + general_text(max, ed.decimal_separator);
    // Both parentheses are single bytes, so the multi-byte text around them is untouched and the
    // new range may differ in length. With limits 0.2 and 6.5, "(0.4-13)" becomes "(0.2-6.5)".
    c.replace(open + 1, close - open - 1, range);
}

void RefreshRangeLabels(Editor& ed) {
    auto tenths = [](int v) { return float(v * 0.1L); };
    auto whole = [](int v) { return float(v); };
    auto show = [&ed](Label& label, const Spinner& s, auto unit) {
        SetRangeText(ed, label, unit(s.min), unit(s.max));
    };
    show(ed.dead_band_label, ed.dead_band_spinner, tenths);
    show(ed.boost_label, ed.boost_spinner, whole);
    show(ed.pulse_upper_label, ed.pulse_upper_spinner, whole);
    show(ed.pulse_lower_label, ed.pulse_lower_spinner, whole);
    show(ed.neutral_label, ed.neutral_spinner, whole);
    show(ed.uncontrolled_time_label, ed.uncontrolled_time_spinner, tenths);
    show(ed.uncontrolled_pos_label, ed.uncontrolled_pos_spinner, whole);
}

}  // namespace kelvo
