// The folders the user's own files go in (the settings, the backups, the
// logs, the file dialogs' state), made when the first file needs them.
#pragma once

#include <filesystem>

namespace kelvo {

// Makes folder and every folder missing above it: the whole path in one go,
// from its root or drive ("C:\") down, each folder made here readable by
// the user alone (mode 0700 on POSIX; nothing more to say on Windows, whose
// user folders are the user's already). Folders already there are left as
// they are. Returns 0, also for an empty path (nothing to make: the current
// folder), or the errno of what failed: ENOTDIR when a file stands in the
// way.
int make_user_folders(const std::filesystem::path& folder);

}  // namespace kelvo
