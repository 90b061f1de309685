// Small file helpers shared by the settings file and the servo files. What
// the system does differently sits in file_io_posix.cpp and
// file_io_win32.cpp; every file is opened in binary mode, by its UTF-8 name.
#pragma once

#include <cstddef>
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
// (<file>.kelvo-save-XXXXXX) is written, flushed to disk and moved over it,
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

// True for name == base + ".kelvo-save-" + six of [A-Za-z0-9]: the name of
// a temporary file that replace_file made for a file called base.
bool is_save_temp_name(std::string_view name, std::string_view base);
// The entries beside target whose names are those of replace_file's
// temporary files for it, whatever they are; empty when the folder cannot
// be read. Each system decides which of them may go.
std::vector<std::filesystem::path> save_temps_beside(const std::filesystem::path& target);
// The characters that stand in the place of the six.
bool is_save_temp_letter(char c);
constexpr std::string_view SaveTempMark = ".kelvo-save-";
constexpr size_t SaveTempLetters = 6;

}  // namespace kelvo
