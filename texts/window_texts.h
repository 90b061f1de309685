// The window's own questions and hints in both languages, beside the text
// table's captions: the questions (asked before Initialize, before closing
// over edits or over a backup not put back, before a Write that can keep no
// backup, before a Restore, an Open or a Read replaces edits) with their
// titles, the reason
// Initialize is off on the CAN board, the node address's form, what
// assistive technology is told about a field, a transfer's progress and its
// cancel, the backup a failed Write left and its restore, the error
// boxes of servo files and the settings file, the Presets and View menus,
// the recent files and the window's title beside another window.
#pragma once

#include <array>

#include "texts/text_row.h"

namespace kelvo {

// Look a text up with text_in (texts/text_row.h); the sentences with values
// in them are filled by texts/window_sentences.h.
inline constexpr auto WindowTexts = std::to_array<TextRow>({
    // The questions, each with the title that says what it asks.
    {"InitConfirm", "初始化将替换舵机上的全部设置，包括本窗口未显示的保护设置。是否继续？",
     "Initialize replaces every setting on the servo, including the protection settings this window does "
     "not show. Continue?"},
    {"InitConfirm.Title", "初始化舵机？", "Initialize the servo?"},
    {"DiscardConfirm",
     "窗口中的设置自上次读取、打开、保存、写入或初始化以来已被修改。是否关闭并放弃这些修改？",
     "The settings in the window have changed since they were last read, opened, saved, written or "
     "initialised. Close and discard the changes?"},
    {"DiscardConfirm.Title", "放弃修改？", "Discard the changes?"},
    {"NoBackupConfirm", "舵机当前的设置无法保存为备份：{error}。仍然写入？",
     "The servo's current settings cannot be kept as a backup: {error}. Write anyway?"},
    {"NoBackupConfirm.Title", "不保留备份而写入？", "Write without a backup?"},
    {"RestoreConfirm",
     "恢复会把 {file} 写回舵机，之后窗口显示它：窗口中尚未读取、打开、保存或写入的设置将被替换。是否恢复？",
     "Restore puts {file} back on the servo, and the window then shows it: the settings in the window that "
     "were not read, opened, saved or written are replaced. Restore?"},
    {"RestoreConfirm.Title", "替换窗口中的设置？", "Replace the window's settings?"},
    {"DismissConfirm", "舵机上可能仍是新旧设置混杂。不再提供恢复 {file}？该文件保留在原处。",
     "The servo may still hold old and new settings mixed. Stop offering to restore {file}? The file stays "
     "where it is."},
    {"DismissConfirm.Title", "不再提供恢复？", "Stop offering the restore?"},
    {"CloseUnrestoredConfirm", "舵机上可能仍是新旧设置混杂，{file} 尚未写回舵机。仍然关闭？",
     "The servo may still hold old and new settings mixed, and {file} has not been put back on it. Close "
     "anyway?"},
    {"CloseUnrestoredConfirm.Title", "不恢复就关闭？", "Close without restoring?"},
    {"CanInitHint", "CAN 板不能初始化：初始化消息放不进 CAN 报文。",
     "Initialize is not available on the CAN board: the initialisation message does not fit the CAN "
     "envelope."},
    // The port box's tooltip: the device behind the chosen COM number, and
    // where the settings are kept.
    {"Port.ById", "固定名称：{name}", "Stable name: {name}"},
    {"Port.Usb", "USB {ids}", "USB {ids}"},
    {"Port.Manufacturer", "，厂商 {value}", ", made by {value}"},
    {"Port.Product", "，产品 {value}", ", product {value}"},
    {"Port.Serial", "，序列号 {value}", ", serial number {value}"},
    {"Port.NotUsb", "不是 USB 设备", "Not a USB device"},
    {"Port.MayOpen", "你可以打开这个设备。", "You may open this device."},
    {"Port.MayNotOpen", "你不能打开这个设备：{why}", "You may not open this device: {why}"},
    {"Port.Place", "设置文件：{file}\nCOM 链接：{ports}", "Settings file: {file}\nCOM links: {ports}"},
    // The CAN node address beside the board box.
    {"NodeAddrTip",
     "舵机的 CAN 节点地址，十六进制：00 至 "
     "FF（数字更长时取最后两位）。从下一次读配置、写配置或与舵机比较起使用。",
     "The servo's CAN node address, in hexadecimal: 00 to FF (of a longer number, the last two digits). It "
     "is "
     "used from the next Read, Write or Compare on."},
    // What assistive technology is told about a field: its name with its
    // unit, its spinner arrows, and the range its caption shows.
    {"Access.Unit", "{name}，{unit}", "{name}, {unit}"},
    {"Access.Step", "{name}，增减", "{name}, step"},
    {"Access.Range", "{min} 至 {max}", "{min} to {max}"},
    {"Yes", "是", "Yes"},
    {"No", "否", "No"},
    // The Help menu and the About box: the version, the licence, and where
    // the settings, the backups and the log are kept.
    {"HelpBtn", "帮助", "Help"},
    {"pAbout", "关于 Kelvo", "About Kelvo"},
    {"About.Title", "关于 Kelvo", "About Kelvo"},
    {"About.Version", "Kelvo {version}", "Kelvo {version}"},
    {"About.What", "通过 USB 编程适配器读取、编辑和写入 PWM 舵机的配置。",
     "Reads, edits and writes the configuration of PWM hobby servos through a USB programming adapter."},
    {"About.Licence", "MIT 许可证下的自由软件。版权所有 (c) 2026 The Kelvo developers。",
     "Free software under the MIT licence. Copyright (c) 2026 The Kelvo developers."},
    {"About.Settings", "设置文件：", "Settings file:"},
    {"About.Backups", "备份文件夹：", "Backups:"},
    {"About.Log", "日志：", "Log:"},
    {"About.BackupsHow",
     "每次写配置之前，舵机原来的配置保存在备份文件夹里，保留最新的 {count} "
     "个。恢复一个备份：用“打开配置”打开它，"
     "再按“写配置”；写配置失败时，结果对话框中的“恢复”按钮把整个配置按原样写回舵机。命令行：kelvo-cli write "
     "--port COMn 备份.svo。",
     "Before each Write the servo's block is kept in the backups folder; the newest {count} are kept. To "
     "restore one, open it with Open Config and press Write Config; after a failed Write, Restore in the "
     "result dialog puts the whole block back as it was. From the command line: kelvo-cli write --port "
     "COMn BACKUP.svo."},
    {"About.Manual", "手册：man kelvo；命令行工具：man kelvo-cli。",
     "The manual: man kelvo; for the command line, man kelvo-cli."},
    {"About.OpenFolder", "打开文件夹", "Open Folder"},
    {"About.OpenSettingsFolder", "打开设置文件所在的文件夹", "Open the settings file's folder"},
    {"About.OpenBackupsFolder", "打开备份文件夹", "Open the backups folder"},
    {"About.OpenLogFolder", "打开日志所在的文件夹", "Open the log's folder"},
    {"About.NotYet", "{path}（尚未创建）", "{path} (not made yet)"},
    {"FolderNotOpened", "未能打开文件夹 {folder}。", "The folder {folder} could not be opened."},
    // Open Config, or a servo file given on the command line or dropped on
    // the window, over edits.
    {"OpenDiscardConfirm",
     "窗口中的设置自上次读取、打开、保存、写入或初始化以来已被修改。是否打开 {file} 并放弃这些修改？",
     "The settings in the window have changed since they were last read, opened, saved, written or "
     "initialised. Open {file} and discard the changes?"},
    {"OpenDiscardConfirm.Title", "打开并放弃修改？", "Open and discard the changes?"},
    // Read Config over edits.
    {"ReadDiscardConfirm",
     "窗口中的设置自上次读取、打开、保存、写入或初始化以来已被修改。是否读取舵机的设置并放弃这些修改？",
     "The settings in the window have changed since they were last read, opened, saved, written or "
     "initialised. Read the servo's settings and discard the changes?"},
    {"ReadDiscardConfirm.Title", "读取并放弃修改？", "Read and discard the changes?"},
    // What a running transfer is doing.
    {"Progress.Starting", "正在开始", "Starting"},
    {"Progress.Probing", "正在询问适配器", "Asking the adapter"},
    {"Progress.ReadingIdentity", "正在读取适配器身份", "Reading the adapter's identity"},
    {"Progress.ReadingBlock", "正在读取第 {index} 字节（共 {count} 字节）",
     "Reading byte {index} of {count}"},
    {"Progress.Writing", "正在写入第 {index} 字节（共 {count} 字节）", "Writing byte {index} of {count}"},
    {"Progress.Checking", "正在校验第 {index} 字节（共 {count} 字节）", "Checking byte {index} of {count}"},
    {"Progress.Initializing", "正在发送整个配置", "Sending the whole block"},
    {"Progress.Attempt", "{text}，第 {attempt} 次（共 {attempts} 次）",
     "{text}, attempt {attempt} of {attempts}"},
    {"Cancel", "取消", "Cancel"},
    {"Finishing", "正在完成写入…", "Finishing the write…"},
    // A transfer stopped on request: the result dialog's word, and what it
    // left.
    {"Cancelled", "已取消", "Cancelled"},
    {"Cancelled.Reason", "已按要求在下一条消息之前停止，没有再发送任何内容。",
     "Stopped on request before the next message: nothing more was sent."},
    // A Write's backup of the servo's block, and putting it back.
    {"Restore", "恢复", "Restore"},
    {"BackupKept", "本次写入前的舵机配置保存在 {file}。",
     "The servo's block before this Write is in {file}."},
    {"Restored", "舵机已恢复为 {file}。", "The servo holds {file} again."},
    // The same for a backup made through another adapter: {binding} says
    // which, and that the servo is now bound to this one.
    {"RestoredRebound", "舵机已恢复为 {file}（{binding}）。", "The servo holds {file} again ({binding})."},
    {"RestoreNeedsAdapter", "恢复需要适配器：设备未连接。",
     "Restore needs the adapter: it is not connected."},
    {"RestoreNotice", "写入中途停止，舵机上可能新旧设置混杂。写入前的设置保存在 {file}。",
     "A Write stopped part-way: the servo may hold old and new settings mixed. Its settings from before "
     "the Write are in {file}."},
    {"Dismiss", "忽略", "Dismiss"},
    // Compare with servo: what a Write of the window's values would change.
    {"CompareBtn", "与舵机比较", "Compare with Servo"},
    {"Compare.Title", "与舵机比较", "Compare with servo"},
    {"Compare.Heading", "写配置会改变舵机上的这些设置：",
     "A Write would change these settings on the servo:"},
    {"Compare.Change", "{field}：{servo} → {written}", "{field}: {servo} -> {written}"},
    {"Compare.Binding", "适配器绑定：{servo} → {adapter}", "Adapter binding: {servo} -> {adapter}"},
    {"Compare.Hidden", "第 {byte} 字节（窗口不显示的位）：{servo} → {written}",
     "Byte {byte} (bits the window does not show): {servo} -> {written}"},
    {"Compare.Nothing", "写配置不会改变舵机上的任何设置。", "A Write would change nothing."},
    {"Compare.Kept", "保护设置不作比较：写配置保留舵机自己的保护设置。",
     "The protection settings are not compared: a Write keeps the servo's own."},
    {"Compare.ServoKind", "舵机类型", "Servo kind"},
    {"Compare.On", "开", "on"},
    {"Compare.Off", "关", "off"},
    {"Compare.NoItem", "（无）", "(none)"},
    {"Compare.Unbound", "未绑定", "unbound"},
    // Servo files and the settings file that could not be used; the file
    // system's reason follows on a line of its own. An error box's title
    // (a warning's is the text table's Warn).
    {"Error.Title", "错误", "Error"},
    // What the servo-file dialogs list.
    {"ServoFileDialog.Filter", "舵机文件(*.svo)", "Servo files(*.svo)"},
    {"OpenFailed", "未能打开舵机文件 {file}。", "The servo file {file} was not opened."},
    {"SaveFailed", "未能保存舵机文件 {file}。", "The servo file {file} was not saved."},
    {"SettingsKept", "设置从默认值开始；窗口关闭时，这个文件保持原样。",
     "The settings start from their defaults, and the file is left as it is when the window closes."},
    // The tool buttons' tooltips: the caption and the keys that press it.
    same_in_both("KeyTip", "{caption} ({keys})"),
    // The title of an error box that belongs to no command: an error the
    // toolkit raised.
    same_in_both("Program.Title", "Kelvo"),
    // The Presets menu on the tool bar, the name a preset is saved under,
    // and the question before one is replaced (texts/preset_texts.h).
    {"PresetsBtn", "预设", "Presets"},
    {"pSavePreset", "保存为预设…", "Save as Preset…"},
    {"pPresetsFolder", "打开预设文件夹", "Open Presets Folder"},
    {"Preset.ShippedItem", "{name}（自带）", "{name} (shipped)"},
    {"Preset.NoneOfYours", "（还没有自己的预设）", "(no presets of your own yet)"},
    {"PresetName.Title", "保存为预设", "Save as Preset"},
    {"PresetName.Prompt", "预设名称：", "The preset's name:"},
    {"PresetReplaceConfirm", "已有名为“{name}”的预设。是否用窗口中的设置替换它？",
     "A preset named \"{name}\" exists. Replace it with the settings in the window?"},
    {"PresetReplaceConfirm.Title", "替换预设？", "Replace the preset?"},
    // The servo files opened or saved last, under Open Config.
    {"Recent.None", "（没有最近的文件）", "(no recent files)"},
    {"RecentGone", "舵机文件 {file} 已不在原处，已从最近的文件中去掉。",
     "The servo file {file} is no longer there; it is taken off the recent files."},
    // The View menu: the window's colours.
    {"ViewBtn", "视图", "View"},
    {"pThemeSystem", "跟随系统", "System"},
    {"pThemeLight", "浅色", "Light"},
    {"pThemeDark", "深色", "Dark"},
    // The window's title while another Kelvo window is open: its port too.
    same_in_both("Title.Port", "{title} — {port}"),
});

}  // namespace kelvo
