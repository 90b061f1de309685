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

// "unknown command 'wirte' (did you mean write?)": name, which is none of
// app's commands, and the command it is closest to, if one is close.
std::string unknown_command_text(const CLI::App& app, const std::string& name);

// A check of an option's value that takes one of words, given in any case
// and kept in the case of the word ("takes pwm, rs485 or can, not 'usb'").
// The help says the words in the option's own description.
CLI::Validator one_of(const std::vector<std::string>& words);

// A check of a whole number from lowest to highest ("takes a whole number
// from 1 to 86400, not '1.5'"). The help says the range in the option's
// own description.
CLI::Validator whole_number(long long lowest, long long highest);

}  // namespace kelvo::cli
