// What kelvo-cli asks of the system beyond the core: its arguments as
// UTF-8, the keyboard between two servos, and files by their UTF-8 names.
// cli/platform_posix.cpp and cli/platform_win32.cpp.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvo::cli {

// The program's arguments as UTF-8 texts, argv[0] first. On Windows they are
// taken from GetCommandLineW, since argv holds them in the ANSI code page
// and a name such as "伺服.svo" would not survive it.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// The first words of the port options' help: what --port COMn opens here.
// Ends with a space or a line end, before the rest of the help.
const char* port_mapping_text();

// Whether standard output is a terminal, where the bytes of a servo file
// are only noise (and may set the terminal awry).
bool standard_output_is_terminal();

// Why kelvo-cli ports has nothing to list on this system, or nullptr when
// it can list the serial devices (Linux's sysfs).
const char* ports_listing_unavailable();

// What read_input returns at the end of the input and on an error.
constexpr long long InputEnded = -1;
constexpr long long InputFailed = -2;  // errno set

// Up to size bytes of standard input, as many as have come, waiting at most
// wait for the first: the count (1 to size), 0 when none came in time,
// InputEnded or InputFailed. The bytes as they are, also on Windows; a
// terminal gives them a line at a time. Nothing is read ahead, so that no
// more than asked for is taken from an endless stream.
long long read_input(std::chrono::milliseconds wait, char* data, size_t size);

// One character of standard input, waiting at most wait: 1 when c holds
// one, 0 when none came in time, -1 at the end of the input or on an error.
int read_input_char(std::chrono::milliseconds wait, char& c);

// 0 when files may be made in folder, else the errno that says why not.
int folder_writable(const std::filesystem::path& folder);

// The file at the UTF-8 path opened for appending in binary mode, and for
// reading (what it ends with), not inherited by programs started later;
// nullptr with errno set.
std::FILE* open_for_append(const std::string& path);

}  // namespace kelvo::cli
