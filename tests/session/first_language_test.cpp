/*
 * Checks, through two tables of cases, how the language for messages follows from locale settings.
 * One table turns a locale name into a language, the other picks the locale name out of four
 * environment values passed as arguments. What the second yields has the form the first takes:
 * LANG "zh_TW" below an empty LC_ALL and LC_MESSAGES gives "zh_TW", which the first table lists as
 * Chinese.
 */
#include "session/first_language.h"

#include <gtest/gtest.h>

#include "base/language.h"

namespace kelvo {
namespace {

TEST(FirstLanguage, AChineseLocaleIsChineseAndAnyOtherEnglish) {
    struct Case {
        const char* locale;
        int language;
    };
    // The language part ends at '_', '-', '.', '@' or the end of the string, so "zh@pinyin"
    // matches while "zha_CN", which also begins with zh, does not.
    const Case cases[] = {
        {"zh_CN.UTF-8", LanguageChinese},
        {"zh_TW", LanguageChinese},
        {"zh", LanguageChinese},
        {"zh-CN", LanguageChinese},
        {"zh@pinyin", LanguageChinese},
        {"zh_HK.Big5", LanguageChinese},
        {"en_US.UTF-8", LanguageEnglish},
        {"de_DE", LanguageEnglish},
        {"C", LanguageEnglish},
        {"C.UTF-8", LanguageEnglish},
        {"POSIX", LanguageEnglish},
        {"", LanguageEnglish},
        // Only the language part counts, and only "zh" is Chinese.
        {"zha_CN", LanguageEnglish},
        {"en_CN.UTF-8", LanguageEnglish},
        {"ZH_CN", LanguageEnglish},
    };
    for (const Case& c : cases) EXPECT_EQ(language_of_locale(c.locale), c.language) << c.locale;
}

TEST(FirstLanguage, TheMessageLocaleFollowsThePosixOrder) {
    struct Case {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        const char* language;
        const char* locale;
    };
    // LC_ALL beats LC_MESSAGES, which beats LANG: with all three set, the fourth row gives
    // "de_DE".
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "zh_CN.UTF-8", nullptr, "zh_CN.UTF-8"},
        {nullptr, "en_GB.UTF-8", "zh_CN.UTF-8", nullptr, "en_GB.UTF-8"},
        {"de_DE", "en_GB.UTF-8", "zh_CN.UTF-8", nullptr, "de_DE"},
        // An empty variable counts as unset.
        {"", "", "zh_TW", nullptr, "zh_TW"},
        // LANGUAGE's first entry goes first where a locale is in force...
        {nullptr, nullptr, "en_US.UTF-8", "zh_CN:en", "zh_CN"},
        {nullptr, nullptr, "zh_CN.UTF-8", "en", "en"},
        {nullptr, nullptr, "en_US.UTF-8", "", "en_US.UTF-8"},
        {nullptr, nullptr, "en_US.UTF-8", ":zh_CN", "en_US.UTF-8"},
        // ... and not in the C locale, or with none set.
        {nullptr, nullptr, "C", "zh_CN", "C"},
        {"POSIX", nullptr, nullptr, "zh_CN", "POSIX"},
        {nullptr, nullptr, nullptr, "zh_CN", ""},
    };
    // A "-" in the failure text marks an unset variable and keeps it apart from an empty one.
    for (const Case& c : cases)
        EXPECT_EQ(message_locale(c.lc_all, c.lc_messages, c.lang, c.language), c.locale)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " "
            << (c.lang ? c.lang : "-") << " " << (c.language ? c.language : "-");
}

}  // namespace
}  // namespace kelvo
