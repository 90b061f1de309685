// Where the window keeps what it remembers besides its settings, on Linux:
// the XDG folders of the user's data and state, or their defaults under HOME.
#include <cstdlib>

#include "session/backups.h"
#include "session/last_folder.h"

namespace kelvo {

std::filesystem::path backups_folder() {
    return backups_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::filesystem::path state_folder() {
    return state_folder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

}  // namespace kelvo
