/*
 * Asks the kernel which file this process runs and cleans the answer, so that folders derived from
 * it still resolve after a rebuild.
 */
#include "session/paths.h"

#include <system_error>

namespace kelvo {

std::filesystem::path executable_path(std::string* error) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        if (error) *error = "cannot find the executable's path: " + ec.message();
        return {};
    }
    // The kernel marks an executable replaced since it was started.
    std::string text = exe.string();
    const std::string deleted = " (deleted)";
    // Strictly longer, so that the path is not cut to nothing and the subtraction cannot wrap.
    if (text.size() > deleted.size() &&
        text.compare(text.size() - deleted.size(), deleted.size(), deleted) == 0) {
        text.resize(text.size() - deleted.size());
        exe = text;
    }
    return exe;
}

std::filesystem::path manual_file() { return {}; }

}  // namespace kelvo
