// Every translatable text of the window and the result dialog, in both
// languages, keyed by the name of the control that shows it: the table the
// language switch walks. Look a row up with text_in (texts/text_row.h).
#pragma once

#include <array>

#include "texts/text_row.h"

namespace kelvo {

// The rows in their fixed order. Some name no control of the window: the
// result dialog looks up Info, Warn, Succeed, Fault and OkBtn by name, and a
// few rows (BankSelLabel, FqLabel, ...) are never hit.
inline constexpr std::array<TextRow, 39> TextTable{{
    {"Info", "提示", "Information"},
    {"Warn", "警告", "Warning"},
    {"Succeed", "成功！", "Succeed!"},
    {"Fault", "出错！", "Fault!"},
    {"OkBtn", "确定", "OK"},
    {"UsbForm", "Kelvo V1.09X", "Kelvo V1.09X"},
    {"OpenBtn", "打开配置", "Open Config"},
    {"SaveBtn", "保存配置", "Save Config"},
    {"LanguageBtn", "语言/Language", "Language"},
    {"pChinese", "简体中文", "Chinese/简体中文"},
    {"pEnglish", "英语/English", "English"},
    {"ServoSel", "普通舵机", "Servo"},
    {"GyroSel", "锁尾舵机", "Gyro Servo"},
    {"BankSelLabel", "块号：", "Bank Sel:"},
    {"DBLabel", "死区()：", "Dead Band():"},
    {"BTLabel", "步长()：", "Boost():"},
    {"STLabel", "增益：", "Stretch:"},
    {"RSTLabel", "锁舵：", "Lock:"},
    {"FqLabel", "频率：", "Fq:"},
    {"MDLabel", "占空比(0-98)：", "Max. Duty(0-98):"},
    {"SRULabel", "脉冲上限()：", "Pulse Upper():"},
    {"SRLLabel", "脉冲下限()：", "Pulse Lower():"},
    {"pot_range_enCheck", "低压保护", "Low Volt Protect"},
    {"pot_rangeLabel", "低压保护值：", "Low Volt Range:"},
    {"NeuLabel", "中点()：", "Neutral():"},
    {"MDACheck", "最大占空比A", "MD100%A"},
    {"MDBCheck", "100%占空比", "MD100%"},
    {"ReadBtn", "读配置", "Read Config"},
    {"WriteBtn", "写配置", "Write Config"},
    {"InitBtn", "初始化", "Initialize"},
    {"ConnLabel", "设备已连接", "Connected"},
    {"UnConnLabel", "设备未连接", "Unconnect"},
    {"ConpLabel", "Norvat", "Norvat"},
    {"unconenCheck", "允许失控", "Allow Uncontrolled"},
    {"eedirCheck", "反转", "Reversion"},
    {"unconposLabel", "失控位置(500-2500):", "Uncontrolled Pos(500-2500):"},
    {"uncontimeLabel", "失控时间(0.4-13):", "Uncontrolled Time(0-13):"},
    {"poslLabel", "左边角度(0-255):", "Left Angle(0-255):"},
    {"poshLabel", "右边角度(0-255):", "Right Angle(0-255):"},
}};

}  // namespace kelvo
