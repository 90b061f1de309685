// The language of a first start: with no settings file yet, the window
// speaks the user's language when it is one of its two, Chinese for a
// Chinese locale (zh, zh_CN, zh_TW.UTF-8, zh-Hans, ...) and English for any
// other. Once a settings file exists, it decides.
#pragma once

#include <string>
#include <string_view>

namespace kelvo {

// LanguageChinese for a locale name whose language part is "zh" (the part
// before '_', '-', '.' or '@'), LanguageEnglish for any other name, "C" and
// "" included.
int language_of_locale(std::string_view locale);

// The locale POSIX programs take their messages from, given the values of
// LC_ALL, LC_MESSAGES, LANG and LANGUAGE (nullptr when unset): the first of
// the first three that is set and not empty; then, unless that is "C" or
// "POSIX" (or none is set), the first entry of the LANGUAGE list ("zh_CN"
// of "zh_CN:en"), which GNU programs put first.
std::string message_locale(const char* lc_all, const char* lc_messages, const char* lang,
                           const char* language);

// This user's locale for messages: message_locale() of this process's
// environment on POSIX; the user interface's language on Windows ("zh-CN").
// Platform code.
std::string user_message_locale();

}  // namespace kelvo
