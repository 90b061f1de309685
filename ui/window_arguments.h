// The window program's command line: kelvo [--theme light|dark|system]
// [FILE.svo], kelvo --help, kelvo --version. It is read before the toolkit
// starts, so that help, version and every usage error need no display: the
// toolkit's own options (-platform, -style, -display, ...) are passed over
// with their values, for the toolkit to take once it starts.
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
// file may begin with '-'; "-" alone is a file name. The toolkit's options
// (is_toolkit_option) and their values are no file and no fault. --theme
// takes the next argument, or the value after "--theme="; given twice, the
// last counts.
WindowArguments parse_window_arguments(const std::vector<std::string>& arguments);

// How the toolkit (Qt) takes an argument: not at all (None), alone (Flag,
// -reverse), or with the next argument as its value (Valued, -style
// fusion). "-style=fusion" is a Flag; every option is taken with one dash
// or two.
enum class ToolkitOption { None, Flag, Valued };
ToolkitOption toolkit_option(const std::string& argument);

}  // namespace kelvo::ui
