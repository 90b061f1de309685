/*
 * Maps a COM number to the first candidate path that has a directory entry.
 */
#include <system_error>

#include "link/com_ports.h"

namespace kelvo {

namespace fs = std::filesystem;

std::string com_device_path(long long com_number, const fs::path& ports_parent) {
    const auto candidates = com_candidate_paths(com_number, ports_parent);
    for (const auto& candidate : candidates) {
        std::error_code ec;
        // Not following links lets a dangling ports/COM entry count as present.
        if (fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
    return candidates[1];
}

}  // namespace kelvo
