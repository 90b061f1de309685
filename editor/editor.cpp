#include "editor/editor.h"

#include "editor/commit.h"

#include "editor/handlers.h"
#include "editor/numtext.h"

namespace kelvo {

namespace {

void make_field(Edit& e, const char* name, const char* text, PanelId panel, bool visible = true) {
    e.name = name;
    e.text = text;
    e.panel = panel;
    e.visible = visible;
}

void make_spinner(Spinner& s, const char* name, Edit& edit, int min, int max, int inc, int pos, PanelId panel,
                  bool visible = true) {
    s.name = name;
    s.edit = &edit;
    s.Min = min;
    s.Max = max;
    s.Increment = inc;
    s.Position = pos;
    s.panel = panel;
    s.visible = visible;
    edit.spinner = &s;
}

void make_unit(UnitLabel& u, const char* name, const char* caption, int tag, PanelId panel,
               bool visible = true) {
    u.name = name;
    u.caption = caption;
    u.Tag = tag;
    u.panel = panel;
    u.visible = visible;
}

void make_label(Label& l, const char* name, const char* caption, PanelId panel, bool visible = true) {
    l.name = name;
    l.caption = caption;
    l.panel = panel;
    l.visible = visible;
}

void make_list(ListBox& l, const char* name, std::vector<std::string> items, int index, PanelId panel) {
    l.name = name;
    l.items = std::move(items);
    l.index = index;
    l.panel = panel;
}

void make_check(CheckBox& c, const char* name, const char* caption, PanelId panel, bool visible = true) {
    c.name = name;
    c.caption = caption;
    c.panel = panel;
    c.visible = visible;
}

std::vector<std::string> number_items(int last) {
    std::vector<std::string> items;
    for (int i = 0; i <= last; ++i) items.push_back(int_text(i));
    return items;
}

template <class T>
T* find_named(const std::vector<T*>& all, std::string_view name) {
    for (T* c : all)
        if (name == c->name) return c;
    return nullptr;
}

}  // namespace

Editor::Editor() {
    constexpr PanelId W = PanelId::Work;
    constexpr PanelId S = PanelId::Super;

    make_field(DBEdit, "DBEdit", "6.0", W);
    make_field(Edit1, "Edit1", "60", W, false);
    make_field(MDEdit, "MDEdit", "82", W);
    make_field(BTEdit, "BTEdit", "1000", W);
    make_field(SRUEdit, "SRUEdit", "2000", W);
    make_field(SRLEdit, "SRLEdit", "1000", W);
    make_field(NeuEdit, "NeuEdit", "1500", W);
    make_field(unconposEdit, "unconposEdit", "500", W);
    make_field(uncontimeEdit, "uncontimeEdit", "2", W);
    make_field(Edit2, "Edit2", "20", W);
    make_field(poslEdit, "poslEdit", "128", W);
    make_field(poshEdit, "poshEdit", "128", W);
    make_field(spdEdit, "spdEdit", "0", W);
    make_field(prot1_timeEdit, "prot1_timeEdit", "0", S);
    make_field(Edit3, "Edit3", "1", S);
    make_field(prot2_timeEdit, "prot2_timeEdit", "0", S, false);
    make_field(Edit4, "Edit4", "1", S, false);
    make_field(prot1_pwmEdit, "prot1_pwmEdit", "0", S);
    make_field(prot2_pwmEdit, "prot2_pwmEdit", "0", S, false);
    make_field(pot_sam_timesEdit, "pot_sam_timesEdit", "0", S);

    make_spinner(DBUpDown, "DBUpDown", Edit1, 4, 130, 2, 60, W);
    make_spinner(MDUpDown, "MDUpDown", MDEdit, 0, 98, 1, 82, W);
    make_spinner(BTUpDown, "BTUpDown", BTEdit, 50, 3000, 10, 1000, W);
    make_spinner(SRUUpDown, "SRUUpDown", SRUEdit, 1500, 2500, 10, 2000, W);
    make_spinner(SRLUpDown, "SRLUpDown", SRLEdit, 500, 1500, 10, 1000, W);
    make_spinner(NeuUpDown, "NeuUpDown", NeuEdit, 1360, 1640, 20, 1500, W);
    make_spinner(unconposUpDown, "unconposUpDown", unconposEdit, 500, 2500, 1, 500, W);
    make_spinner(uncontimeUpDown, "uncontimeUpDown", Edit2, 4, 130, 2, 20, W);
    make_spinner(poslUpDown, "poslUpDown", poslEdit, 0, 255, 1, 128, W);
    make_spinner(poshUpDown, "poshUpDown", poshEdit, 0, 255, 1, 128, W);
    make_spinner(spdUpDown, "spdUpDown", spdEdit, 0, 100, 1, 0, W);
    make_spinner(prot1_timeUpDown, "prot1_timeUpDown", Edit3, 1, 1000, 1, 1, S);
    make_spinner(prot2_timeUpDown, "prot2_timeUpDown", Edit4, 1, 1000, 1, 1, S, false);
    make_spinner(prot1_pwmUpDown, "prot1_pwmUpDown", prot1_pwmEdit, 0, 97, 1, 0, S);
    make_spinner(prot2_pwmUpDown, "prot2_pwmUpDown", prot2_pwmEdit, 0, 97, 1, 0, S, false);
    make_spinner(pot_sam_timesUpDown, "pot_sam_timesUpDown", pot_sam_timesEdit, 0, 255, 1, 0, S);

    // Each unit mark sits in the box of its field (the field a click on it
    // focuses).
    make_unit(StaticText6, "StaticText6", "μs", 0, W);
    make_unit(StaticText5, "StaticText5", "%", 2, W);
    make_unit(StaticText1, "StaticText1", "μs", 0, W);
    make_unit(StaticText2, "StaticText2", "μs", 0, W);
    make_unit(StaticText3, "StaticText3", "μs", 0, W);
    make_unit(StaticText4, "StaticText4", "μs", 0, W);
    make_unit(StaticText7, "StaticText7", "μs", 0, W);
    make_unit(StaticText8, "StaticText8", "s", 0, W);
    make_unit(StaticText13, "StaticText13", "%", 2, W);
    make_unit(StaticText9, "StaticText9", "s", 0, S);
    make_unit(StaticText10, "StaticText10", "s", 0, S, false);
    make_unit(StaticText11, "StaticText11", "%", 2, S);
    make_unit(StaticText12, "StaticText12", "%", 2, S, false);

    make_label(DBLabel, "DBLabel", "死区(0.4-13)：", W);
    make_label(MDLabel, "MDLabel", "占空比(0-98)：", W);
    make_label(BTLabel, "BTLabel", "步长(10-2500)：", W);
    make_label(SRULabel, "SRULabel", "脉冲上限(2500-中点)：", W);
    make_label(SRLLabel, "SRLLabel", "脉冲下限(中点-500)：", W);
    make_label(NeuLabel, "NeuLabel", "中点(1360-1640)：", W);
    make_label(unconposLabel, "unconposLabel", "失控位置(500-2500)：", W);
    make_label(uncontimeLabel, "uncontimeLabel", "失控时间(0.4-13)：", W);
    make_label(poslLabel, "poslLabel", "左边角度(0-255)：", W);
    make_label(poshLabel, "poshLabel", "右边角度(0-255)：", W);
    make_label(spdLabel, "spdLabel", "SPD(0-100)：", W);
    make_label(prot1_timeLabel, "prot1_timeLabel", "prot1_time(0.1-100s)：", S);
    make_label(prot2_timeLabel, "prot2_timeLabel", "prot2_time(0.1-100s)：", S, false);
    make_label(prot1_pwmLabel, "prot1_pwmLabel", "prot1_pwm(0-97)：", S);
    make_label(prot2_pwmLabel, "prot2_pwmLabel", "prot2_pwm(0-97)：", S, false);
    make_label(pot_smp_valueLabel, "pot_smp_valueLabel", "pot_sam_times(0-255)：", S);

    StaticText6.field = &DBEdit;
    StaticText5.field = &MDEdit;
    StaticText1.field = &BTEdit;
    StaticText2.field = &SRUEdit;
    StaticText3.field = &SRLEdit;
    StaticText4.field = &NeuEdit;
    StaticText7.field = &unconposEdit;
    StaticText8.field = &uncontimeEdit;
    StaticText13.field = &spdEdit;
    StaticText9.field = &prot1_timeEdit;
    StaticText10.field = &prot2_timeEdit;
    StaticText11.field = &prot1_pwmEdit;
    StaticText12.field = &prot2_pwmEdit;

    make_list(STBox, "STBox", {"1", "2", "4", "8", "16", "32"}, 2, W);
    make_list(RSTBox, "RSTBox", {"N", "Y"}, 0, W);
    make_list(prot_pot_errBox, "prot_pot_errBox", number_items(12), 0, S);
    make_list(prot_pwm_errBox, "prot_pwm_errBox", number_items(8), 0, S);
    make_label(STLabel, "STLabel", "增益：", W);
    make_label(RSTLabel, "RSTLabel", "锁舵：", W);
    make_label(pot_err_valueLabel, "pot_err_valueLabel", "prot_pot_err：", S);
    make_label(prot_pwm_errLabel, "prot_pwm_errLabel", "prot_pwm_err：", S);

    make_check(unconenCheck, "unconenCheck", "失控保护", W);
    make_check(eedirCheck, "eedirCheck", "反转", W);
    make_check(k20_selCheck, "k20_selCheck", "20k_sel", W);
    make_check(spd_selCheck, "spd_selCheck", "spd_sel", W);
    make_check(Soft_StartCheck, "Soft_StartCheck", "Soft_Start", W);
    make_check(prot1enCheck, "prot1enCheck", "prot1en", S);
    make_check(prot1_cancleCheck, "prot1_cancleCheck", "prot1_cancle", S);
    make_check(prot2enCheck, "prot2enCheck", "prot2en", S, false);
    make_check(prot2_cancleCheck, "prot2_cancleCheck", "prot2_cancle", S, false);

    ServoSel.name = "ServoSel";
    ServoSel.caption = "普通舵机";
    ServoSel.Tag = 2;
    ServoSel.checked = true;
    ServoSel.sibling = &GyroSel;
    GyroSel.name = "GyroSel";
    GyroSel.caption = "锁尾舵机";
    GyroSel.Tag = 1;
    GyroSel.sibling = &ServoSel;

    edits = {&DBEdit,         &Edit1,    &MDEdit,        &BTEdit,         &SRUEdit,
             &SRLEdit,        &NeuEdit,  &unconposEdit,  &uncontimeEdit,  &Edit2,
             &poslEdit,       &poshEdit, &spdEdit,       &prot1_timeEdit, &Edit3,
             &prot2_timeEdit, &Edit4,    &prot1_pwmEdit, &prot2_pwmEdit,  &pot_sam_timesEdit};
    spinners = {&DBUpDown,         &MDUpDown,        &BTUpDown,        &SRUUpDown,
                &SRLUpDown,        &NeuUpDown,       &unconposUpDown,  &uncontimeUpDown,
                &poslUpDown,       &poshUpDown,      &spdUpDown,       &prot1_timeUpDown,
                &prot2_timeUpDown, &prot1_pwmUpDown, &prot2_pwmUpDown, &pot_sam_timesUpDown};
    unit_labels = {&StaticText6,  &StaticText5,  &StaticText1, &StaticText2,  &StaticText3,
                   &StaticText4,  &StaticText7,  &StaticText8, &StaticText13, &StaticText9,
                   &StaticText10, &StaticText11, &StaticText12};
    labels = {&DBLabel,
              &MDLabel,
              &BTLabel,
              &SRULabel,
              &SRLLabel,
              &NeuLabel,
              &unconposLabel,
              &uncontimeLabel,
              &poslLabel,
              &poshLabel,
              &spdLabel,
              &prot1_timeLabel,
              &prot2_timeLabel,
              &prot1_pwmLabel,
              &prot2_pwmLabel,
              &pot_smp_valueLabel,
              &STLabel,
              &RSTLabel,
              &pot_err_valueLabel,
              &prot_pwm_errLabel};
    lists = {&STBox, &RSTBox, &prot_pot_errBox, &prot_pwm_errBox};
    checks = {&unconenCheck, &eedirCheck,        &k20_selCheck, &spd_selCheck,     &Soft_StartCheck,
              &prot1enCheck, &prot1_cancleCheck, &prot2enCheck, &prot2_cancleCheck};
    radios = {&ServoSel, &GyroSel};

    bind_handlers(*this);
}

Edit* find_edit(Editor& ed, std::string_view name) { return find_named(ed.edits, name); }
Spinner* find_spinner(Editor& ed, std::string_view name) { return find_named(ed.spinners, name); }
ListBox* find_list(Editor& ed, std::string_view name) { return find_named(ed.lists, name); }
CheckBox* find_check(Editor& ed, std::string_view name) { return find_named(ed.checks, name); }
Label* find_label(Editor& ed, std::string_view name) { return find_named(ed.labels, name); }
UnitLabel* find_unit_label(Editor& ed, std::string_view name) { return find_named(ed.unit_labels, name); }
RadioButton* find_radio(Editor& ed, std::string_view name) { return find_named(ed.radios, name); }

void enter(Editor& ed, Edit& e) { ed.focused = &e; }

CommitResult leave(Editor& ed, Edit& e) {
    if (ed.focused == &e) ed.focused = nullptr;
    return commit_field(ed, e);
}

CommitResult commit_focused(Editor& ed) {
    if (ed.focused == nullptr) return {};
    return commit_field(ed, *ed.focused);
}

void request_focus(Editor& ed, Edit& e) {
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
        if (lead >= 0xF0)
            len = 4;
        else if (lead >= 0xE0)
            len = 3;
        else if (lead >= 0xC0)
            len = 2;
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
    if (first) input_text(e, "");
    return leave_after ? leave(ed, e) : CommitResult{};
}

CommitResult paste_text(Editor& ed, Edit& e, std::string_view text, bool leave_after) {
    request_focus(ed, e);
    input_text(e, text);
    return leave_after ? leave(ed, e) : CommitResult{};
}

void set_decimal_separator(Editor& ed, char separator) {
    const char old = ed.decimal_separator;
    ed.decimal_separator = separator;
    if (old == separator) return;
    // The designed texts were written with the old separator.
    for (Edit* e : {&ed.DBEdit, &ed.uncontimeEdit, &ed.prot1_timeEdit, &ed.prot2_timeEdit}) {
        std::string text = e->text;
        for (char& c : text)
            if (c == old) c = separator;
        set_text(*e, text);
    }
    RefreshRangeLabels(ed);
}

void ScaleRanges(Editor& ed, int k) {
    if (k == 1) {
        for (Spinner* s : {&ed.DBUpDown, &ed.BTUpDown}) {
            s->Min /= 2;
            s->Max /= 2;
            s->Increment /= 2;
        }
        ed.SRLUpDown.Min /= 2;
        ed.SRLUpDown.Increment /= 2;
        ed.NeuUpDown.Min /= 2;
        ed.NeuUpDown.Max /= 2;
        ed.NeuUpDown.Increment /= 2;
        ed.SRUUpDown.Max /= 2;
        ed.SRUUpDown.Increment /= 2;
        ed.uncontimeUpDown.Max /= 2;
        ed.uncontimeUpDown.Increment /= 2;
        ed.unconposUpDown.Max /= 2;
        ed.unconposUpDown.Min /= 2;
    } else {
        for (Spinner* s : {&ed.DBUpDown, &ed.BTUpDown}) {
            s->Max *= 2;
            s->Min *= 2;
            s->Increment *= 2;
        }
        ed.SRUUpDown.Max *= 2;
        ed.SRUUpDown.Increment *= 2;
        ed.NeuUpDown.Max *= 2;
        ed.NeuUpDown.Min *= 2;
        ed.NeuUpDown.Increment *= 2;
        ed.SRLUpDown.Min *= 2;
        ed.SRLUpDown.Increment *= 2;
        ed.uncontimeUpDown.Max *= 2;
        ed.uncontimeUpDown.Increment *= 2;
        ed.unconposUpDown.Max *= 2;
        ed.unconposUpDown.Min *= 2;
    }
    RefreshRangeLabels(ed);
}

void SetRangeText(const Editor& ed, Label& label, float min, float max) {
    std::string& c = label.caption;
    const size_t open = c.find('(');
    const size_t close = c.find(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return;
    const std::string range =
        zero_hash_text(min, ed.decimal_separator) + "-" + general_text(max, ed.decimal_separator);
    c.replace(open + 1, close - open - 1, range);
}

void RefreshRangeLabels(Editor& ed) {
    auto tenths = [](int v) { return float(v * 0.1L); };
    auto whole = [](int v) { return float(v); };
    SetRangeText(ed, ed.DBLabel, tenths(ed.DBUpDown.Min), tenths(ed.DBUpDown.Max));
    SetRangeText(ed, ed.BTLabel, whole(ed.BTUpDown.Min), whole(ed.BTUpDown.Max));
    SetRangeText(ed, ed.SRULabel, whole(ed.SRUUpDown.Min), whole(ed.SRUUpDown.Max));
    SetRangeText(ed, ed.SRLLabel, whole(ed.SRLUpDown.Min), whole(ed.SRLUpDown.Max));
    SetRangeText(ed, ed.NeuLabel, whole(ed.NeuUpDown.Min), whole(ed.NeuUpDown.Max));
    SetRangeText(ed, ed.uncontimeLabel, tenths(ed.uncontimeUpDown.Min), tenths(ed.uncontimeUpDown.Max));
    SetRangeText(ed, ed.unconposLabel, whole(ed.unconposUpDown.Min), whole(ed.unconposUpDown.Max));
}

}  // namespace kelvo
