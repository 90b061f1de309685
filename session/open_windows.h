// The Kelvo windows open now for this user, so that a window can tell
// whether it is the only one: its title names its port when it is not, so
// that one window per adapter can be told apart.
//
// Each window keeps a small file, window-<pid>-<random>, in one folder:
// $XDG_RUNTIME_DIR/kelvo/windows/ (which the system empties at logout), else
// windows/ in the user's state folder; %LOCALAPPDATA%\kelvo\windows\ on
// Windows. The window holds its file while it runs: locked (flock) on
// POSIX, open without sharing on Windows, where it also goes when the
// handle closes. A window whose program ended without removing its file (a
// crash, the power lost) leaves a file nobody holds, which the next look by
// any window takes for what it is and removes; the system lets go of a
// dead program's lock and handles, so a stale file can never pass for a
// live window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kelvo {

// $XDG_RUNTIME_DIR/kelvo/windows when xdg_runtime_dir is an absolute path,
// else state_folder/windows; empty when neither is there. xdg_runtime_dir
// is the variable's value, nullptr when unset.
std::filesystem::path windows_folder(const char* xdg_runtime_dir, const std::filesystem::path& state_folder);
// The same for this process: its environment and its state folder; on
// Windows %LOCALAPPDATA%\kelvo\windows. Platform code.
std::filesystem::path windows_folder();

// One window's entry among the open windows, held from enter() until
// leave() or the object goes.
class OpenWindows {
public:
    // folder empty: nothing is entered, and no other window is seen.
    explicit OpenWindows(std::filesystem::path folder = {});
    ~OpenWindows();
    OpenWindows(const OpenWindows&) = delete;
    OpenWindows& operator=(const OpenWindows&) = delete;

    // Makes the folder (private to the user) when it is missing and the
    // window's file in it, and holds the file. Returns "" or what went
    // wrong; a window that could not enter sees the others all the same.
    std::string enter();
    // Removes the window's file and lets go of it; nothing once left.
    void leave();

    // How many other windows are open now. Every file in the folder that no
    // live window holds is removed on the way.
    int others() const;

    const std::filesystem::path& folder() const { return folder_; }
    // The window's own file while entered; empty otherwise.
    const std::filesystem::path& own_file() const { return own_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path own_;
    std::intptr_t handle_ = -1;  // the held file: a descriptor, or a HANDLE on Windows
};

// --- Platform code (session/open_windows_posix.cpp, session/open_windows_win32.cpp) ---

// Makes file and holds it as a live window's: handle (out) keeps it. False
// with the system's words in why when it cannot.
bool hold_window_file(const std::filesystem::path& file, std::intptr_t& handle, std::string& why);
// Removes file and lets go of handle.
void release_window_file(const std::filesystem::path& file, std::intptr_t handle);
// Whether a live window holds file; a file nobody holds is removed (and
// false returned), as is a file that is gone.
bool window_file_held(const std::filesystem::path& file);
// A number that tells this process's windows from another's: the process id.
unsigned long this_process_id();

}  // namespace kelvo
