// The open windows' files on POSIX: each held by an flock on it, which the
// system drops when the program holding it ends, however it ends.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/text_util.h"
#include "session/last_folder.h"
#include "session/open_windows.h"

namespace kelvo {

namespace fs = std::filesystem;

fs::path windows_folder() { return windows_folder(std::getenv("XDG_RUNTIME_DIR"), state_folder()); }

unsigned long this_process_id() { return static_cast<unsigned long>(::getpid()); }

bool hold_window_file(const fs::path& file, std::intptr_t& handle, std::string& why) {
    // Made and locked under a name no look counts, then renamed: a look
    // never sees the window's file before it is held.
    const fs::path making = file.parent_path() / ("." + file.filename().string());
    const int fd = ::open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = errno_text(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(making.c_str(), file.c_str()) != 0) {
        why = errno_text(errno);
        ::unlink(making.c_str());
        ::close(fd);
        return false;
    }
    handle = fd;
    return true;
}

void release_window_file(const fs::path& file, std::intptr_t handle) {
    ::unlink(file.c_str());
    if (handle >= 0) ::close(static_cast<int>(handle));
}

bool window_file_held(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // Something that is no file of ours (a link, a folder) goes as well.
        if (errno != ENOENT) ::unlink(file.c_str());
        return false;
    }
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!held) ::unlink(file.c_str());
    ::close(fd);
    return held;
}

}  // namespace kelvo
