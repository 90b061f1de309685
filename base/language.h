// The two languages of the window and its texts, as the settings file
// stores them. Any other number in the settings file reads as English.
#pragma once

namespace kelvo {

constexpr int LanguageChinese = 0;
constexpr int LanguageEnglish = 1;

}  // namespace kelvo
