/*
 * Chooses where settings and ports are kept, and makes that folder when needed.
 * config_place_for_this_run gathers the executable's path, the rights on its folder and the user's
 * folder, and choose_config_place turns them into a ConfigPlace. prepare_config_place acts on that
 * result, and does nothing for a place beside the executable.
 */
#include "session/config_place.h"

#include <system_error>

#include "files/file_io.h"
#include "session/paths.h"
#include "session/user_folders.h"

namespace kelvo {

namespace fs = std::filesystem;

fs::path config_folder(const char* xdg_config_home, const char* home) {
    return xdg_folder(xdg_config_home, home, ".config", "kelvo");
}

ConfigPlace choose_config_place(const fs::path& executable, bool writable, const fs::path& user_folder) {
    const fs::path exe = executable.empty() ? fs::path("kelvo") : executable;
    const fs::path name = settings_file_path(exe).filename();
    ConfigPlace place;
    // With no user folder, the place is beside the executable even when that is not writable. With
    // no executable path, the settings file is a bare name, resolved against the current folder.
    if (writable || user_folder.empty()) {
        place.settings_file = executable.empty() ? name : settings_file_path(executable);
        if (executable.empty()) {
            std::error_code ec;
            place.ports_parent = fs::current_path(ec);
        } else {
            place.ports_parent = executable.parent_path();
        }
        return place;
    }
    place.settings_file = user_folder / name;
    place.ports_parent = user_folder;
    place.beside_executable = false;
    return place;
}

bool system_program_folder(const fs::path& folder) {
    const fs::path normal = folder.lexically_normal();
    for (const char* top : {"/usr", "/bin", "/sbin"}) {
        // Whole path parts are compared: /usr/bin gives "bin" and matches, /usrlocal gives
        // "../usrlocal" and does not. A relative folder gives an empty result.
        const fs::path rel = normal.lexically_relative(top);
        if (!rel.empty() && *rel.begin() != "..") return true;
    }
    return false;
}

ConfigPlace config_place_for_this_run() {
    const fs::path exe = executable_path();
    std::error_code ec;
    const fs::path folder = exe.empty() ? fs::current_path(ec) : exe.parent_path();
    return choose_config_place(exe, !system_program_folder(folder) && folder_writable(folder),
                               user_config_folder());
}

std::string prepare_config_place(const ConfigPlace& place) {
    if (place.beside_executable) return {};
    const fs::path folder = place.settings_file.parent_path();
    std::error_code ec;
    fs::path built;
    for (const fs::path& part : folder) {
        built /= part;
        // Folders found here keep their permissions; those past this line get 0700 whatever the
        // umask.
        if (fs::exists(fs::symlink_status(built, ec))) continue;
        if (!fs::create_directory(built, ec) && ec)
            return "cannot make the settings folder " + path_text(folder) + ": " + ec.message();
        fs::permissions(built, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    if (!fs::is_directory(folder, ec)) return "the settings folder " + path_text(folder) + " is not a folder";
    return {};
}

}  // namespace kelvo
