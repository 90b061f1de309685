#include "session/recent_files.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <system_error>

#include "base/text_util.h"
#include "files/file_io.h"
#include "session/state_files.h"

namespace kelvo {

namespace fs = std::filesystem;

namespace {

// One form for each file, so that a file met twice is seen as one.
fs::path plain(const fs::path& file) { return file.lexically_normal(); }

// file goes first in files, once, and the oldest beyond the kept ones go.
void put_first(std::vector<fs::path>& files, const fs::path& file) {
    files.erase(std::remove(files.begin(), files.end(), file), files.end());
    files.insert(files.begin(), file);
    if (files.size() > RecentFilesKept) files.resize(RecentFilesKept);
}

// The files the state file's bytes name, as read_recent_files reads them.
std::vector<fs::path> recent_files_in(std::string_view bytes) {
    std::vector<fs::path> files;
    size_t start = 0;
    while (start < bytes.size() && files.size() < RecentFilesKept) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A line that holds a NUL, is no UTF-8 (which Windows cannot turn
        // into a name) or is no absolute path is skipped.
        if (line.empty() || line.find('\0') != std::string_view::npos) continue;
        fs::path file;
        try {
            file = plain(utf8_path(line));
        } catch (const std::exception&) {
            continue;
        }
        if (!file.is_absolute()) continue;
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
    return files;
}

}  // namespace

std::vector<fs::path> read_recent_files(const fs::path& state_file) {
    std::string bytes;
    if (state_file.empty() || !read_small_file(state_file, StateFileMaxBytes, bytes)) return {};
    return recent_files_in(bytes);
}

std::string write_recent_files(const fs::path& state_file, const std::vector<fs::path>& files) {
    if (state_file.empty()) return "no state file is given";
    std::string text;
    size_t kept = 0;
    for (const fs::path& file : files) {
        if (kept == RecentFilesKept) break;
        const std::string line = path_text(file);
        // A name with a line break in it would read back as two.
        if (!file.is_absolute() || line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            continue;
        text += line;
        text += '\n';
        ++kept;
    }
    if (state_file.has_parent_path()) {
        if (const int err = make_private_folders(state_file.parent_path()); err != 0)
            return "cannot make the state folder " + path_text(state_file.parent_path()) + ": " +
                   errno_text(err);
    }
    const int err = replace_file(state_file, text);
    if (err != 0) return "cannot write " + path_text(state_file) + ": " + errno_text(err);
    return {};
}

RecentFiles::RecentFiles(fs::path state_file) : state_file_(std::move(state_file)) {}

void RecentFiles::reload() {
    // A state file that is missing or unreadable leaves the list in memory:
    // the files noted while it could not be written stay offered.
    std::string bytes;
    if (state_file_.empty() || !read_small_file(state_file_, StateFileMaxBytes, bytes)) return;
    files_ = recent_files_in(bytes);
}

std::string RecentFiles::store() {
    return state_file_.empty() ? std::string() : write_recent_files(state_file_, files_);
}

std::vector<fs::path> RecentFiles::files() {
    reload();
    return files_;
}

std::string RecentFiles::note(const fs::path& file) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    if (ec || absolute.empty()) return {};
    reload();
    put_first(files_, plain(absolute));
    return store();
}

std::string RecentFiles::forget(const fs::path& file) {
    reload();
    const fs::path gone = plain(file);
    const auto end = std::remove(files_.begin(), files_.end(), gone);
    if (end == files_.end()) return {};
    files_.erase(end, files_.end());
    return store();
}

}  // namespace kelvo
