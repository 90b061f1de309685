/*
 * Looks up the window's messages by exact name in a fixed table and returns a copy in the language
 * asked for.
 */
#include "app/window_texts.h"

#include "app/text_table.h"

namespace kelvo {

namespace {

constexpr WindowText Texts[] = {
    {"InitConfirm", "初始化将替换舵机上的全部设置，包括本窗口未显示的保护设置。是否继续？",
     "Initialize replaces every setting on the servo, including the protection settings this window does "
     "not show. Continue?"},
    {"DiscardConfirm",
     "窗口中的设置自上次读取、打开、保存、写入或初始化以来已被修改。是否关闭并放弃这些修改？",
     "The settings in the window have changed since they were last read, opened, saved, written or "
     "initialised. Close and discard the changes?"},
    {"CanInitHint", "CAN 板不能初始化：初始化消息放不进 CAN 报文。",
     "Initialize is not available on the CAN board: the initialisation message does not fit the CAN "
     "envelope."},
    {"Yes", "是", "Yes"},
    {"No", "否", "No"},
};

}  // namespace

std::string window_text(std::string_view name, int language) {
    // The first row with the name wins, so names must stay unique; any language number but
    // LanguageChinese, say 7, gets the English text.
    for (const WindowText& t : Texts)
        if (t.name == name) return std::string(language == LanguageChinese ? t.chinese : t.english);
    // An unknown name is no error here: the caller gets an empty string.
    return {};
}

}  // namespace kelvo
