// The servo files the window opened or saved last, newest first, offered
// under Open Config. Kept between runs in the user's state folder beside the
// file dialogs' folder (session/last_folder.h), in a file of their own, so
// that neither the settings file's eight lines nor the dialogs' state file,
// which a Kelvo without this list rewrites whole, carries them.
//
// The state file, "recent-files", is text: one absolute path a line in
// UTF-8, ending in LF, newest first. Lines that are no absolute path, and a
// path met a second time, are skipped. Every change reads the file again
// and changes only its own entry, so two windows open at once keep each
// other's files; the file is replaced as a whole, never half written.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvo {

inline constexpr const char* RecentFilesFile = "recent-files";
constexpr size_t RecentFilesKept = 8;

// The paths of the state file, as the rules above read them, at most
// RecentFilesKept; none when the file is missing, cannot be read or is
// larger than 64 KiB.
std::vector<std::filesystem::path> read_recent_files(const std::filesystem::path& state_file);

// Replaces the state file with files (the first RecentFilesKept, each
// absolute and without a line break), making its folder (mode 0700) when
// it is missing. Returns "" or what went wrong.
std::string write_recent_files(const std::filesystem::path& state_file,
                               const std::vector<std::filesystem::path>& files);

// The list of one run. Without a state file it lives in memory only (the
// command line, tests); with one, each call reads the file first, so what
// another window added or dropped is seen, and a file that cannot be
// written only loses the memory between runs.
class RecentFiles {
public:
    explicit RecentFiles(std::filesystem::path state_file = {});

    // The files, newest first.
    std::vector<std::filesystem::path> files();

    // file was opened or saved: it goes first (made absolute), and the
    // oldest beyond RecentFilesKept go. Returns "" or why the state file
    // could not be written.
    std::string note(const std::filesystem::path& file);
    // file is no longer there: it goes from the list. Returns "" or why the
    // state file could not be written.
    std::string forget(const std::filesystem::path& file);

    const std::filesystem::path& state_file() const { return state_file_; }

private:
    // Takes the state file's list into memory, when there is a state file
    // and it can be read.
    void reload();
    std::string store();

    std::filesystem::path state_file_;
    std::vector<std::filesystem::path> files_;
};

}  // namespace kelvo
