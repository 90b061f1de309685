#include "link/com_ports.h"

#include <climits>
#include <system_error>

namespace kelvo {

namespace {

namespace fs = std::filesystem;

// n - 1 would overflow for LLONG_MIN, so that one result is written out.
std::string decimal_minus_one(long long n) {
    if (n == LLONG_MIN) return "-9223372036854775809";
    return std::to_string(n - 1);
}

}  // namespace

std::array<std::string, 3> com_candidate_paths(long long com_number, const fs::path& ports_parent) {
    const std::string index = decimal_minus_one(com_number);
    return {(ports_parent / "ports" / ("COM" + std::to_string(com_number))).string(), "/dev/ttyUSB" + index,
            "/dev/ttyACM" + index};
}

ComPortInfo describe_com_port(const LinkTarget& target, const fs::path& ports_parent) {
    ComPortInfo info;
    if (!target.device_path.empty()) {
        info.name = target.device_path;
        info.path = target.device_path;
    } else {
        const long long com = static_cast<long long>(target.port_row) + 1;
        info.name = "COM" + std::to_string(com);
        info.path = com_device_path(com, ports_parent);
    }
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(info.path, ec))) {
        const fs::path to = fs::read_symlink(info.path, ec);
        if (!ec) info.link_target = to.string();
    }
    info.exists = fs::exists(info.path, ec);
    info.group = info.exists ? device_group(info.path) : std::string();
    return info;
}

}  // namespace kelvo
