/*
 * Keeps the folder of the last chosen file in memory and in a small text file. load fills the
 * memory from that file, start_folder offers it to a dialog, and remember updates it and writes it
 * through. Reading answers any trouble with an empty path, while writing returns the reason as
 * text. An empty state file path turns off reading and writing but leaves the memory working.
 */
#include "session/last_folder.h"

#include <exception>
#include <string_view>
#include <system_error>

#include "base/text_util.h"
#include "files/file_io.h"
#include "session/state_files.h"
#include "session/user_folders.h"

namespace kelvo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view FolderKey = "last_folder=";

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

}  // namespace

fs::path state_folder(const char* xdg_state_home, const char* home) {
    return xdg_folder(xdg_state_home, home, fs::path(".local") / "state", "kelvo");
}

fs::path read_last_folder(const fs::path& state_file) {
    std::string bytes;
    if (state_file.empty() || !read_small_file(state_file, StateFileMaxBytes, bytes)) return {};
    fs::path found;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        // A last line without its LF is still read; start then passes the end of the bytes and the
        // loop stops.
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.substr(0, FolderKey.size()) == FolderKey) {
            const std::string_view value = line.substr(FolderKey.size());
            // The last line with the key wins; a value that is no absolute
            // path, holds a NUL or is no UTF-8 (which Windows cannot turn
            // into a name), counts as none.
            fs::path folder;
            try {
                folder = utf8_path(value);
            } catch (const std::exception&) {
                folder.clear();
            }
            // A bad later line also clears an earlier good one: /a followed by a relative value
            // gives no folder.
            found = value.find('\0') == std::string_view::npos && folder.is_absolute() ? folder : fs::path();
        }
        start = end + 1;
    }
    return found;
}

std::string write_last_folder(const fs::path& state_file, const fs::path& folder) {
    if (state_file.empty()) return "no state file is given";
    // UTF-8 on every system, so that a Windows name outside ASCII survives.
    const std::string value = path_text(folder);
    if (!folder.is_absolute()) return "the folder " + value + " is not an absolute path";
    // The length 3 keeps the NUL among the characters searched for, as the literal would otherwise
    // end before it. A line break in the value would be read back as two lines.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return "the folder's name holds a line break";
    if (state_file.has_parent_path()) {
        if (const int err = make_private_folders(state_file.parent_path()); err != 0)
            return "cannot make the state folder " + path_text(state_file.parent_path()) + ": " +
                   errno_text(err);
    }
    const std::string text = std::string(FolderKey) + value + "\n";
    // The text holds this one key, so other lines of an earlier file are not carried over.
    const int err = replace_file(state_file, text);
    if (err != 0) return "cannot write " + path_text(state_file) + ": " + errno_text(err);
    return {};
}

LastFolder::LastFolder(fs::path state_file) : state_file_(std::move(state_file)) {}

void LastFolder::load() {
    if (!state_file_.empty()) folder_ = read_last_folder(state_file_);
}

fs::path LastFolder::start_folder(const fs::path& file_name) const {
    // The disk is asked at each call, since a folder may have gone in the meantime. A bare file
    // name has no parent and falls through to folder_.
    if (file_name.has_parent_path() && is_folder(file_name.parent_path())) return file_name.parent_path();
    if (is_folder(folder_)) return folder_;
    return {};
}

std::string LastFolder::remember(const fs::path& file) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    if (ec || !absolute.has_parent_path()) return {};
    const fs::path folder = absolute.parent_path();
    if (folder == folder_) return {};
    // Set before the write, so the folder lasts for this run even when writing fails. The write is
    // then not tried again until the folder changes.
    folder_ = folder;
    if (state_file_.empty()) return {};
    return write_last_folder(state_file_, folder_);
}

}  // namespace kelvo
