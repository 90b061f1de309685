/*
 * Swaps only the last extension: "kelvo.exe" gives "kelvo.dat", "kelvo.1.exe" gives "kelvo.1.dat".
 */
#include "session/paths.h"

namespace kelvo {

std::filesystem::path settings_file_path(const std::filesystem::path& executable) {
    std::filesystem::path path = executable;
    path.replace_extension(".dat");
    return path;
}

}  // namespace kelvo
