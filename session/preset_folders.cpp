/*
 * Names the user's and the shipped presets' folders from the environment and the executable's
 * path.
 */
#include "session/preset_folders.h"

#include "session/paths.h"
#include "session/user_folders.h"

namespace kelvo {

namespace fs = std::filesystem;

fs::path user_presets_folder(const char* xdg_data_home, const char* home) {
    return xdg_folder(xdg_data_home, home, fs::path(".local") / "share", fs::path("kelvo") / "presets");
}

// An executable that cannot be found gives an empty path, and with it an empty shipped folder.
PresetFolders preset_folders_for_this_run() {
    return {user_presets_folder(), shipped_presets_folder(executable_path())};
}

}  // namespace kelvo
