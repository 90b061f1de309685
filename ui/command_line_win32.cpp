// windows.h first: the other system headers build on it.
#include <windows.h>

#include <cstdio>

#include "base/win32_command_line.h"
#include "ui/command_line.h"

namespace kelvo::ui {

namespace {

// Whether a standard handle leads somewhere already: a file, a pipe or a
// console.
bool goes_somewhere(DWORD which) {
    const HANDLE h = ::GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetFileType(h) != FILE_TYPE_UNKNOWN;
}

}  // namespace

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    std::vector<std::string> all = wide_command_line();
    if (all.empty()) all.assign(argv, argv + argc);
    if (!all.empty()) all.erase(all.begin());  // the program's own name
    return all;
}

void use_parent_console() {
    const bool out = goes_somewhere(STD_OUTPUT_HANDLE);
    const bool err = goes_somewhere(STD_ERROR_HANDLE);
    if (out && err) return;
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!err) std::freopen("CONOUT$", "w", stderr);
}

}  // namespace kelvo::ui
