#include "texts/preset_texts.h"

#include <array>

#include "texts/file_texts.h"
#include "texts/text_table.h"
#include "texts/window_texts.h"

namespace kelvo {

namespace {

// Why a name is refused, named "PresetName.<fault>"; what went wrong,
// named "Preset.<fault>", with {name} and {why} to fill in.
constexpr auto PresetTexts = std::to_array<TextRow>({
    {"PresetName.Empty", "名称为空", "the name is empty"},
    {"PresetName.TooLong", "长于 {max} 字节", "it is longer than {max} bytes"},
    {"PresetName.NotUtf8", "不是 UTF-8 文本", "it is not UTF-8 text"},
    {"PresetName.Separator", "含有 / 或 \\，会指向一个文件夹", "it holds / or \\, which would name a folder"},
    {"PresetName.Dot", "以点开头", "it begins with a dot"},
    {"PresetName.ControlCharacter", "含有控制字符", "it holds a control character"},
    {"PresetName.ReservedCharacter", "含有 < > : \" | ? * 之一，Windows 的文件名中不能有这些字符",
     "it holds one of < > : \" | ? *, which a file name on Windows cannot hold"},
    {"PresetName.EdgeSpace", "以空格开头或结尾，或以点结尾",
     "it begins or ends with a space, or ends with a dot"},
    {"PresetName.DeviceName", "Windows 把它留作设备名", "Windows keeps it for a device"},
    {"Preset.BadName", "不能用“{name}”作预设名称：{why}", "cannot name a preset \"{name}\": {why}"},
    {"Preset.NotFound", "没有名为“{name}”的预设", "there is no preset named \"{name}\""},
    {"Preset.Shipped", "“{name}”是 Kelvo 自带的预设，Kelvo 不会替换或删除它",
     "\"{name}\" is a preset shipped with Kelvo, which Kelvo does not replace or remove"},
    {"Preset.NoUserFolder", "无法确定预设文件夹：没有以绝对路径给出的 XDG_DATA_HOME、HOME 或 LOCALAPPDATA",
     "the presets folder cannot be told: no XDG_DATA_HOME, HOME or LOCALAPPDATA names an absolute folder"},
    // The error boxes' first lines.
    {"Preset.NotOpened", "未能打开预设 {name}。", "The preset {name} was not opened."},
    {"Preset.NotSaved", "未能保存预设 {name}。", "The preset {name} was not saved."},
    {"Preset.NotRemoved", "未能删除预设 {name}。", "The preset {name} was not removed."},
});

std::string text(std::string_view name, int language) { return text_in(PresetTexts, name, language); }

std::string_view row_name(PresetNameFault fault) {
    switch (fault) {
        case PresetNameFault::None: break;
        case PresetNameFault::Empty: return "PresetName.Empty";
        case PresetNameFault::TooLong: return "PresetName.TooLong";
        case PresetNameFault::NotUtf8: return "PresetName.NotUtf8";
        case PresetNameFault::Separator: return "PresetName.Separator";
        case PresetNameFault::Dot: return "PresetName.Dot";
        case PresetNameFault::ControlCharacter: return "PresetName.ControlCharacter";
        case PresetNameFault::ReservedCharacter: return "PresetName.ReservedCharacter";
        case PresetNameFault::EdgeSpace: return "PresetName.EdgeSpace";
        case PresetNameFault::DeviceName: return "PresetName.DeviceName";
    }
    return "";
}

std::string_view row_name(PresetAction action) {
    switch (action) {
        case PresetAction::Open: return "Preset.NotOpened";
        case PresetAction::Save: return "Preset.NotSaved";
        case PresetAction::Remove: return "Preset.NotRemoved";
    }
    return "";
}

}  // namespace

std::string preset_name_fault_text(PresetNameFault fault, int language) {
    return fill(text(row_name(fault), language), {{"max", std::to_string(PresetNameMaxBytes)}});
}

std::string preset_problem_text(const PresetProblem& problem, int language) {
    std::string_view row;
    switch (problem.fault) {
        case PresetFault::None: return {};
        case PresetFault::File: return file_problem_text(problem.file, language);
        case PresetFault::BadName: row = "Preset.BadName"; break;
        case PresetFault::NotFound: row = "Preset.NotFound"; break;
        case PresetFault::Shipped: row = "Preset.Shipped"; break;
        case PresetFault::NoUserFolder: row = "Preset.NoUserFolder"; break;
    }
    return fill(text(row, language),
                {{"name", problem.name}, {"why", preset_name_fault_text(problem.name_fault, language)}});
}

ErrorTexts preset_error(PresetAction action, const PresetProblem& problem, int language) {
    return {text_in(TextTable, "Warn", language),
            fill(text(row_name(action), language), {{"name", problem.name}}) + "\n\n" +
                preset_problem_text(problem, language)};
}

QuestionTexts preset_replace_question(std::string_view name, int language) {
    return {text_in(WindowTexts, "PresetReplaceConfirm.Title", language),
            fill(text_in(WindowTexts, "PresetReplaceConfirm", language), {{"name", std::string(name)}}),
            text_in(WindowTexts, "Yes", language), text_in(WindowTexts, "No", language)};
}

std::string preset_item_text(const Preset& preset, int language) {
    if (!preset.shipped()) return preset.name;
    return fill(text_in(WindowTexts, "Preset.ShippedItem", language), {{"name", preset.name}});
}

}  // namespace kelvo
