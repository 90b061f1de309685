// The user's folders named by the environment, by one rule: a variable
// that names a folder counts only when it holds an absolute path. An unset,
// empty or relative XDG_* variable is ignored (as the XDG base-directory
// rules say), and so is such a HOME, %APPDATA% or %LOCALAPPDATA%: a
// relative one would put the user's files wherever the program happens to
// start.
#pragma once

#include <filesystem>

namespace kelvo {

// The folder a variable's value names, or empty when the value is nullptr
// (unset), empty or not an absolute path.
std::filesystem::path absolute_folder(const char* value);
std::filesystem::path absolute_folder(const wchar_t* value);

// A folder under an XDG base directory: xdg_home / below when xdg_home is
// absolute, else home / under_home / below when home is; empty when
// neither. xdg_home and home are the variables' values, nullptr when unset.
// For example ($XDG_DATA_HOME, $HOME, .local/share, kelvo/backups).
std::filesystem::path xdg_folder(const char* xdg_home, const char* home,
                                 const std::filesystem::path& under_home, const std::filesystem::path& below);

}  // namespace kelvo
