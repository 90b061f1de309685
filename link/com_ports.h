// COM1 to COM8 on this system: which device file a COM number stands for,
// and what is behind it now.
//
// On Windows COM<n> is the system's own \\.\COM<n>. On Linux it opens the
// first of these that exists:
//   <ports_parent>/ports/COM<n>   (a link to a stable name such as /dev/serial/by-id/...)
//   /dev/ttyUSB<n-1>
//   /dev/ttyACM<n-1>
// An existing ports/COM<n> entry wins even when its target is missing.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "link/link_target.h"

namespace kelvo {

// The three device files a COM number may stand for, in the order they are
// tried. Any n, including 0, negative and huge ones, gives three paths.
std::array<std::string, 3> com_candidate_paths(long long com_number,
                                               const std::filesystem::path& ports_parent);

// The path a COM number opens now: the ports/COM<n> entry if it exists (even
// a dangling link), else the first of /dev/ttyUSB<n-1> and /dev/ttyACM<n-1>
// that exists, else /dev/ttyUSB<n-1>.
std::string com_device_path(long long com_number, const std::filesystem::path& ports_parent);

// What a link target stands for at this moment.
struct ComPortInfo {
    std::string name;         // "COM3", or the device path when the target names one
    std::string path;         // the device file the next opening tries
    std::string link_target;  // where path points when it is a symbolic link; "" otherwise
    bool exists = false;      // whether path leads to something (a dangling link does not)
    std::string group;        // the group owning the device; "" when it cannot be told
};

ComPortInfo describe_com_port(const LinkTarget& target, const std::filesystem::path& ports_parent);

// The name of the group owning a device file, or "" when it cannot be told.
// Platform code: the POSIX serial device's file defines it.
std::string device_group(const std::string& path);

}  // namespace kelvo
