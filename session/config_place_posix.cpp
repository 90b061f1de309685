// The rights on the executable's folder, as POSIX tells them, and the
// user's configuration folder from the XDG variables.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "session/config_place.h"

namespace kelvo {

bool folder_writable(const std::filesystem::path& folder) {
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return false;
    // Write and search rights of the effective user; a read-only mount
    // refuses even root (EROFS).
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool installed_program_folder(const std::filesystem::path& folder) { return system_program_folder(folder); }

std::filesystem::path user_config_folder() {
    return config_folder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

}  // namespace kelvo
