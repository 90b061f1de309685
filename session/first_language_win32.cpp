// The language Windows shows its own interface in, as a locale name.
#include <windows.h>

#include "session/first_language.h"

namespace kelvo {

std::string user_message_locale() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const LCID id = MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT);
    if (::LCIDToLocaleName(id, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) return {};
    std::string text;
    // Locale names are ASCII ("zh-CN").
    for (const wchar_t* c = name; *c != L'\0'; ++c) text += char(*c & 0x7F);
    return text;
}

}  // namespace kelvo
