// The window's own questions and hints in both languages, beside the text
// table's captions: the questions (asked before Initialize, before closing
// over edits or over a backup not put back, before a Write that can keep no
// backup, before a Restore replaces edits) with their titles, the reason
// Initialize is off on the CAN board, the node address's form, what
// assistive technology is told about a field, a transfer's progress and its
// cancel, the backup a failed Write left and its restore, and the error
// boxes of servo files and the settings file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

struct WindowText {
    std::string_view name;
    std::string_view chinese;  // UTF-8
    std::string_view english;
};

// The text named name in language (0 Chinese, any other English, as
// LookupText reads it); empty when there is no such text.
std::string window_text(std::string_view name, int language);

// The window's word for a successful Restore of file: "The servo holds
// <file> again.", and, for a backup made through another adapter
// (backup_adapter, TransferResult::backup_adapter_id; adapter the one in
// use), that the servo is now bound to this one, in brackets.
std::string restored_text(const std::string& file, std::optional<uint8_t> backup_adapter,
                          std::optional<uint8_t> adapter, int language);

}  // namespace kelvo
