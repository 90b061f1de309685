// What kelvo-cli says when its arguments cannot be used: one line on
// standard error, "kelvo-cli: ", what was wrong, and where to look ("see
// kelvo-cli write --help"). The parser's own words never reach the user.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace kelvo::cli {

// The line for error, raised while app (kelvo-cli with every command)
// parsed its arguments; it ends in "\n". For app.failure_message().
std::string usage_error_text(const CLI::App& app, const CLI::Error& error);

// A check of an option's value that takes one of words, given in any case
// and kept in the case of the word ("takes pwm, rs485 or can, not 'usb'");
// the help shows the words after the value's name, as {pwm,rs485,can}.
CLI::Validator one_of(const std::vector<std::string>& words);

// A check of a whole number from lowest to highest ("takes a whole number
// from 1 to 86400, not '1.5'"); the help shows "INT in [1 - 86400]".
CLI::Validator whole_number(long long lowest, long long highest);

}  // namespace kelvo::cli
