// The window program's command line: kelvo [--theme light|dark|system]
// [FILE.svo], kelvo --help, kelvo --version. --help and --version are
// answered before the toolkit starts, so they work without a display; the
// rest is read once the toolkit has taken its own options (-platform,
// -style, ...) out of the list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "session/settings.h"

namespace kelvo::ui {

struct WindowArguments {
    enum class Action {
        Run,            // open the window, with file when there is one
        Help,           // print the help and end with status 0
        Version,        // print the version and end with status 0
        UnknownOption,  // an option the program does not take: status 2
        ExtraFile,      // more than one servo file: status 2
        BadTheme,       // --theme without light, dark or system: status 2
    };
    Action action = Action::Run;
    std::string file;  // Run: the servo file to open; "" for none
    std::string
        argument;  // UnknownOption, ExtraFile, BadTheme: the argument at fault ("" for a missing value)
    // Run: the theme of this run (--theme); none: the settings'.
    std::optional<Theme> theme;
};

// The arguments after the program's name. The first --help (or -h) or
// --version decides, wherever it stands; "--" ends the options, so that a
// file may begin with '-'; "-" alone is a file name. --theme takes the next
// argument, or the value after "--theme="; given twice, the last counts.
WindowArguments parse_window_arguments(const std::vector<std::string>& arguments);

}  // namespace kelvo::ui
