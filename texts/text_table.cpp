/*
 * Scans TextTable in order for an exact name and returns a copy in the chosen language.
 */
#include "texts/text_table.h"

namespace kelvo {

std::string LookupText(std::string_view name, int language) {
    for (const TextRow& row : TextTable) {
        if (row.name != name) continue;
        return std::string(language == LanguageChinese ? row.chinese : row.english);
    }
    return {};
}

}  // namespace kelvo
