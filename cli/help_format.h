// kelvo-cli's help pages, laid out for a terminal of 80 columns: the usage
// line, the description, the arguments, each option group, the options and
// the commands, each row wrapped at its column (base/text_util.h
// help_row), then the footer as it is written. What an option needs is said
// in its own description, in words; the parser's annotations (a check's
// description after the value's name, "REQUIRED", "Needs:", "Excludes:")
// never show.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace kelvo::cli {

// The widest a help page's lines may be.
constexpr size_t HelpWidth = 80;

class HelpFormatter : public CLI::Formatter {
public:
    // The page of app, whose name as typed (name) is "kelvo-cli" or
    // "kelvo-cli write"; mode is ignored, every page is a command's own.
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
};

}  // namespace kelvo::cli
