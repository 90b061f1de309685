#include "files/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace kelvo {

int open_for_reading(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

bool file_facts(int fd, FileFacts& facts) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    facts.regular = S_ISREG(st.st_mode);
    facts.directory = S_ISDIR(st.st_mode);
    facts.size = st.st_size > 0 ? static_cast<unsigned long long>(st.st_size) : 0;
    return true;
}

long long read_some(int fd, void* data, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

void close_file(int fd) { ::close(fd); }

long long write_some(int fd, const void* data, size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

namespace {

// Makes a rename or a new file in folder durable; a folder that cannot be
// synced is no reason to report the file as lost.
void sync_folder_of(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Removes the temporary files that earlier replacements of target left
// beside it when they were killed before their rename. Only regular files
// of this user with exactly that name are taken, and only when no save holds
// them: a save in progress keeps its temporary file locked until the rename.
// (A save that has created its file but not yet locked it can still lose it
// here; its rename then fails and it reports the error, leaving target as it
// was.) Errors are ignored: a file left is no worse than before.
void remove_stale_temps(const std::filesystem::path& target) {
    for (const std::filesystem::path& path : save_temps_beside(target)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
}

}  // namespace

bool is_read_only(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // The bits first: root may write anywhere, but a file nobody may write
    // to is read-only for root too.
    if ((st.st_mode & 0222) == 0) return true;
    return ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

int replace_file(const std::filesystem::path& file, std::string_view bytes) {
    // A link stays a link, live or dangling: its target is what is written.
    std::filesystem::path target;
    if (const int err = follow_links(file, target); err != 0) return err;
    // Keep the mode of the file being replaced; a new one gets the usual
    // mode under the user's umask.
    mode_t mode = 0;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    remove_stale_temps(target);
    const std::string base = target.filename().string();
    std::string temp = (target.parent_path() / std::string(save_temp_stem(base))).string() +
                       std::string(SaveTempMark) + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    // The lock, on a second descriptor of the same open file, lasts until the
    // rename, so that another save's clean-up leaves this file alone.
    const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock >= 0) ::flock(lock, LOCK_EX | LOCK_NB);
    bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) ::unlink(temp.c_str());
    if (lock >= 0) ::close(lock);
    if (!ok) return err ? err : EIO;
    // Make the rename itself durable.
    sync_folder_of(target);
    return 0;
}

int make_private_folder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0) return errno;
    // The umask may have taken bits away, never added any; 0700 exactly.
    ::chmod(folder.c_str(), 0700);
    return 0;
}

int create_new_file(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    bool ok = ::fchmod(fd, 0600) == 0 && write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(path.c_str());
        return err != 0 ? err : EIO;
    }
    sync_folder_of(path);
    return 0;
}

intptr_t open_lock_file(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int try_lock_file(intptr_t handle) {
    for (;;) {
        if (::flock(int(handle), LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno != EINTR) return errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
    }
}

void close_lock_file(intptr_t handle) { ::close(int(handle)); }

int open_for_appending(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

int truncate_file(int fd, unsigned long long size) {
    for (;;) {
        if (::ftruncate(fd, off_t(size)) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

long long read_at(int fd, unsigned long long offset, void* data, size_t size) {
    for (;;) {
        const ssize_t n = ::pread(fd, data, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

}  // namespace kelvo
