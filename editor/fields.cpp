/*
 * Holds the constant table that ties each field's enum value and command-line name to the Editor
 * members carrying it, and the lookups into that table. The rows store pointers to members, not
 * controls, so one table serves every Editor and a caller reaches a control by joining a row to an
 * editor, as in ed.*row.edit. Lookup by enum value is a plain index and relies on the row order,
 * which is checked at compile time; lookup by name walks the rows. Nothing here changes after
 * compilation, and only unit_mark needs an editor.
 */
#include "editor/fields.h"

#include "editor/editor.h"

namespace kelvo {

namespace {

using E = Editor;
using K = FieldControlKind;
// Short names for the first part of a row's place, which reads panel, area, column, row. {Main,
// Area::Rows, 1, 2} puts pulse_lower in column 1, row 2, below neutral at 1, 1 and pulse_upper at
// 1, 0. Parts left out are 0: {Main, Area::CheckRow, 4} is the fifth check box from the left, and
// the speed row gives neither column nor row.
constexpr PanelId Main = PanelId::Main;
// Used by the protection and potentiometer rows. Their switches pair up by row: prot1en at column
// 0 and prot1_cancle at column 1 share row 3, and the two for protection 2 share row 4.
constexpr PanelId Extended = PanelId::Extended;

// clang-format off
constexpr std::array<FieldControl, FieldCount> Fields = {{
    {.id = Field::ServoKind, .field = "servo_kind", .kind = K::ServoKind,
     .gloss = "servo kind: ordinary servo or tail-lock gyro servo",
     .ordinary = &E::ordinary_button, .ordinary_name = "ServoSel",
     .gyro = &E::gyro_button, .gyro_name = "GyroSel",
     .place = {Main, Area::Kind}, .stored = {&field::servo_kind}},
    {.id = Field::MaxDuty, .field = "max_duty", .kind = K::Edit,
     .gloss = "maximum duty, %",
     .edit = &E::max_duty, .edit_name = "MDEdit",
     .spinner = &E::max_duty_spinner, .spinner_name = "MDUpDown",
     .label = &E::max_duty_label, .label_name = "MDLabel",
     .unit = &E::max_duty_unit, .unit_name = "StaticText5",
     .place = {Main, Area::Rows, 0, 1}, .stored = {&field::max_duty_2, &field::max_duty_1}},
    {.id = Field::Boost, .field = "boost", .kind = K::Edit,
     .gloss = "boost, µs",
     .edit = &E::boost, .edit_name = "BTEdit",
     .spinner = &E::boost_spinner, .spinner_name = "BTUpDown",
     .label = &E::boost_label, .label_name = "BTLabel",
     .unit = &E::boost_unit, .unit_name = "StaticText1",
     .place = {Main, Area::Rows, 0, 2}, .stored = {&field::boost}},
    {.id = Field::Stretch, .field = "stretch", .kind = K::List,
     .gloss = "stretch factor, 1 to 32",
     .label = &E::stretch_label, .label_name = "STLabel",
     .list = &E::stretch, .list_name = "STBox",
     .place = {Main, Area::Rows, 0, 3}, .stored = {&field::stretch}},
    {.id = Field::SoftStart, .field = "Soft_Start", .kind = K::Check,
     .gloss = "soft start",
     .check = &E::soft_start, .check_name = "Soft_StartCheck",
     .place = {Main, Area::CheckRow, 4}, .stored = {&field::Soft_Start}},
    {.id = Field::K20Sel, .field = "k20_sel", .kind = K::Check,
     .gloss = "20k_sel switch",
     .check = &E::k20_sel, .check_name = "k20_selCheck",
     .place = {Main, Area::CheckRow, 2}, .stored = {&field::k20_sel}},
    {.id = Field::SpdSel, .field = "spd_sel", .kind = K::Check,
     .gloss = "spd_sel switch",
     .check = &E::spd_sel, .check_name = "spd_selCheck",
     .place = {Main, Area::CheckRow, 3}, .stored = {&field::spd_sel}},
    {.id = Field::DeadBand, .field = "dead_band", .kind = K::Edit,
     .gloss = "dead band, µs; its spinner counts tenths",
     .edit = &E::dead_band, .edit_name = "DBEdit",
     .tenths = &E::dead_band_tenths, .tenths_name = "Edit1",
     .spinner = &E::dead_band_spinner, .spinner_name = "DBUpDown",
     .label = &E::dead_band_label, .label_name = "DBLabel",
     .unit = &E::dead_band_unit, .unit_name = "StaticText6",
     .form = CommitForm::Fixed, .place = {Main, Area::Rows, 0, 0}, .stored = {&field::dead_band}},
    {.id = Field::Lock, .field = "lock", .kind = K::List,
     .gloss = "lock: N or Y",
     .label = &E::lock_label, .label_name = "RSTLabel",
     .list = &E::lock, .list_name = "RSTBox",
     .place = {Main, Area::Rows, 0, 4}, .stored = {&field::lock}},
    {.id = Field::AllowUncontrolled, .field = "allow_uncontrolled", .kind = K::Check,
     .gloss = "uncontrolled operation allowed (protection on loss of signal)",
     .check = &E::allow_uncontrolled, .check_name = "unconenCheck",
     .place = {Main, Area::CheckRow, 0}, .stored = {&field::allow_uncontrolled}},
    {.id = Field::PulseLower, .field = "pulse_lower", .kind = K::Edit,
     .gloss = "lower pulse limit, µs, up to the neutral",
     .edit = &E::pulse_lower, .edit_name = "SRLEdit",
     .spinner = &E::pulse_lower_spinner, .spinner_name = "SRLUpDown",
     .label = &E::pulse_lower_label, .label_name = "SRLLabel",
     .unit = &E::pulse_lower_unit, .unit_name = "StaticText3",
     .place = {Main, Area::Rows, 1, 2}, .stored = {&field::pulse_lower}, .range_from = "neutral"},
    {.id = Field::PulseUpper, .field = "pulse_upper", .kind = K::Edit,
     .gloss = "upper pulse limit, µs, from the neutral",
     .edit = &E::pulse_upper, .edit_name = "SRUEdit",
     .spinner = &E::pulse_upper_spinner, .spinner_name = "SRUUpDown",
     .label = &E::pulse_upper_label, .label_name = "SRULabel",
     .unit = &E::pulse_upper_unit, .unit_name = "StaticText2",
     .place = {Main, Area::Rows, 1, 0}, .stored = {&field::pulse_upper}, .range_from = "neutral"},
    {.id = Field::Neutral, .field = "neutral", .kind = K::Edit,
     .gloss = "neutral pulse, µs",
     .edit = &E::neutral, .edit_name = "NeuEdit",
     .spinner = &E::neutral_spinner, .spinner_name = "NeuUpDown",
     .label = &E::neutral_label, .label_name = "NeuLabel",
     .unit = &E::neutral_unit, .unit_name = "StaticText4",
     .place = {Main, Area::Rows, 1, 1}, .stored = {&field::neutral}},
    {.id = Field::Reversion, .field = "reversion", .kind = K::Check,
     .gloss = "direction reversed",
     .check = &E::reversion, .check_name = "eedirCheck",
     .place = {Main, Area::CheckRow, 1}, .stored = {&field::reversion}},
    {.id = Field::UncontrolledPos, .field = "uncontrolled_pos", .kind = K::Edit,
     .gloss = "position taken without a signal, µs",
     .edit = &E::uncontrolled_pos, .edit_name = "unconposEdit",
     .spinner = &E::uncontrolled_pos_spinner, .spinner_name = "unconposUpDown",
     .label = &E::uncontrolled_pos_label, .label_name = "unconposLabel",
     .unit = &E::uncontrolled_pos_unit, .unit_name = "StaticText7",
     .place = {Main, Area::Rows, 1, 3}, .stored = {&field::uncontrolled_pos}},
    {.id = Field::UncontrolledTime, .field = "uncontrolled_time", .kind = K::Edit,
     .gloss = "time without a signal before the position is taken, s; its spinner counts tenths",
     .edit = &E::uncontrolled_time, .edit_name = "uncontimeEdit",
     .tenths = &E::uncontrolled_time_tenths, .tenths_name = "Edit2",
     .spinner = &E::uncontrolled_time_spinner, .spinner_name = "uncontimeUpDown",
     .label = &E::uncontrolled_time_label, .label_name = "uncontimeLabel",
     .unit = &E::uncontrolled_time_unit, .unit_name = "StaticText8",
     .form = CommitForm::Fixed, .place = {Main, Area::Rows, 1, 4}, .stored = {&field::uncontrolled_time}},
    {.id = Field::LeftAngle, .field = "left_angle", .kind = K::Edit,
     .gloss = "left angle, 0-255",
     .edit = &E::left_angle, .edit_name = "poslEdit",
     .spinner = &E::left_angle_spinner, .spinner_name = "poslUpDown",
     .label = &E::left_angle_label, .label_name = "poslLabel",
     .place = {Main, Area::Rows, 0, 5}, .stored = {&field::left_angle}},
    {.id = Field::RightAngle, .field = "right_angle", .kind = K::Edit,
     .gloss = "right angle, 0-255",
     .edit = &E::right_angle, .edit_name = "poshEdit",
     .spinner = &E::right_angle_spinner, .spinner_name = "poshUpDown",
     .label = &E::right_angle_label, .label_name = "poshLabel",
     .place = {Main, Area::Rows, 1, 5}, .stored = {&field::right_angle}},
    {.id = Field::Prot1Cancel, .field = "prot1_cancle", .kind = K::Check,
     .gloss = "protection 1 cancel switch",
     .check = &E::prot1_cancel, .check_name = "prot1_cancleCheck",
     .place = {Extended, Area::Switches, 1, 3}, .stored = {&field::prot1_cancle}},
    {.id = Field::Prot2Cancel, .field = "prot2_cancle", .kind = K::Check,
     .gloss = "protection 2 cancel switch (hidden)",
     .check = &E::prot2_cancel, .check_name = "prot2_cancleCheck",
     .place = {Extended, Area::Switches, 1, 4}, .stored = {&field::prot2_cancle}},
    {.id = Field::Prot1Enabled, .field = "prot1en", .kind = K::Check,
     .gloss = "protection 1 enabled",
     .check = &E::prot1_enabled, .check_name = "prot1enCheck",
     .place = {Extended, Area::Switches, 0, 3}, .stored = {&field::prot1en}},
    {.id = Field::Prot2Enabled, .field = "prot2en", .kind = K::Check,
     .gloss = "protection 2 enabled (hidden)",
     .check = &E::prot2_enabled, .check_name = "prot2enCheck",
     .place = {Extended, Area::Switches, 0, 4}, .stored = {&field::prot2en}},
    {.id = Field::Prot1Time, .field = "prot1_time", .kind = K::Edit,
     .gloss = "protection 1 time, s; its spinner counts tenths",
     .edit = &E::prot1_time, .edit_name = "prot1_timeEdit",
     .tenths = &E::prot1_time_tenths, .tenths_name = "Edit3",
     .spinner = &E::prot1_time_spinner, .spinner_name = "prot1_timeUpDown",
     .label = &E::prot1_time_label, .label_name = "prot1_timeLabel",
     .unit = &E::prot1_time_unit, .unit_name = "StaticText9",
     .form = CommitForm::General, .place = {Extended, Area::Rows, 0, 0}, .stored = {&field::prot1_time}},
    {.id = Field::Prot2Time, .field = "prot2_time", .kind = K::Edit,
     .gloss = "protection 2 time, s; its spinner counts tenths (hidden)",
     .edit = &E::prot2_time, .edit_name = "prot2_timeEdit",
     .tenths = &E::prot2_time_tenths, .tenths_name = "Edit4",
     .spinner = &E::prot2_time_spinner, .spinner_name = "prot2_timeUpDown",
     .label = &E::prot2_time_label, .label_name = "prot2_timeLabel",
     .unit = &E::prot2_time_unit, .unit_name = "StaticText10",
     .form = CommitForm::General, .place = {Extended, Area::Rows, 1, 0}, .stored = {&field::prot2_time}},
    {.id = Field::Prot1Pwm, .field = "prot1_pwm", .kind = K::Edit,
     .gloss = "protection 1 output level, %",
     .edit = &E::prot1_pwm, .edit_name = "prot1_pwmEdit",
     .spinner = &E::prot1_pwm_spinner, .spinner_name = "prot1_pwmUpDown",
     .label = &E::prot1_pwm_label, .label_name = "prot1_pwmLabel",
     .unit = &E::prot1_pwm_unit, .unit_name = "StaticText11",
     .place = {Extended, Area::Rows, 0, 1}, .stored = {&field::prot1_pwm}},
    {.id = Field::Prot2Pwm, .field = "prot2_pwm", .kind = K::Edit,
     .gloss = "protection 2 output level, % (hidden)",
     .edit = &E::prot2_pwm, .edit_name = "prot2_pwmEdit",
     .spinner = &E::prot2_pwm_spinner, .spinner_name = "prot2_pwmUpDown",
     .label = &E::prot2_pwm_label, .label_name = "prot2_pwmLabel",
     .unit = &E::prot2_pwm_unit, .unit_name = "StaticText12",
     .place = {Extended, Area::Rows, 1, 1}, .stored = {&field::prot2_pwm}},
    {.id = Field::ProtPotErr, .field = "prot_pot_err", .kind = K::List,
     .gloss = "potentiometer error mask: how many low bits are set, 0-12",
     .label = &E::prot_pot_err_label, .label_name = "pot_err_valueLabel",
     .list = &E::prot_pot_err, .list_name = "prot_pot_errBox",
     .place = {Extended, Area::Rows, 0, 3}, .stored = {&field::prot_pot_err}},
    {.id = Field::PotSamTimes, .field = "pot_sam_times", .kind = K::Edit,
     .gloss = "potentiometer sample count, 0-255",
     .edit = &E::pot_sam_times, .edit_name = "pot_sam_timesEdit",
     .spinner = &E::pot_sam_times_spinner, .spinner_name = "pot_sam_timesUpDown",
     .label = &E::pot_sam_times_label, .label_name = "pot_smp_valueLabel",
     .place = {Extended, Area::Rows, 0, 2}, .stored = {&field::pot_sam_times}},
    {.id = Field::ProtPwmErr, .field = "prot_pwm_err", .kind = K::List,
     .gloss = "PWM error mask: how many low bits are set, 0-8",
     .label = &E::prot_pwm_err_label, .label_name = "prot_pwm_errLabel",
     .list = &E::prot_pwm_err, .list_name = "prot_pwm_errBox",
     .place = {Extended, Area::Rows, 0, 4}, .stored = {&field::prot_pwm_err}},
    {.id = Field::Spd, .field = "spd", .kind = K::Edit,
     .gloss = "SPD, %",
     .edit = &E::spd, .edit_name = "spdEdit",
     .spinner = &E::spd_spinner, .spinner_name = "spdUpDown",
     .label = &E::spd_label, .label_name = "spdLabel",
     .unit = &E::spd_unit, .unit_name = "StaticText13",
     .place = {Main, Area::SpeedRow}, .stored = {&field::spd}},
}};
// clang-format on

// Entry i is the row of Field(i), so that field_control is an index.
constexpr bool rows_in_field_order() {
    // FieldCount is Spd + 1, now 30, so Spd has to stay the last enumerator; one added after it
    // would not be counted, and its index would lie past the end of the table. One added before
    // Spd without a row is caught here: the array's last entry is then filled with zeros, its id
    // reads as ServoKind, and that differs from Field(30).
    for (int i = 0; i < FieldCount; ++i)
        if (Fields[size_t(i)].id != Field(i)) return false;
    return true;
}
// Swapping the rows of Boost and Stretch would put id Stretch at index 2, where Field(2) is Boost,
// and the build stops. Only the ids are compared; that a row's names, member pointers and stored
// fields belong to its id is up to whoever edits the row.
static_assert(rows_in_field_order(), "the rows must follow the order of enum Field");

}  // namespace

// The span views the static table, so it and pointers to its rows stay valid for the whole run;
// FieldAssignment keeps such a pointer without owning it. When adding a row, write its
// initializers in the order FieldControl declares the members, as C++ requires, so label comes
// before list and form before place. A row with a tenths edit also needs form Fixed or General,
// because counts_tenths looks at form and not at the tenths pointer.
std::span<const FieldControl> field_controls() { return Fields; }

// Field::DeadBand is 7 and gives row 7. The index is not checked, so f must be one of the
// enumerators; a number from elsewhere has to be tested against FieldCount before it is cast to
// Field.
const FieldControl& field_control(Field f) { return Fields[size_t(f)]; }

// Takes a string_view because check_assignment passes the part of its text before the '=', which
// has no terminating null. Nothing is trimmed or folded: "Soft_Start" is found, while "soft_start"
// and "boost " are not. The spellings in the table are what users and scripts type, prot1_cancle
// included, so changing one breaks their input. Renaming neutral also means changing range_from in
// both pulse limit rows, which applying_order matches by text.
const FieldControl* find_field_control(std::string_view field) {
    // Bound by reference because the address of the row is returned; a copy would be gone once the
    // loop ends. The names differ from one another, so the first match is the only one.
    for (const FieldControl& f : Fields)
        if (field == f.field) return &f;
    // An empty name ends here too, since no row has one, so "=5" is refused as an unknown field.
    return nullptr;
}

// The editor is not const because the caller gets a pointer through which the mark can be changed.
// That pointer leads into ed and is valid only as long as ed is.
UnitLabel* unit_mark(Editor& ed, Field f) {
    const FieldControl& row = field_control(f);
    // The null test comes first, since applying a null member pointer is undefined behaviour.
    // Field::Boost gives the address of ed.boost_unit. The kind, list and check box rows have no
    // unit, and neither do the edits left_angle, right_angle and pot_sam_times, so callers must
    // expect nullptr even for an edit.
    return row.unit != nullptr ? &(ed.*row.unit) : nullptr;
}

}  // namespace kelvo
