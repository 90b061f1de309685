// Where the program finds itself: the settings file and the ports/ folder
// sit beside the executable.
#pragma once

#include <filesystem>
#include <string>

namespace kelvo {

// The running executable's full path: from /proc/self/exe on Linux (a
// " (deleted)" suffix, left by a rebuild while running, is dropped), from
// GetModuleFileNameW on Windows. Empty with error set when it cannot be found.
std::filesystem::path executable_path(std::string* error = nullptr);

// The settings file of an executable: its path with the extension replaced
// by ".dat" ("/opt/kelvo/kelvo" -> "/opt/kelvo/kelvo.dat").
std::filesystem::path settings_file_path(const std::filesystem::path& executable);

// The manual that comes with the program on this system, to be named where
// the user is told where to read: on Windows README.txt beside the
// executable (in the ZIP, and in the folder the installer fills); empty on
// POSIX, whose manual is the man page (man kelvo).
std::filesystem::path manual_file();

}  // namespace kelvo
