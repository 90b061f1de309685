/*
 * Locates the running executable through Linux's /proc, derives the settings path from it, and
 * looks up the group owning a device. Failures come back as empty values. Callers must test the
 * executable's path before deriving from it, because an empty path would become the relative name
 * ".dat".
 */
#include "app/paths.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <vector>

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
    // "/opt/kelvo (deleted)" becomes "/opt/kelvo", so the settings path stays the same after an
    // upgrade.
    if (text.size() > deleted.size() &&
        text.compare(text.size() - deleted.size(), deleted.size(), deleted) == 0) {
        text.resize(text.size() - deleted.size());
        exe = text;
    }
    return exe;
}

std::filesystem::path settings_file_path(const std::filesystem::path& executable) {
    std::filesystem::path path = executable;
    path.replace_extension(".dat");
    return path;
}

std::string device_group_name(const std::filesystem::path& device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) return {};
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    // sysconf returns -1 when the system states no limit.
    if (size <= 0) size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    struct group entry {};
    struct group* found = nullptr;
    // An unknown group id is no error to getgrgid_r: it returns 0 and leaves found null.
    if (::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    return found->gr_name;
}

}  // namespace kelvo
