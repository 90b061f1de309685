// What the window's program says on its command line, before or instead of
// opening the window: its help, its version, the arguments it cannot take
// and the problems no window shows. In English, as kelvo-cli speaks.
#pragma once

#include <string>
#include <string_view>

namespace kelvo {

// kelvo --help: how to start the window, one line per option.
std::string window_usage_text();

// kelvo --version: "kelvo <version>", the one version of the build.
std::string window_version_text();

// "kelvo: unknown option '--bogus'; see kelvo --help"
std::string unknown_window_option_text(std::string_view option);

// "kelvo: one servo file at a time; 'b.svo' is one too many; see kelvo --help"
std::string extra_servo_file_text(std::string_view file);

// "kelvo: --theme takes light, dark or system, not 'dim'; see kelvo --help"
// (for a missing value: "... takes light, dark or system; see ...").
std::string bad_theme_text(std::string_view value);

// A problem the window's program reports on its standard error, where no
// window can show it: "kelvo: <problem>".
std::string window_problem_line(std::string_view problem);

}  // namespace kelvo
