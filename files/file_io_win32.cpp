#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include "base/win32_errno.h"
#include "files/file_io.h"

namespace kelvo {

// Binary mode: a text-mode read would take the bytes 0D 0A of a servo file
// for one line end and shift every byte after them.
int open_for_reading(const std::filesystem::path& path) {
    const int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    // A folder cannot be opened as a file here; say so, as POSIX does,
    // rather than "Permission denied".
    if (fd < 0 && errno == EACCES) {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            errno = EISDIR;
    }
    return fd;
}

bool file_facts(int fd, FileFacts& facts) {
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0) return false;
    facts.regular = (st.st_mode & _S_IFMT) == _S_IFREG;
    facts.directory = (st.st_mode & _S_IFMT) == _S_IFDIR;
    facts.size = st.st_size > 0 ? static_cast<unsigned long long>(st.st_size) : 0;
    return true;
}

long long read_some(int fd, void* data, size_t size) {
    const unsigned int chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(size);
    return ::_read(fd, data, chunk);
}

void close_file(int fd) { ::_close(fd); }

long long write_some(int fd, const void* data, size_t size) {
    const unsigned int chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(size);
    return ::_write(fd, data, chunk);
}

namespace {

// Removes the temporary files that earlier replacements of target left
// beside it when they were killed before their move. A save in progress
// holds its temporary file open without sharing, so deleting that one fails
// and it is left alone. Errors are ignored: a file left is no worse than
// before.
void remove_stale_temps(const std::filesystem::path& target) {
    for (const std::filesystem::path& path : save_temps_beside(target)) {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            continue;
        ::DeleteFileW(path.c_str());
    }
}

int last_errno() { return errno_from_win32(::GetLastError()); }

// Writes every byte to a file just made, puts them on disk and closes it
// whatever happens: 0, or the errno of the first step that failed (EIO
// when the system names none).
int write_flush_and_close(HANDLE handle, std::string_view bytes) {
    const auto failure = [] {
        const int err = last_errno();
        return err != 0 ? err : EIO;
    };
    int err = 0;
    size_t done = 0;
    while (err == 0 && done < bytes.size()) {
        const size_t left = bytes.size() - done;
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            err = written == 0 && ::GetLastError() == ERROR_SUCCESS ? EIO : failure();
        done += written;
    }
    if (err == 0 && !::FlushFileBuffers(handle)) err = failure();
    if (!::CloseHandle(handle) && err == 0) err = failure();
    return err;
}

}  // namespace

bool is_read_only(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

int replace_file(const std::filesystem::path& file, std::string_view bytes) {
    const std::filesystem::path& target = file;
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;

    remove_stale_temps(target);
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> pick(0, int(sizeof Letters) - 2);
    std::filesystem::path temp;
    HANDLE handle = INVALID_HANDLE_VALUE;
    const std::string stem(save_temp_stem(path_text(target.filename())));
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        std::string name = stem + std::string(SaveTempMark);
        for (size_t i = 0; i < SaveTempLetters; ++i) name += Letters[pick(random)];
        temp = target.parent_path() / utf8_path(name);
        // No sharing: another save's clean-up cannot delete it while it is
        // written.
        handle = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return last_errno();
    }
    if (handle == INVALID_HANDLE_VALUE) return EEXIST;

    int err = write_flush_and_close(handle, bytes);
    // rename() on Windows refuses an existing target; this replaces it, and
    // the move is on disk when the call returns.
    if (err == 0 &&
        !::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        err = last_errno();
        if (err == 0) err = EIO;
    }
    if (err != 0) ::DeleteFileW(temp.c_str());
    return err;
}

// A folder under %LOCALAPPDATA% takes the user's own rights from it.
int make_private_folder(const std::filesystem::path& folder) {
    return ::CreateDirectoryW(folder.c_str(), nullptr) ? 0 : last_errno();
}

int create_new_file(const std::filesystem::path& path, std::string_view bytes) {
    // CREATE_NEW fails when the name is taken; no sharing while it is written.
    HANDLE handle =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_errno();
    const int err = write_flush_and_close(handle, bytes);
    if (err != 0) ::DeleteFileW(path.c_str());
    return err;
}

intptr_t open_lock_file(const std::filesystem::path& path) {
    // Shared every way: the lock, not the opening, is what excludes.
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = last_errno();
        return -1;
    }
    return reinterpret_cast<intptr_t>(handle);
}

int try_lock_file(intptr_t handle) {
    OVERLAPPED at{};
    if (::LockFileEx(reinterpret_cast<HANDLE>(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                     1, 0, &at))
        return 0;
    const DWORD code = ::GetLastError();
    return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING ? EWOULDBLOCK : errno_from_win32(code);
}

// Closing the handle lets the lock go.
void close_lock_file(intptr_t handle) { ::CloseHandle(reinterpret_cast<HANDLE>(handle)); }

int open_for_appending(const std::filesystem::path& path) {
    return ::_wopen(path.c_str(), _O_RDWR | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}

int truncate_file(int fd, unsigned long long size) { return ::_chsize_s(fd, (long long)size); }

long long read_at(int fd, unsigned long long offset, void* data, size_t size) {
    // A descriptor opened for appending writes at the end whatever its
    // position, so moving it for the read changes nothing of that.
    if (::_lseeki64(fd, (long long)offset, SEEK_SET) < 0) return -1;
    return read_some(fd, data, size);
}

}  // namespace kelvo
