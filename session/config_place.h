// Where the settings file and the ports/ folder are kept for this run.
//
// Beside the executable when its folder may be written to and is not one of
// the system's program folders (a copy unpacked anywhere, or the build
// folder: portable use); otherwise, as for a program installed under
// /usr/bin, in the user's configuration folder
// $XDG_CONFIG_HOME/kelvo/ (by default ~/.config/kelvo/). The choice is made
// once when the program starts, so a run never reads its settings in one
// place and writes them in another.
#pragma once

#include <filesystem>
#include <string>

#include "base/file_problem.h"

namespace kelvo {

struct ConfigPlace {
    std::filesystem::path settings_file;  // kelvo.dat (the executable's name with ".dat")
    std::filesystem::path ports_parent;   // the folder holding ports/COMn
    bool beside_executable = true;        // false: the user's configuration folder
};

// $XDG_CONFIG_HOME/kelvo when XDG_CONFIG_HOME is an absolute path, else
// $HOME/.config/kelvo when HOME is one; empty when neither can be told.
// The arguments are the two variables' values (nullptr when unset); a
// relative value counts as unset.
std::filesystem::path config_folder(const char* xdg_config_home, const char* home);

// The choice itself. executable: the program's full path (empty when it
// could not be found: the current folder stands in for its folder);
// folder_writable: whether the executable's folder may be written to;
// user_folder: config_folder() of this user. Beside the executable when its
// folder is writable or no user folder can be told.
ConfigPlace choose_config_place(const std::filesystem::path& executable, bool folder_writable,
                                const std::filesystem::path& user_folder);

// Whether folder is one of the system's program folders: /usr and
// everything under it (/usr/bin, /usr/local/bin), /bin and /sbin. A program
// there is installed, never portable, even for root, who could write there:
// its settings would otherwise land among the system's programs.
bool system_program_folder(const std::filesystem::path& folder);

// Whether folder is where this system installs programs, so that a program
// there is never portable: system_program_folder() on POSIX; on Windows a
// folder under %ProgramFiles%, %ProgramFiles(x86)%, %ProgramW6432% or the
// user's own %LOCALAPPDATA%\Programs (where a per-user installer puts
// Kelvo, a folder that takes files), letters compared without case.
// Platform code.
bool installed_program_folder(const std::filesystem::path& folder);

// Whether this process may create and replace files in folder now (the
// effective user's rights, a read-only mount included). False for a folder
// that does not exist. Platform code.
bool folder_writable(const std::filesystem::path& folder);

// This user's configuration folder for Kelvo, from the environment: on
// POSIX config_folder() of XDG_CONFIG_HOME and HOME; on Windows
// %APPDATA%\kelvo. Empty when it cannot be told. Platform code.
std::filesystem::path user_config_folder();

// The choice for this process: its executable, the rights on its folder
// (none in a system program folder) and its environment.
ConfigPlace config_place_for_this_run();

// Makes the user's configuration folder whole (mode 0700 for each folder
// made) when place is there and it is missing, and checks that the settings'
// folder takes files, so that the settings can be saved at the end of the
// run and the window can say at its start when they cannot. Returns no
// problem, MakeSettingsFolder naming the folder, or WriteSettings with EACCES
// naming the settings file when its folder takes no files.
FileProblem prepare_config_place(const ConfigPlace& place);

}  // namespace kelvo
