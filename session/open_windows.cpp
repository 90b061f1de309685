/*
 * Counts a user's open windows through one held file per window in a shared folder. enter makes
 * and holds this window's file, leave or the destructor gives it up, and others looks through the
 * folder for files that are still held. own_ is empty exactly while nothing is held, which makes a
 * repeated enter or leave do nothing.
 */
#include "session/open_windows.h"

#include <random>
#include <system_error>

#include "base/text_util.h"
#include "files/file_io.h"
#include "session/state_files.h"
#include "session/user_folders.h"

namespace kelvo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view WindowFilePrefix = "window-";

}  // namespace

fs::path windows_folder(const char* xdg_runtime_dir, const fs::path& state_folder) {
    if (const fs::path runtime = absolute_folder(xdg_runtime_dir); !runtime.empty())
        return runtime / "kelvo" / "windows";
    if (state_folder.empty()) return {};
    return state_folder / "windows";
}

OpenWindows::OpenWindows(fs::path folder) : folder_(std::move(folder)) {}

OpenWindows::~OpenWindows() { leave(); }

std::string OpenWindows::enter() {
    if (folder_.empty() || !own_.empty()) return {};
    if (const int err = make_private_folders(folder_); err != 0)
        return "cannot make the folder " + path_text(folder_) + ": " + errno_text(err);
    // The process id tells the programs apart, the random number two windows
    // of one program (the tests').
    std::random_device random;
    const fs::path file = folder_ / (std::string(WindowFilePrefix) + std::to_string(this_process_id()) + "-" +
                                     std::to_string(random()));
    std::string why;
    if (!hold_window_file(file, handle_, why)) return "cannot make " + path_text(file) + ": " + why;
    // Set only once the file is held, so that leave never releases a file this window failed to
    // get.
    own_ = file;
    return {};
}

void OpenWindows::leave() {
    if (own_.empty()) return;
    release_window_file(own_, handle_);
    own_.clear();
    handle_ = -1;
}

int OpenWindows::others() const {
    if (folder_.empty()) return 0;
    int count = 0;
    std::error_code ec;
    // A missing or unreadable folder sets ec and ends the loop, leaving the count reached so far.
    for (fs::directory_iterator it(folder_, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& file = it->path();
        // A file still being made has another name until it is held, and
        // is not looked at.
        if (file == own_ || file.filename().string().rfind(WindowFilePrefix, 0) != 0) continue;
        // This check also removes a file nobody holds, so counting changes the folder although the
        // method is const.
        if (window_file_held(file)) ++count;
    }
    return count;
}

}  // namespace kelvo
