// The window program's own command line and console, as each system gives
// them: its arguments as UTF-8, and somewhere for --help and --version to
// print. ui/command_line_posix.cpp and ui/command_line_win32.cpp.
#pragma once

#include <string>
#include <vector>

namespace kelvo::ui {

// The arguments after the program's name, as UTF-8 texts. On Windows they
// come from the wide command line (GetCommandLineW): argv holds them in the
// ANSI code page, where a file name such as "伺服.svo" does not survive.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Standard output and standard error reach the console the program was
// started from, where they have nowhere else to go. On Windows a program
// of the window has no console of its own: it attaches to its parent's
// (a command prompt's), unless the streams already go to a file or a pipe.
// Nothing to do on POSIX.
void use_parent_console();

}  // namespace kelvo::ui
