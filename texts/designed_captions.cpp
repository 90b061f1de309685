/*
 * Keeps the captions the controls start with in one table and hands them out by control name.
 * designed_caption looks up a single name, for the editor's controls and the window's own alike,
 * and give_designed_captions runs it over the editor's four lists of captioned controls. The
 * language switch comes back to designed_caption for a control that has no translated row, so this
 * table is also the fallback for later switches and not just a starting state.
 */
#include "texts/designed_captions.h"

#include <array>

#include "editor/editor.h"

namespace kelvo {

namespace {

// The first string is the key and must match the control's name letter for letter, odd spellings
// such as "prot1_cancle" included; a row under another name would not be found. The captions' own
// form matters too: caption_name and range_description read the parentheses, the dash and the
// colon in them. to_array counts the rows, so adding one needs no size to be changed.
constexpr auto DesignedCaptions = std::to_array<TextRow>({
    // The editor's controls, in the order of the field list.
    same_in_both("ServoSel", "普通舵机"),
    same_in_both("GyroSel", "锁尾舵机"),
    same_in_both("MDLabel", "占空比(0-98)："),
    same_in_both("StaticText5", "%"),
    same_in_both("BTLabel", "步长(10-2500)："),
    same_in_both("StaticText1", "μs"),
    same_in_both("STLabel", "增益："),
    same_in_both("Soft_StartCheck", "Soft_Start"),
    same_in_both("k20_selCheck", "20k_sel"),
    same_in_both("spd_selCheck", "spd_sel"),
    same_in_both("DBLabel", "死区(0.4-13)："),
    same_in_both("StaticText6", "μs"),
    same_in_both("RSTLabel", "锁舵："),
    same_in_both("unconenCheck", "失控保护"),
    same_in_both("SRLLabel", "脉冲下限(中点-500)："),
    same_in_both("StaticText3", "μs"),
    same_in_both("SRULabel", "脉冲上限(2500-中点)："),
    same_in_both("StaticText2", "μs"),
    same_in_both("NeuLabel", "中点(1360-1640)："),
    same_in_both("StaticText4", "μs"),
    same_in_both("eedirCheck", "反转"),
    same_in_both("unconposLabel", "失控位置(500-2500)："),
    same_in_both("StaticText7", "μs"),
    same_in_both("uncontimeLabel", "失控时间(0.4-13)："),
    same_in_both("StaticText8", "s"),
    same_in_both("poslLabel", "左边角度(0-255)："),
    same_in_both("poshLabel", "右边角度(0-255)："),
    same_in_both("spdLabel", "SPD(0-100)："),
    same_in_both("StaticText13", "%"),
    same_in_both("prot1_cancleCheck", "prot1_cancle"),
    same_in_both("prot2_cancleCheck", "prot2_cancle"),
    same_in_both("prot1enCheck", "prot1en"),
    same_in_both("prot2enCheck", "prot2en"),
    same_in_both("prot1_timeLabel", "prot1_time(0.1-100s)："),
    same_in_both("StaticText9", "s"),
    same_in_both("prot2_timeLabel", "prot2_time(0.1-100s)："),
    same_in_both("StaticText10", "s"),
    same_in_both("prot1_pwmLabel", "prot1_pwm(0-97)："),
    same_in_both("StaticText11", "%"),
    same_in_both("prot2_pwmLabel", "prot2_pwm(0-97)："),
    same_in_both("StaticText12", "%"),
    same_in_both("pot_err_valueLabel", "prot_pot_err："),
    same_in_both("pot_smp_valueLabel", "pot_sam_times(0-255)："),
    same_in_both("prot_pwm_errLabel", "prot_pwm_err："),
    // The main window.
    same_in_both("UsbForm", "Kelvo V1.09X"),
    same_in_both("OpenBtn", "打开配置"),
    same_in_both("SaveBtn", "保存配置"),
    same_in_both("LanguageBtn", "语言/Language"),
    same_in_both("pChinese", "简体中文"),
    same_in_both("pEnglish", "ENGLISH"),
    same_in_both("HelpBtn", "帮助"),
    same_in_both("pAbout", "关于 Kelvo"),
    same_in_both("PresetsBtn", "预设"),
    same_in_both("pSavePreset", "保存为预设…"),
    same_in_both("pPresetsFolder", "打开预设文件夹"),
    same_in_both("ViewBtn", "视图"),
    same_in_both("pThemeSystem", "跟随系统"),
    same_in_both("pThemeLight", "浅色"),
    same_in_both("pThemeDark", "深色"),
    same_in_both("PortLabel", "vpcom："),
    same_in_both("BoardLabel", "board："),
    same_in_both("AddrLabel", "node_addr："),
    same_in_both("ReadBtn", "读配置"),
    same_in_both("WriteBtn", "写配置"),
    same_in_both("InitBtn", "初始化"),
    same_in_both("CompareBtn", "与舵机比较"),
    same_in_both("UnConnLabel", "设备未连接"),
    same_in_both("ConnLabel", "设备已连接"),
    same_in_both("ConpLabel", "Norvat"),
    // The name the Save dialog suggests.
    same_in_both("SaveDialog1.FileName", "servo.svo"),
    // The result dialog.
    same_in_both("MsgExForm", "消息"),
    same_in_both("MsgLabel", "消息"),
    same_in_both("OkBtn", "确定"),
});

// A template because the lists hold pointers to different control types; it needs just a name and
// a caption in them. The pointers are followed without a test, so a list must hold no null.
template <class Control>
void give(const std::vector<Control*>& controls) {
    for (Control* c : controls) c->caption = designed_caption(c->name);
}

}  // namespace

// Both columns hold the same text, so either language reads it.
std::string designed_caption(std::string_view name) {
    // A name without a row comes back as an empty text, not as an error.
    return text_in(DesignedCaptions, name, LanguageChinese);
}

// Overwrites whatever captions the controls have. Run it before apply_editor_captions: afterwards
// it would put the designed Chinese back over an English caption and undo the refreshed range
// labels.
void give_designed_captions(Editor& ed) {
    give(ed.labels);
    give(ed.unit_labels);
    give(ed.checks);
    give(ed.radios);
}

}  // namespace kelvo
