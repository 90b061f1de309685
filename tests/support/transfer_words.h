// What a transfer's result says to the user: its reason in English, as
// kelvo-cli prints it.
#pragma once

#include <string>

#include "base/language.h"
#include "device/transfers.h"
#include "texts/reason_texts.h"

namespace kelvo::testing {

inline std::string english(const TransferResult& result) {
    return reason_text(result.reason, LanguageEnglish);
}

}  // namespace kelvo::testing
