#include "editor/field_values.h"

#include <array>

namespace kelvo {

namespace {

constexpr FieldControl kind_field(const char* name) { return {name, FieldControlKind::ServoKind}; }
constexpr FieldControl edit_field(const char* name, Edit Editor::*edit) {
    return {name, FieldControlKind::Edit, edit, nullptr, nullptr};
}
constexpr FieldControl list_field(const char* name, ListBox Editor::*list) {
    return {name, FieldControlKind::List, nullptr, list, nullptr};
}
constexpr FieldControl check_field(const char* name, CheckBox Editor::*check) {
    return {name, FieldControlKind::Check, nullptr, nullptr, check};
}

// The listing order scripts rely on; changing it changes the tool's output.
constexpr std::array<FieldControl, 30> Fields = {
    kind_field("servo_kind"),
    edit_field("max_duty", &Editor::MDEdit),
    edit_field("boost", &Editor::BTEdit),
    list_field("stretch", &Editor::STBox),
    check_field("Soft_Start", &Editor::Soft_StartCheck),
    check_field("k20_sel", &Editor::k20_selCheck),
    check_field("spd_sel", &Editor::spd_selCheck),
    edit_field("dead_band", &Editor::DBEdit),
    list_field("lock", &Editor::RSTBox),
    check_field("allow_uncontrolled", &Editor::unconenCheck),
    edit_field("pulse_lower", &Editor::SRLEdit),
    edit_field("pulse_upper", &Editor::SRUEdit),
    edit_field("neutral", &Editor::NeuEdit),
    check_field("reversion", &Editor::eedirCheck),
    edit_field("uncontrolled_pos", &Editor::unconposEdit),
    edit_field("uncontrolled_time", &Editor::uncontimeEdit),
    edit_field("left_angle", &Editor::poslEdit),
    edit_field("right_angle", &Editor::poshEdit),
    check_field("prot1_cancle", &Editor::prot1_cancleCheck),
    check_field("prot2_cancle", &Editor::prot2_cancleCheck),
    check_field("prot1en", &Editor::prot1enCheck),
    check_field("prot2en", &Editor::prot2enCheck),
    edit_field("prot1_time", &Editor::prot1_timeEdit),
    edit_field("prot2_time", &Editor::prot2_timeEdit),
    edit_field("prot1_pwm", &Editor::prot1_pwmEdit),
    edit_field("prot2_pwm", &Editor::prot2_pwmEdit),
    list_field("prot_pot_err", &Editor::prot_pot_errBox),
    edit_field("pot_sam_times", &Editor::pot_sam_timesEdit),
    list_field("prot_pwm_err", &Editor::prot_pwm_errBox),
    edit_field("spd", &Editor::spdEdit),
};

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string item_list(const ListBox& list) {
    std::string out;
    for (const std::string& item : list.items) {
        if (!out.empty()) out += ' ';
        out += item;
    }
    return out;
}

AssignmentCheck refused(std::string reason) {
    AssignmentCheck r;
    r.reason = std::move(reason);
    return r;
}

}  // namespace

std::span<const FieldControl> field_controls() { return Fields; }

const FieldControl* find_field_control(std::string_view field) {
    for (const FieldControl& f : Fields)
        if (field == f.field) return &f;
    return nullptr;
}

const char* field_control_name(const Editor& ed, const FieldControl& f) {
    switch (f.kind) {
        case FieldControlKind::ServoKind: return ed.ServoSel.name;
        case FieldControlKind::Edit: return (ed.*f.edit).name;
        case FieldControlKind::List: return (ed.*f.list).name;
        case FieldControlKind::Check: return (ed.*f.check).name;
    }
    return "";
}

std::string field_value(const Editor& ed, const FieldControl& f) {
    switch (f.kind) {
        case FieldControlKind::ServoKind: return ed.GyroSel.checked ? "gyro" : "servo";
        case FieldControlKind::Edit: return (ed.*f.edit).text;
        case FieldControlKind::List: return selected_text(ed.*f.list);
        case FieldControlKind::Check: return (ed.*f.check).checked ? "1" : "0";
    }
    return {};
}

std::vector<FieldLine> field_lines(const Editor& ed) {
    std::vector<FieldLine> lines;
    lines.reserve(Fields.size());
    for (const FieldControl& f : Fields) lines.push_back({f.field, field_value(ed, f)});
    return lines;
}

AssignmentCheck check_assignment(const Editor& ed, std::string_view text) {
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos) return refused("not a FIELD=VALUE assignment: " + quoted(text));
    const std::string_view name = text.substr(0, eq);
    const std::string_view value = text.substr(eq + 1);
    const FieldControl* f = find_field_control(name);
    if (f == nullptr) return refused("unknown field " + quoted(name));

    AssignmentCheck r;
    r.assignment.field = f;
    r.assignment.value = std::string(value);
    switch (f->kind) {
        case FieldControlKind::ServoKind:
            if (value != "servo" && value != "gyro")
                return refused(std::string(f->field) + " takes servo or gyro, not " + quoted(value));
            r.assignment.on = value == "gyro";
            break;
        case FieldControlKind::Edit: break;
        case FieldControlKind::List: {
            const ListBox& list = ed.*f->list;
            for (size_t i = 0; i < list.items.size(); ++i)
                if (list.items[i] == value) r.assignment.list_index = static_cast<int>(i);
            if (r.assignment.list_index < 0)
                return refused(std::string(f->field) + " has no item " + quoted(value) +
                               " (items: " + item_list(list) + ")");
            break;
        }
        case FieldControlKind::Check:
            if (value != "0" && value != "1")
                return refused(std::string(f->field) + " takes 0 or 1, not " + quoted(value));
            r.assignment.on = value == "1";
            break;
    }
    r.ok = true;
    return r;
}

CommitResult apply_assignment(Editor& ed, const FieldAssignment& a) {
    if (a.field == nullptr) return {};
    const FieldControl& f = *a.field;
    switch (f.kind) {
        case FieldControlKind::ServoKind: click(a.on ? ed.GyroSel : ed.ServoSel); break;
        case FieldControlKind::Edit: return paste_text(ed, ed.*f.edit, a.value, true);
        case FieldControlKind::List: {
            ListBox& list = ed.*f.list;
            if (a.list_index >= 0 && a.list_index < static_cast<int>(list.items.size()))
                list.index = a.list_index;
            break;
        }
        case FieldControlKind::Check: (ed.*f.check).checked = a.on; break;
    }
    return {};
}

}  // namespace kelvo
