// The editor's fields, each declared once: one row per field, in the order
// `kelvo-cli show` lists them (scripts rely on that order).
//
// A row names the field (its enum value and its command-line name), the kind
// of control that carries its value, the controls it owns as members of
// Editor, how leaving its edit writes the value back, where the window
// places it, and the block fields that store it. Everything else is derived
// from the rows: each control's name and panel, the editor's walker vectors,
// the commit rule's table, the command line's field list and the window's
// rows.
//
// The rows are also the one table between the window's control names and the
// code's names: beside each member stands the name of its control, which is
// its widget's objectName and, for captions, the key of its row in the text
// table. Whoever knows a control by that name (DBEdit, Edit1, StaticText6...)
// finds the member beside it in editor/fields.cpp.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "editor/config_block.h"
#include "editor/controls.h"

namespace kelvo {

struct Editor;

// Every field of the editor, in the listing order.
enum class Field {
    ServoKind,
    MaxDuty,
    Boost,
    Stretch,
    SoftStart,
    K20Sel,
    SpdSel,
    DeadBand,
    Lock,
    AllowUncontrolled,
    PulseLower,
    PulseUpper,
    Neutral,
    Reversion,
    UncontrolledPos,
    UncontrolledTime,
    LeftAngle,
    RightAngle,
    Prot1Cancel,
    Prot2Cancel,
    Prot1Enabled,
    Prot2Enabled,
    Prot1Time,
    Prot2Time,
    Prot1Pwm,
    Prot2Pwm,
    ProtPotErr,
    PotSamTimes,
    ProtPwmErr,
    Spd,
};
inline constexpr int FieldCount = int(Field::Spd) + 1;

// The control that carries a field's value: the two kind buttons, an edit
// (with its spinner, label and maybe a tenths edit and a unit mark), a list
// (with its label) or a check box.
enum class FieldControlKind { ServoKind, Edit, List, Check };

// An edit's normal form, which leaving it writes: a whole number, or its
// tenths with one decimal ("6.0") or in general form ("0.5", "100").
enum class CommitForm { Whole, Fixed, General };

// Where the window places a field's controls on its panel.
enum class Area {
    Kind,      // the kind buttons, above the rows
    Rows,      // two columns of rows: a caption, then the edit or list
    SpeedRow,  // the one row kept near the main panel's bottom edge
    CheckRow,  // the check boxes along the bottom, column = place from the left
    Switches,  // check boxes in pairs in the right column: column 0 or 1 within the row
};

struct WindowPlace {
    PanelId panel = PanelId::Main;
    Area area = Area::Rows;
    int column = 0;
    int row = 0;
};

// One field and the controls that carry it. The member pointers a row's kind
// does not use are null, and so are their names.
struct FieldControl {
    Field id;
    const char* field;  // the command-line name: FIELD=VALUE, show, values files
    FieldControlKind kind;
    const char* gloss;  // what the field is, in a few words

    Edit Editor::*edit = nullptr;  // the edit the user types into
    const char* edit_name = nullptr;
    Edit Editor::*tenths = nullptr;  // holds the edit's value in tenths; the spinner steps it
    const char* tenths_name = nullptr;
    Spinner Editor::*spinner = nullptr;  // steps the tenths edit if there is one, else the edit
    const char* spinner_name = nullptr;
    Label Editor::*label = nullptr;  // the caption before the edit or the list
    const char* label_name = nullptr;
    UnitLabel Editor::*unit = nullptr;  // the unit mark at the edit's right end
    const char* unit_name = nullptr;
    ListBox Editor::*list = nullptr;
    const char* list_name = nullptr;
    CheckBox Editor::*check = nullptr;
    const char* check_name = nullptr;
    RadioButton Editor::*ordinary = nullptr;  // the kind buttons: ordinary servo, gyro servo
    const char* ordinary_name = nullptr;
    RadioButton Editor::*gyro = nullptr;
    const char* gyro_name = nullptr;

    CommitForm form = CommitForm::Whole;  // edits only
    WindowPlace place{};
    // The block fields that hold the value, the one the decoder reads first:
    // one, or for max_duty its two bytes (max_duty_2, then max_duty_1).
    std::array<const FieldDef*, 2> stored{};
    // The field whose value is one end of this one's range (the pulse limits
    // run to and from the neutral); nullptr when the range is fixed.
    const char* range_from = nullptr;

    // Whether the edit's spinner counts tenths.
    constexpr bool counts_tenths() const { return form != CommitForm::Whole; }
};

// Every field, in the listing order: servo_kind max_duty boost stretch
// Soft_Start ... prot_pwm_err spd. Entry i is the row of Field(i).
std::span<const FieldControl> field_controls();

const FieldControl& field_control(Field f);

// The field of that command-line name (exact, case-sensitive); nullptr when
// none.
const FieldControl* find_field_control(std::string_view field);

// The unit mark at the right end of the field's edit ("μs", "%", "s");
// nullptr for a field without one.
UnitLabel* unit_mark(Editor& ed, Field f);

}  // namespace kelvo
