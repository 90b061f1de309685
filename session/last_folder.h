// The folder the servo-file dialogs used last, kept between runs in the
// user's state folder ($XDG_STATE_HOME/kelvo/, by default
// ~/.local/state/kelvo/) and never in the settings file, whose eight lines
// are fixed.
//
// The state file, "file-dialogs", is text: one "key=value" line each, ending
// in LF; the one key is "last_folder", an absolute path. Lines it does not
// know are skipped, so a later version can add some. Nothing here ever stops
// an Open or a Save: a state file that is missing, unreadable or odd gives no
// folder, and one that cannot be written only loses the memory.
#pragma once

#include <filesystem>
#include <string>

namespace kelvo {

inline constexpr const char* LastFolderFile = "file-dialogs";

// $XDG_STATE_HOME/kelvo when XDG_STATE_HOME is an absolute path, else
// $HOME/.local/state/kelvo when HOME is one; empty when neither can be told.
// The arguments are the two variables' values (nullptr when unset); a
// relative value counts as unset.
std::filesystem::path state_folder(const char* xdg_state_home, const char* home);
// The same from this process's environment; on Windows %LOCALAPPDATA%\kelvo
// (session/user_folders_win32.cpp).
std::filesystem::path state_folder();

// The last_folder of the state file: empty when the file is missing, cannot
// be read, is larger than 64 KiB, or holds no absolute path under that key.
std::filesystem::path read_last_folder(const std::filesystem::path& state_file);

// Replaces the state file as a whole (never half written) with folder as its
// last_folder, making the state folder (mode 0700) when it is missing.
// Returns "" or what went wrong; a folder that is not absolute, or whose
// name holds a line break, is not written.
std::string write_last_folder(const std::filesystem::path& state_file, const std::filesystem::path& folder);

// The memory of one run: read once when the window starts, written through
// whenever the folder changes, and kept in memory even when it cannot be
// written.
class LastFolder {
public:
    // state_file empty: nothing is read or written (the command line, tests).
    explicit LastFolder(std::filesystem::path state_file = {});

    // Reads the state file; what it holds replaces the folder in memory.
    void load();

    // The folder a file dialog starts in, for the file name it will show
    // (the file chosen last in it, or its initial name): the folder of that
    // name when it names an existing one, else the last folder used when it
    // still exists, else "" (the dialog's own default).
    std::filesystem::path start_folder(const std::filesystem::path& file_name) const;

    // The user chose file in a dialog: its folder becomes the last one, and
    // the state file is written when that changed it. Returns "" or why the
    // state file could not be written; the folder is remembered for this
    // run either way.
    std::string remember(const std::filesystem::path& file);

    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& state_file() const { return state_file_; }

private:
    std::filesystem::path state_file_;
    std::filesystem::path folder_;  // absolute, or empty for none
};

}  // namespace kelvo
