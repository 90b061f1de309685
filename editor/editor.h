// The parameter editor as a model: every control of the window's editor
// with its designed default, range, items and caption, plus ServoKind.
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

struct Editor {
    Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // The user's decimal separator, for every decimal text read or written
    // ('.' is read as well); set it with set_decimal_separator.
    char decimal_separator = '.';

    // Which spinner ranges are in force: 1 gyro; 0 and 2 ordinary (only
    // bit 0 is compared). 2 from start-up until the first switch or decode.
    int ServoKind = 2;

    bool SuperPanel_visible = true;

    // The edit that holds the input focus, if any.
    Edit* focused = nullptr;
    // Told when the editor moves the focus itself (a unit-label click), so
    // that a window can move its own focus along.
    std::function<void(Edit&)> on_focus_request;

    // Parameter fields with an edit and a spinner. A tenths edit holds its
    // visible edit's value in tenths; the spinner steps the tenths edit.
    Edit DBEdit;             // dead band, µs
    Edit Edit1;              // hidden tenths of DBEdit
    Edit MDEdit;             // maximum duty, %
    Edit BTEdit;             // boost, µs
    Edit SRUEdit;            // pulse upper limit, µs
    Edit SRLEdit;            // pulse lower limit, µs
    Edit NeuEdit;            // neutral pulse, µs
    Edit unconposEdit;       // uncontrolled position, µs
    Edit uncontimeEdit;      // uncontrolled time, s
    Edit Edit2;              // tenths of uncontimeEdit, lying under it
    Edit poslEdit;           // left angle, 0-255
    Edit poshEdit;           // right angle, 0-255
    Edit spdEdit;            // SPD, %
    Edit prot1_timeEdit;     // protection 1 time, s
    Edit Edit3;              // tenths of prot1_timeEdit, lying under it
    Edit prot2_timeEdit;     // protection 2 time, s
    Edit Edit4;              // hidden tenths of prot2_timeEdit
    Edit prot1_pwmEdit;      // protection 1 output level, %
    Edit prot2_pwmEdit;      // protection 2 output level, %
    Edit pot_sam_timesEdit;  // potentiometer sample count, 0-255

    // The spinners, each named after its field's edit (UpDown for Edit).
    Spinner DBUpDown, MDUpDown, BTUpDown, SRUUpDown, SRLUpDown, NeuUpDown, unconposUpDown, uncontimeUpDown,
        poslUpDown, poshUpDown, spdUpDown, prot1_timeUpDown, prot2_timeUpDown, prot1_pwmUpDown,
        prot2_pwmUpDown, pot_sam_timesUpDown;

    // The unit marks at the right end of the edits.
    UnitLabel StaticText6;   // "μs" of DBEdit
    UnitLabel StaticText5;   // "%" of MDEdit
    UnitLabel StaticText1;   // "μs" of BTEdit
    UnitLabel StaticText2;   // "μs" of SRUEdit
    UnitLabel StaticText3;   // "μs" of SRLEdit
    UnitLabel StaticText4;   // "μs" of NeuEdit
    UnitLabel StaticText7;   // "μs" of unconposEdit
    UnitLabel StaticText8;   // "s" of uncontimeEdit
    UnitLabel StaticText13;  // "%" of spdEdit
    UnitLabel StaticText9;   // "s" of prot1_timeEdit
    UnitLabel StaticText10;  // "s" of prot2_timeEdit
    UnitLabel StaticText11;  // "%" of prot1_pwmEdit
    UnitLabel StaticText12;  // "%" of prot2_pwmEdit

    // The caption before each edit, named after it (Label for Edit); the
    // range labels among them show their spinner's range.
    Label DBLabel, MDLabel, BTLabel, SRULabel, SRLLabel, NeuLabel, unconposLabel, uncontimeLabel, poslLabel,
        poshLabel, spdLabel, prot1_timeLabel, prot2_timeLabel, prot1_pwmLabel, prot2_pwmLabel;
    Label pot_smp_valueLabel;  // caption of pot_sam_timesEdit

    // Lists and their labels.
    ListBox STBox;            // stretch factor: "1" to "32"
    ListBox RSTBox;           // lock: "N", "Y"
    ListBox prot_pot_errBox;  // potentiometer error mask: "0" to "12" low bits set
    ListBox prot_pwm_errBox;  // PWM error mask: "0" to "8" low bits set
    Label STLabel, RSTLabel, pot_err_valueLabel, prot_pwm_errLabel;

    // Check boxes.
    CheckBox unconenCheck;  // allow uncontrolled operation
    CheckBox eedirCheck;    // direction reversed (reversion)
    CheckBox k20_selCheck, spd_selCheck, Soft_StartCheck, prot1enCheck, prot1_cancleCheck, prot2enCheck,
        prot2_cancleCheck;

    // Servo kind: ServoSel the ordinary servo, GyroSel the tail-lock gyro
    // servo; exactly one is checked.
    RadioButton ServoSel, GyroSel;

    // Every control of each kind, in design order, for walkers (captions,
    // views, lookups by name).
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
// leave clears the focus and commits the edit (focus-out): its exit handler,
// then the commit rule of editor/commit.h. request_focus moves the focus to
// the edit, leaving the focused one first, and tells on_focus_request.
// commit_focused commits the focused edit where it stands (Enter, and
// before a save, a transfer or closing), keeping the focus.
void enter(Editor& ed, Edit& e);
CommitResult leave(Editor& ed, Edit& e);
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
// ScaleRanges halves the kind-dependent spinner ranges when k is 1 and
// doubles them for any other k, then runs RefreshRangeLabels.
void ScaleRanges(Editor& ed, int k);
// Replaces the text between the first "(" and the first ")" of the caption
// with min in "0.#" form, "-", and max in general text.
void SetRangeText(const Editor& ed, Label& label, float min, float max);
void RefreshRangeLabels(Editor& ed);

}  // namespace kelvo
