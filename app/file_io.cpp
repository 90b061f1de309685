#include "app/file_io.h"

namespace kelvo {

std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A save writes beside its file under "<name>.kelvo-save-" and six letters.
// The mark is one no user file carries by chance, so the clean-up cannot
// take "bench.svo.backup" or "bench.svo.000001" for one of ours.
bool is_save_temp_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_save_temp_name(std::string_view name, std::string_view base) {
    if (name.size() != base.size() + SaveTempMark.size() + SaveTempLetters) return false;
    if (name.substr(0, base.size()) != base || name.substr(base.size(), SaveTempMark.size()) != SaveTempMark)
        return false;
    for (const char c : name.substr(base.size() + SaveTempMark.size()))
        if (!is_save_temp_letter(c)) return false;
    return true;
}

}  // namespace kelvo
