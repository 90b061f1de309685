// Where the window keeps what it remembers besides its settings, on Windows:
// %LOCALAPPDATA%\kelvo\ (the backups in its backups\ folder, the user's
// presets in presets\, the state file beside them). Windows has neither the
// XDG variables nor HOME, and these files belong to this computer's user,
// not to a roaming profile. The presets Kelvo ships are in presets\ beside
// kelvo.exe, as the ZIP unpacks them.
#include <windows.h>

#include <cstdlib>

#include "session/backups.h"
#include "session/last_folder.h"
#include "session/preset_folders.h"
#include "session/user_folders.h"

namespace kelvo {

namespace {

// %LOCALAPPDATA%\kelvo, or empty when the variable is unset or not absolute.
std::filesystem::path local_kelvo_folder() {
    const std::filesystem::path local = absolute_folder(::_wgetenv(L"LOCALAPPDATA"));
    return local.empty() ? local : local / L"kelvo";
}

}  // namespace

std::filesystem::path backups_folder() {
    const std::filesystem::path folder = local_kelvo_folder();
    return folder.empty() ? folder : folder / L"backups";
}

std::filesystem::path state_folder() { return local_kelvo_folder(); }

std::filesystem::path user_presets_folder() {
    const std::filesystem::path folder = local_kelvo_folder();
    return folder.empty() ? folder : folder / L"presets";
}

std::filesystem::path shipped_presets_folder(const std::filesystem::path& executable) {
    if (executable.empty()) return {};
    return executable.parent_path() / L"presets";
}

}  // namespace kelvo
