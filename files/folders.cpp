#include "files/folders.h"

#include <cerrno>
#include <system_error>
#include <vector>

namespace kelvo {

namespace fs = std::filesystem;

namespace {

// An errno value for what the file system said; EIO for words of another
// kind.
int errno_of(const std::error_code& ec) {
    const std::error_condition condition = ec.default_error_condition();
    return condition.category() == std::generic_category() && condition.value() != 0 ? condition.value()
                                                                                     : EIO;
}

}  // namespace

int make_user_folders(const fs::path& folder) {
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec)) return 0;
    // The folders that are not there yet, the deepest first. (Made part by
    // part from a bare drive name, "C:", Windows' runtime refuses the first
    // step: the drive's current folder is no folder to make.)
    std::vector<fs::path> missing;
    for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
        if (fs::exists(fs::symlink_status(at, ec))) break;
        missing.push_back(at);
        if (at == at.parent_path()) break;
    }
    fs::create_directories(folder, ec);
    if (ec) {
        // A file where a folder should be.
        const int err = errno_of(ec);
        return err == EEXIST ? ENOTDIR : err;
    }
    for (const fs::path& made : missing)
        fs::permissions(made, fs::perms::owner_all, fs::perm_options::replace, ec);
    return fs::is_directory(folder, ec) ? 0 : ENOTDIR;
}

}  // namespace kelvo
