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

#include "editor/controls.h"

namespace kelvo {

struct Editor {
    Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // The user's decimal separator, for every decimal text read or written.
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

    // Parameter fields with an edit and a spinner.
    Edit DBEdit, Edit1, MDEdit, BTEdit, SRUEdit, SRLEdit, NeuEdit, unconposEdit, uncontimeEdit, Edit2,
        poslEdit, poshEdit, spdEdit, prot1_timeEdit, Edit3, prot2_timeEdit, Edit4, prot1_pwmEdit,
        prot2_pwmEdit, pot_sam_timesEdit;
    Spinner DBUpDown, MDUpDown, BTUpDown, SRUUpDown, SRLUpDown, NeuUpDown, unconposUpDown, uncontimeUpDown,
        poslUpDown, poshUpDown, spdUpDown, prot1_timeUpDown, prot2_timeUpDown, prot1_pwmUpDown,
        prot2_pwmUpDown, pot_sam_timesUpDown;
    UnitLabel StaticText6, StaticText5, StaticText1, StaticText2, StaticText3, StaticText4, StaticText7,
        StaticText8, StaticText13, StaticText9, StaticText10, StaticText11, StaticText12;
    Label DBLabel, MDLabel, BTLabel, SRULabel, SRLLabel, NeuLabel, unconposLabel, uncontimeLabel, poslLabel,
        poshLabel, spdLabel, prot1_timeLabel, prot2_timeLabel, prot1_pwmLabel, prot2_pwmLabel,
        pot_smp_valueLabel;

    // Lists and their labels.
    ListBox STBox, RSTBox, prot_pot_errBox, prot_pwm_errBox;
    Label STLabel, RSTLabel, pot_err_valueLabel, prot_pwm_errLabel;

    // Check boxes.
    CheckBox unconenCheck, eedirCheck, k20_selCheck, spd_selCheck, Soft_StartCheck, prot1enCheck,
        prot1_cancleCheck, prot2enCheck, prot2_cancleCheck;

    // Servo kind.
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
// leave runs the edit's exit handler and clears the focus (focus-out);
// request_focus moves the focus to the edit, leaving the focused one first,
// and tells on_focus_request.
void enter(Editor& ed, Edit& e);
void leave(Editor& ed, Edit& e);
void request_focus(Editor& ed, Edit& e);

// What a user does in a field. type_text types the text one character at a
// time over the field's selected contents: the first character replaces the
// text, each further one is appended to whatever the handlers left; every
// character is one text change. paste_text puts the whole text in at once.
// Both first give the field the focus and, when leave_after, leave it so
// that its exit handler runs.
void type_text(Editor& ed, Edit& e, std::string_view text, bool leave_after);
void paste_text(Editor& ed, Edit& e, std::string_view text, bool leave_after);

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
