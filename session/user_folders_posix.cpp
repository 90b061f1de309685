// Where the window keeps what it remembers besides its settings, on Linux:
// the XDG folders of the user's data and state, or their defaults under HOME;
// and where the package keeps the presets it ships, beside its programs'
// folder.
#include <cstdlib>

#include "session/backups.h"
#include "session/last_folder.h"
#include "session/preset_folders.h"

namespace kelvo {

std::filesystem::path backups_folder() {
    return backups_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::filesystem::path state_folder() {
    return state_folder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

std::filesystem::path user_presets_folder() {
    return user_presets_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::filesystem::path shipped_presets_folder(const std::filesystem::path& executable) {
    if (executable.empty()) return {};
    // <prefix>/bin/kelvo -> <prefix>/share/kelvo/presets
    return (executable.parent_path().parent_path() / "share" / "kelvo" / "presets").lexically_normal();
}

}  // namespace kelvo
