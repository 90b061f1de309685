// The log folder on POSIX: the user's state folder.
#include "session/last_folder.h"
#include "session/log_place.h"

namespace kelvo {

std::filesystem::path log_folder() { return state_folder(); }

}  // namespace kelvo
