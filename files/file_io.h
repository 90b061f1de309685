// Small file helpers shared by the settings file and the servo files. What
// the system does differently sits in file_io_posix.cpp and
// file_io_win32.cpp; every file is opened in binary mode, by its UTF-8 name.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_problem.h"

namespace kelvo {

// The path a UTF-8 text names, on every system. (On Windows a plain
// std::string would be taken in the ANSI code page, and "伺服.svo" lost.)
std::filesystem::path utf8_path(std::string_view text);
// A path as UTF-8 text, the inverse of utf8_path.
std::string path_text(const std::filesystem::path& path);

// Opens path for reading in binary mode, not inherited by programs started
// later, and on POSIX without waiting (a FIFO in a file's place cannot hang
// the open). A descriptor, or -1 with errno set.
int open_for_reading(const std::filesystem::path& path);

// What fstat tells of an open file.
struct FileFacts {
    bool regular = false;
    bool directory = false;
    unsigned long long size = 0;  // bytes; meaningful for a regular file
};
// False with errno set when the facts cannot be had.
bool file_facts(int fd, FileFacts& facts);

// Opens a file that is to be read as a whole: a descriptor with its facts,
// or -1 with problem set (Open with the errno; Read with EISDIR for a folder,
// NotRegular for anything else that is no regular file, so that a FIFO
// never hangs the read). path is named in the problem as given.
int open_regular_file(const std::string& path, FileFacts& facts, FileProblem& problem);

// Reads up to size bytes, retrying interrupted reads: the count read, 0 at
// the end of the file, -1 with errno set.
long long read_some(int fd, void* data, size_t size);
// Reads until size bytes are in or the file ends: the count read, -1 with
// errno set.
long long read_full(int fd, void* data, size_t size);
// Writes up to size bytes, retrying interrupted writes: the count written,
// -1 with errno set.
long long write_some(int fd, const void* data, size_t size);
void close_file(int fd);

// Writes all size bytes, retrying short and interrupted writes. False with
// errno set when the file did not take them.
bool write_all(int fd, const void* data, size_t size);

// The file a path names once every symbolic link in its place is followed,
// the last one whether or not its target exists yet (a dangling link names
// the file it would point to); the path itself when it is no link. 0, or
// ELOOP for links that never end (target is then path).
int follow_links(const std::filesystem::path& path, std::filesystem::path& target);

// Whether a and b are one file: the same file on disk (device and inode),
// or the same path once links are followed and the folders resolved, so
// that a file not written yet counts too.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether the file at path (links followed) exists and may not be written
// to: no write permission for anyone, or none for this user. A file that is
// not there is not read-only.
bool is_read_only(const std::filesystem::path& path);

// Replaces file as a whole with bytes: a temporary file in the same folder
// (<file>.kelvo-save-XXXXXX, the file's name cut short so that the whole
// fits in a name of LongestName bytes; see save_temp_stem) is written, flushed to disk and moved over it,
// replacing the file there, so the file is never left half written. On POSIX
// a symbolic link is followed, a dangling one too (the link stays and its
// target is written), and the mode of the file replaced is kept. Returns 0,
// or the errno of the failing step; nothing is left behind on failure.
//
// First it removes the temporary files that a save killed before its rename
// left beside the file: regular files of this user named exactly the file's
// name, ".kelvo-save-" and six characters [A-Za-z0-9], that no save in
// progress holds. Nothing else is touched.
int replace_file(const std::filesystem::path& file, std::string_view bytes);

// The longest file name the systems take: 255 bytes on Linux's file
// systems, 255 UTF-16 units on Windows (never more than the UTF-8 bytes).
constexpr size_t LongestName = 255;
// The part of base that begins its temporary files' names: base itself, or
// its first bytes, cut at a character's start, when base + ".kelvo-save-" +
// six letters would be longer than LongestName. So a file of any name that
// can be made can be saved.
std::string_view save_temp_stem(std::string_view base);
// True for name == save_temp_stem(base) + ".kelvo-save-" + six of
// [A-Za-z0-9]: the name of a temporary file that replace_file made for a
// file called base.
bool is_save_temp_name(std::string_view name, std::string_view base);
// The entries beside target whose names are those of replace_file's
// temporary files for it, whatever they are; empty when the folder cannot
// be read. Each system decides which of them may go.
std::vector<std::filesystem::path> save_temps_beside(const std::filesystem::path& target);
// The characters that stand in the place of the six.
bool is_save_temp_letter(char c);
constexpr std::string_view SaveTempMark = ".kelvo-save-";
constexpr size_t SaveTempLetters = 6;

// Makes folder and every folder missing above it, each for the user alone
// (0700 on POSIX, whatever the umask); folders already there are left as
// they are. 0, or the errno of the step that failed (ENOTDIR when a file
// stands in a folder's place).
int make_private_folders(const std::filesystem::path& folder);
// One folder, its parent there already: 0, or the errno (EEXIST when
// something is there). Platform code.
int make_private_folder(const std::filesystem::path& folder);

// Creates the file at path, which must not exist yet, and writes bytes to
// it: exclusively (O_EXCL on POSIX, CREATE_NEW on Windows), so that of two
// programs taking one name at the same moment only one gets it, and for the
// user alone (0600 on POSIX, whatever the umask). Returns 0 once the bytes
// are on disk; EEXIST, touching nothing, when the name is taken; otherwise
// the errno of the failing step, and the file made is removed again.
int create_new_file(const std::filesystem::path& path, std::string_view bytes);

// ---- files that several programs append to ----------------------------------

// An advisory lock on a lock file, held while the object lives: of the
// programs (or threads, each with its own object) that take it, one at a
// time holds it. The lock file is made when missing, for the user alone,
// and stays. flock on POSIX, LockFileEx on Windows.
class FileLock {
public:
    // Waits at most wait for the lock.
    FileLock(const std::filesystem::path& lock_file, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return held_; }
    // Why it is not held: the errno of opening the lock file, or ETIMEDOUT
    // when another held the lock for all of wait.
    int error() const { return error_; }

private:
    intptr_t handle_ = -1;  // the lock file: a descriptor on POSIX, a HANDLE on Windows
    bool held_ = false;
    int error_ = 0;
};

// The system's half of FileLock: opens (making it when missing) the lock
// file, -1 with errno set; tries the lock once without waiting, 0 when it
// is taken, EWOULDBLOCK while another holds it, else an errno; and lets it
// go with the file.
intptr_t open_lock_file(const std::filesystem::path& path);
int try_lock_file(intptr_t handle);
void close_lock_file(intptr_t handle);

// Opens path for appending (and reading what it ends with) in binary mode, not inherited by programs started
// later, creating it for the user alone (0600 on POSIX) when missing. A
// descriptor, or -1 with errno set.
int open_for_appending(const std::filesystem::path& path);
// Cuts the open file back to size bytes: 0, or the errno.
int truncate_file(int fd, unsigned long long size);
// Reads up to size bytes at offset, leaving where a descriptor opened for
// appending writes (at the end) as it is: the count, 0 past the end, -1
// with errno set.
long long read_at(int fd, unsigned long long offset, void* data, size_t size);

}  // namespace kelvo
