#include "editor/field_values.h"

#include <algorithm>
#include <array>

namespace kelvo {

namespace {

constexpr FieldControl kind_field(const char* name) {
    return {name, FieldControlKind::ServoKind, nullptr, nullptr, nullptr, nullptr, {&field::servo_kind}};
}
constexpr FieldControl edit_field(const char* name, Edit Editor::*edit, Label Editor::*label,
                                  const FieldDef& stored, const char* range_from = nullptr) {
    return {name, FieldControlKind::Edit, edit, nullptr, nullptr, label, {&stored}, range_from};
}
constexpr FieldControl list_field(const char* name, ListBox Editor::*list, Label Editor::*label,
                                  const FieldDef& stored) {
    return {name, FieldControlKind::List, nullptr, list, nullptr, label, {&stored}};
}
constexpr FieldControl check_field(const char* name, CheckBox Editor::*check, const FieldDef& stored) {
    return {name, FieldControlKind::Check, nullptr, nullptr, check, nullptr, {&stored}};
}

// The listing order scripts rely on; changing it changes the tool's output.
constexpr std::array<FieldControl, 30> Fields = [] {
    std::array<FieldControl, 30> f = {
        kind_field("servo_kind"),
        edit_field("max_duty", &Editor::MDEdit, &Editor::MDLabel, field::max_duty_2),
        edit_field("boost", &Editor::BTEdit, &Editor::BTLabel, field::boost),
        list_field("stretch", &Editor::STBox, &Editor::STLabel, field::stretch),
        check_field("Soft_Start", &Editor::Soft_StartCheck, field::Soft_Start),
        check_field("k20_sel", &Editor::k20_selCheck, field::k20_sel),
        check_field("spd_sel", &Editor::spd_selCheck, field::spd_sel),
        edit_field("dead_band", &Editor::DBEdit, &Editor::DBLabel, field::dead_band),
        list_field("lock", &Editor::RSTBox, &Editor::RSTLabel, field::lock),
        check_field("allow_uncontrolled", &Editor::unconenCheck, field::allow_uncontrolled),
        edit_field("pulse_lower", &Editor::SRLEdit, &Editor::SRLLabel, field::pulse_lower, "neutral"),
        edit_field("pulse_upper", &Editor::SRUEdit, &Editor::SRULabel, field::pulse_upper, "neutral"),
        edit_field("neutral", &Editor::NeuEdit, &Editor::NeuLabel, field::neutral),
        check_field("reversion", &Editor::eedirCheck, field::reversion),
        edit_field("uncontrolled_pos", &Editor::unconposEdit, &Editor::unconposLabel,
                   field::uncontrolled_pos),
        edit_field("uncontrolled_time", &Editor::uncontimeEdit, &Editor::uncontimeLabel,
                   field::uncontrolled_time),
        edit_field("left_angle", &Editor::poslEdit, &Editor::poslLabel, field::left_angle),
        edit_field("right_angle", &Editor::poshEdit, &Editor::poshLabel, field::right_angle),
        check_field("prot1_cancle", &Editor::prot1_cancleCheck, field::prot1_cancle),
        check_field("prot2_cancle", &Editor::prot2_cancleCheck, field::prot2_cancle),
        check_field("prot1en", &Editor::prot1enCheck, field::prot1en),
        check_field("prot2en", &Editor::prot2enCheck, field::prot2en),
        edit_field("prot1_time", &Editor::prot1_timeEdit, &Editor::prot1_timeLabel, field::prot1_time),
        edit_field("prot2_time", &Editor::prot2_timeEdit, &Editor::prot2_timeLabel, field::prot2_time),
        edit_field("prot1_pwm", &Editor::prot1_pwmEdit, &Editor::prot1_pwmLabel, field::prot1_pwm),
        edit_field("prot2_pwm", &Editor::prot2_pwmEdit, &Editor::prot2_pwmLabel, field::prot2_pwm),
        list_field("prot_pot_err", &Editor::prot_pot_errBox, &Editor::pot_err_valueLabel,
                   field::prot_pot_err),
        edit_field("pot_sam_times", &Editor::pot_sam_timesEdit, &Editor::pot_smp_valueLabel,
                   field::pot_sam_times),
        list_field("prot_pwm_err", &Editor::prot_pwm_errBox, &Editor::prot_pwm_errLabel, field::prot_pwm_err),
        edit_field("spd", &Editor::spdEdit, &Editor::spdLabel, field::spd),
    };
    // MDEdit's value is stored twice; the decoder reads the second byte.
    f[1].stored[1] = &field::max_duty_1;
    return f;
}();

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
            // No text at all is no item selected, as a list shows a code
            // beyond its items.
            if (value.empty()) break;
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
    if (a.listed && field_value(ed, f) == a.value) return {};
    switch (f.kind) {
        case FieldControlKind::ServoKind: click(a.on ? ed.GyroSel : ed.ServoSel); break;
        case FieldControlKind::Edit: return paste_text(ed, ed.*f.edit, a.value, true);
        case FieldControlKind::List: {
            ListBox& list = ed.*f.list;
            if (a.list_index >= -1 && a.list_index < static_cast<int>(list.items.size()))
                list.index = a.list_index;
            break;
        }
        case FieldControlKind::Check: (ed.*f.check).checked = a.on; break;
    }
    return {};
}

std::vector<size_t> applying_order(std::span<const FieldAssignment> list) {
    // Each assignment's place: its own index, or that of the assignment it
    // waits for; ties keep the one waited for first, then the given order.
    struct Place {
        size_t anchor;
        bool waits;
        size_t index;
    };
    std::vector<Place> places;
    places.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const FieldControl* f = list[i].field;
        size_t anchor = i;
        if (f != nullptr && f->range_from != nullptr) {
            for (size_t j = i + 1; j < list.size(); ++j) {
                const FieldControl* g = list[j].field;
                if (g == nullptr) continue;
                // The kind switch converts what came before it.
                if (g->kind == FieldControlKind::ServoKind) break;
                if (std::string_view(g->field) == f->range_from) anchor = j;
            }
        }
        places.push_back({anchor, anchor != i, i});
    }
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        if (a.anchor != b.anchor) return a.anchor < b.anchor;
        return !a.waits && b.waits;
    });
    std::vector<size_t> order;
    order.reserve(places.size());
    for (const Place& p : places) order.push_back(p.index);
    return order;
}

void apply_assignments(Editor& ed, std::span<const FieldAssignment> list, const CommitReport& report) {
    for (const size_t i : applying_order(list)) {
        const CommitResult r = apply_assignment(ed, list[i]);
        if (report) report(list[i], r);
    }
}

}  // namespace kelvo
