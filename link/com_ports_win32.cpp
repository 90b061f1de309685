#include "link/com_ports.h"

namespace kelvo {

// Windows names its serial ports itself; the ports/ folder and the /dev
// names are Linux's.
std::string com_device_path(long long com_number, const std::filesystem::path&) {
    return "\\\\.\\COM" + std::to_string(com_number);
}

// Windows gives its ports no owning group.
std::string device_group(const std::string&) { return {}; }

}  // namespace kelvo
