// The parameter editor as a model: every control of the window's editor
// with its default, range and items, plus the kind whose ranges are in
// force. The model holds no words of its own: the captions are given to it by
// whoever shows it (texts/designed_captions.h, and the language switch of
// texts/language.h), and the range labels write their ranges into them.
//
// The model is the source of truth. A front end mirrors each control in a
// widget, feeds the user's typing, keys, clicks and focus changes in through
// the operations below, and afterwards refreshes the widgets whose model
// value changed.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "editor/commit.h"
#include "editor/controls.h"

namespace kelvo {

// The spinner ranges of one servo kind: the gyro shows every microsecond
// value at half the ordinary one.
enum class RangesInForce { Ordinary, Gyro };

// What the last kind switch did to one value it converted: the value
// before the switch and the value it left in the field, both in spinner
// units (tenths for a tenths field).
struct SwitchedValue {
    const Edit* edit = nullptr;
    long long before = 0;
    long long left = 0;
};

struct Editor {
    // Sets every control's name and panel from the field list, binds each
    // spinner to its edit, each unit mark to its field and the two kind
    // buttons to each other, then binds the handlers.
    Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // The user's decimal separator, for every decimal text read or written
    // ('.' is read as well); set it with set_decimal_separator.
    char decimal_separator = '.';

    // Which kind's spinner ranges are in force: the ordinary servo's from
    // start-up until the first switch or decode of a gyro servo.
    RangesInForce ranges_in_force = RangesInForce::Ordinary;

    // The extended panel with the protection settings; the window hides it
    // from start-up on, while its controls keep taking part in every encode
    // and decode.
    bool extended_panel_visible = true;

    // The values the last kind switch converted. While a field still holds
    // what the switch left, the switch back gives back its value from before
    // (the gyro cannot show half a microsecond, so halving and doubling
    // alone would move odd values); a commit of another value, and a
    // decode, forget it.
    std::vector<SwitchedValue> last_switch;

    // The edit that holds the input focus, if any.
    Edit* focused = nullptr;
    // Told when the editor moves the focus itself (a unit-label click), so
    // that a window can move its own focus along.
    std::function<void(Edit&)> on_focus_request;

    // The controls, field by field, with their defaults. The field list
    // (editor/fields.h) names each one and says what it is for. A tenths
    // edit holds its visible edit's value in tenths; the spinner steps the
    // tenths edit, and each edit rewrites the other.

    // Servo kind: the ordinary servo or the tail-lock gyro servo; exactly
    // one is checked.
    RadioButton ordinary_button{.checked = true};
    RadioButton gyro_button;

    // Main panel.
    Edit max_duty{.text = "82"};  // %
    Spinner max_duty_spinner{.min = 0, .max = 98, .step = 1, .position = 82};
    Label max_duty_label;
    UnitLabel max_duty_unit;

    Edit boost{.text = "1000"};  // µs
    Spinner boost_spinner{.min = 50, .max = 3000, .step = 10, .position = 1000};
    Label boost_label;
    UnitLabel boost_unit;

    ListBox stretch{.items = {"1", "2", "4", "8", "16", "32"}, .index = 2};
    Label stretch_label;

    CheckBox soft_start;
    CheckBox k20_sel;
    CheckBox spd_sel;

    Edit dead_band{.text = "6.0"};  // µs
    Edit dead_band_tenths{.text = "60", .visible = false};
    Spinner dead_band_spinner{.min = 4, .max = 130, .step = 2, .position = 60};
    Label dead_band_label;
    UnitLabel dead_band_unit;

    ListBox lock{.items = {"N", "Y"}, .index = 0};
    Label lock_label;

    CheckBox allow_uncontrolled;

    // The pulse limits run to and from the neutral: their spinners' inner
    // ends follow it.
    Edit pulse_lower{.text = "1000"};  // µs
    Spinner pulse_lower_spinner{.min = 500, .max = 1500, .step = 10, .position = 1000};
    Label pulse_lower_label;
    UnitLabel pulse_lower_unit;

    Edit pulse_upper{.text = "2000"};  // µs
    Spinner pulse_upper_spinner{.min = 1500, .max = 2500, .step = 10, .position = 2000};
    Label pulse_upper_label;
    UnitLabel pulse_upper_unit;

    Edit neutral{.text = "1500"};  // µs
    Spinner neutral_spinner{.min = 1360, .max = 1640, .step = 20, .position = 1500};
    Label neutral_label;
    UnitLabel neutral_unit;

    CheckBox reversion;

    Edit uncontrolled_pos{.text = "500"};  // µs
    Spinner uncontrolled_pos_spinner{.min = 500, .max = 2500, .step = 1, .position = 500};
    Label uncontrolled_pos_label;
    UnitLabel uncontrolled_pos_unit;

    Edit uncontrolled_time{.text = "2"};          // s
    Edit uncontrolled_time_tenths{.text = "20"};  // lies under the visible edit
    Spinner uncontrolled_time_spinner{.min = 4, .max = 130, .step = 2, .position = 20};
    Label uncontrolled_time_label;
    UnitLabel uncontrolled_time_unit;

    Edit left_angle{.text = "128"};  // 0-255
    Spinner left_angle_spinner{.min = 0, .max = 255, .step = 1, .position = 128};
    Label left_angle_label;

    Edit right_angle{.text = "128"};  // 0-255
    Spinner right_angle_spinner{.min = 0, .max = 255, .step = 1, .position = 128};
    Label right_angle_label;

    Edit spd{.text = "0"};  // %
    Spinner spd_spinner{.min = 0, .max = 100, .step = 1, .position = 0};
    Label spd_label;
    UnitLabel spd_unit;

    // Extended panel: the protection settings. Everything of protection 2
    // is hidden even there.
    CheckBox prot1_cancel;
    CheckBox prot2_cancel{.visible = false};
    CheckBox prot1_enabled;
    CheckBox prot2_enabled{.visible = false};

    Edit prot1_time{.text = "0"};         // s
    Edit prot1_time_tenths{.text = "1"};  // lies under the visible edit
    Spinner prot1_time_spinner{.min = 1, .max = 1000, .step = 1, .position = 1};
    Label prot1_time_label;
    UnitLabel prot1_time_unit;

    Edit prot2_time{.text = "0", .visible = false};  // s
    Edit prot2_time_tenths{.text = "1", .visible = false};
    Spinner prot2_time_spinner{.min = 1, .max = 1000, .step = 1, .position = 1, .visible = false};
    Label prot2_time_label{.visible = false};
    UnitLabel prot2_time_unit{.visible = false};

    Edit prot1_pwm{.text = "0"};  // %
    Spinner prot1_pwm_spinner{.min = 0, .max = 97, .step = 1, .position = 0};
    Label prot1_pwm_label;
    UnitLabel prot1_pwm_unit;

    Edit prot2_pwm{.text = "0", .visible = false};  // %
    Spinner prot2_pwm_spinner{.min = 0, .max = 97, .step = 1, .position = 0, .visible = false};
    Label prot2_pwm_label{.visible = false};
    UnitLabel prot2_pwm_unit{.visible = false};

    // The masks: item n sets the n low bits.
    ListBox prot_pot_err{.items = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"},
                         .index = 0};
    Label prot_pot_err_label;

    Edit pot_sam_times{.text = "0"};  // 0-255
    Spinner pot_sam_times_spinner{.min = 0, .max = 255, .step = 1, .position = 0};
    Label pot_sam_times_label;

    ListBox prot_pwm_err{.items = {"0", "1", "2", "3", "4", "5", "6", "7", "8"}, .index = 0};
    Label prot_pwm_err_label;

    // Every control of each kind, in the order of the field list, for
    // walkers (captions, lookups by name).
    std::vector<Edit*> edits;
    std::vector<Spinner*> spinners;
    std::vector<UnitLabel*> unit_labels;
    std::vector<Label*> labels;
    std::vector<ListBox*> lists;
    std::vector<CheckBox*> checks;
    std::vector<RadioButton*> radios;
};

// Lookups by control name (exact, case-sensitive); nullptr when none.
Edit* find_edit(Editor& ed, std::string_view name);
Spinner* find_spinner(Editor& ed, std::string_view name);
ListBox* find_list(Editor& ed, std::string_view name);
CheckBox* find_check(Editor& ed, std::string_view name);
Label* find_label(Editor& ed, std::string_view name);
UnitLabel* find_unit_label(Editor& ed, std::string_view name);
RadioButton* find_radio(Editor& ed, std::string_view name);

// Focus. enter marks the edit focused (a window calls it on focus-in);
// leave clears the focus and commits the edit (focus-out) by the commit rule
// of editor/commit.h, the value coming from source. request_focus moves the focus to
// the edit, leaving the focused one first, and tells on_focus_request.
// commit_focused commits the focused edit where it stands (Enter, and
// before a save, a transfer or closing), keeping the focus.
void enter(Editor& ed, Edit& e);
CommitResult leave(Editor& ed, Edit& e, CommitSource source = CommitSource::Typed);
CommitResult commit_focused(Editor& ed);
void request_focus(Editor& ed, Edit& e);

// What a user does in a field. type_text types the text one character at a
// time over the field's selected contents: the first character replaces the
// text, each further one is appended; every character is one change of the
// user's (input_text), which no handler rewrites. paste_text puts the whole
// text in at once. Both first give the field the focus and, when
// leave_after, leave it, which commits it; the commit's result is returned.
CommitResult type_text(Editor& ed, Edit& e, std::string_view text, bool leave_after);
CommitResult paste_text(Editor& ed, Edit& e, std::string_view text, bool leave_after);

// Takes the user's decimal separator for every decimal text read or written
// from now on, and writes the decimal texts the editor holds with it.
void set_decimal_separator(Editor& ed, char separator);

// Range scaling and range labels.
//
// rescale_ranges halves the kind-dependent spinner ranges (minimum, maximum
// and step) for the gyro kind and doubles them for the ordinary one, then
// runs RefreshRangeLabels. The caller has just changed ranges_in_force to
// that kind: the ranges must be the other kind's.
void rescale_ranges(Editor& ed, RangesInForce to);
// Replaces the text between the first "(" and the first ")" of the caption
// with min in "0.#" form, "-", and max in general text.
void SetRangeText(const Editor& ed, Label& label, float min, float max);
void RefreshRangeLabels(Editor& ed);

}  // namespace kelvo
