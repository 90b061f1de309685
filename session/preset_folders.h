// Where the presets (files/presets.h) are kept: the user's in the user's
// data folder, $XDG_DATA_HOME/kelvo/presets/ (by default
// ~/.local/share/kelvo/presets/; %LOCALAPPDATA%\kelvo\presets\ on Windows),
// and those shipped with Kelvo in the package's data folder, found from the
// executable: <prefix>/share/kelvo/presets/ for <prefix>/bin/kelvo
// (/usr/share/kelvo/presets/ when installed, build/share/kelvo/presets/ in
// the build folder, which the build fills), and presets\ beside kelvo.exe on
// Windows.
#pragma once

#include <filesystem>

#include "files/presets.h"

namespace kelvo {

// $XDG_DATA_HOME/kelvo/presets when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/kelvo/presets when HOME is one; empty when neither can
// be told. The arguments are the two variables' values (nullptr when
// unset); a relative value counts as unset.
std::filesystem::path user_presets_folder(const char* xdg_data_home, const char* home);
// The same from this process's environment; on Windows
// %LOCALAPPDATA%\kelvo\presets (session/user_folders_win32.cpp).
std::filesystem::path user_presets_folder();

// The shipped presets of the program at executable (its full path): the
// folder the rule above names, whether or not it exists; empty for an empty
// executable. Platform code.
std::filesystem::path shipped_presets_folder(const std::filesystem::path& executable);

// Both folders for this process: its environment and its executable.
PresetFolders preset_folders_for_this_run();

}  // namespace kelvo
