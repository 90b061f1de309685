/*
 * Hands the four environment variables, nullptr where unset, to message_locale(), which picks
 * among them.
 */
#include <cstdlib>

#include "session/first_language.h"

namespace kelvo {

std::string user_message_locale() {
    return message_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"),
                          std::getenv("LANGUAGE"));
}

}  // namespace kelvo
