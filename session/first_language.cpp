#include "session/first_language.h"

#include "base/language.h"

namespace kelvo {

int language_of_locale(std::string_view locale) {
    const size_t end = locale.find_first_of("_-.@");
    const std::string_view language = locale.substr(0, end);
    return language == "zh" ? LanguageChinese : LanguageEnglish;
}

std::string message_locale(const char* lc_all, const char* lc_messages, const char* lang,
                           const char* language) {
    const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
    std::string locale;
    for (const char* value : {lc_all, lc_messages, lang})
        if (set(value)) {
            locale = value;
            break;
        }
    // LANGUAGE counts only where a real locale is in force: in the C locale
    // GNU programs leave their messages untranslated.
    if (locale.empty() || locale == "C" || locale == "POSIX" || !set(language)) return locale;
    const std::string_view list(language);
    const std::string_view first = list.substr(0, list.find(':'));
    return first.empty() ? locale : std::string(first);
}

}  // namespace kelvo
