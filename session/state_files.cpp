#include "session/state_files.h"

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/text_util.h"

namespace kelvo {

namespace fs = std::filesystem;

bool read_small_file(const fs::path& file, size_t max_bytes, std::string& bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size > max_bytes) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && bytes.size() <= max_bytes;
}

std::string make_private_folders(const fs::path& folder) {
    std::error_code ec;
    // From the root on: Windows cannot tell whether a bare "C:" exists.
    fs::path built = folder.root_path();
    for (const fs::path& part : folder.relative_path()) {
        built /= part;
        if (fs::exists(fs::symlink_status(built, ec))) continue;
        if (!fs::create_directory(built, ec) && ec) return ec.message();
        fs::permissions(built, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    if (!fs::is_directory(folder, ec)) return errno_text(ENOTDIR);
    return {};
}

}  // namespace kelvo
