/*
 * Builds whole operations out of the system's single-step file calls: reads and writes that run to
 * completion, a lock with a deadline, folder chains and link resolution. It also settles how a
 * save's temporary files are named, so that the code creating them and the code clearing them away
 * agree. Failures come back as errno values or a FileProblem, except where a lookup simply answers
 * no or finds nothing.
 */
#include "files/file_io.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

namespace kelvo {

int open_regular_file(const std::string& path, FileFacts& facts, FileProblem& problem) {
    const int fd = open_for_reading(utf8_path(path));
    if (fd < 0) {
        problem = {FileStep::Open, FileWhy::Errno, path, errno, 0};
        return -1;
    }
    if (!file_facts(fd, facts)) {
        // errno is copied into problem before close_file below, which may overwrite it.
        problem = {FileStep::Read, FileWhy::Errno, path, errno, 0};
    } else if (facts.directory) {
        problem = {FileStep::Read, FileWhy::Errno, path, EISDIR, 0};
    } else if (!facts.regular) {
        problem = {FileStep::Read, FileWhy::NotRegular, path, 0, 0};
    } else {
        // The only path that hands the descriptor to the caller; the failing ones fall through to
        // the close.
        return fd;
    }
    close_file(fd);
    return -1;
}

long long read_full(int fd, void* data, size_t size) {
    size_t got = 0;
    while (got < size) {
        const long long n = read_some(fd, static_cast<char*>(data) + got, size - got);
        if (n < 0) return -1;
        // The end of the file is no error: the count is then smaller than size, and the caller has
        // to compare them.
        if (n == 0) break;
        got += size_t(n);
    }
    return (long long)got;
}

std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

int follow_links(const std::filesystem::path& path, std::filesystem::path& target) {
    // As many links as the system itself follows before it gives up.
    constexpr int MostLinks = 40;
    target = path;
    std::filesystem::path at = path;
    // The extra pass looks at what the fortieth link points to, so a chain of 40 links resolves
    // and one of 41 gives ELOOP.
    for (int hops = 0; hops <= MostLinks; ++hops) {
        std::error_code ec;
        // A name that does not exist is no link either, so a dangling link ends here with its
        // missing target.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec)) || ec) {
            target = at;
            return 0;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec) {
            target = at;
            return 0;
        }
        // A relative link counts from the folder it lies in, not the working directory: /a/b
        // pointing to c leads to /a/c.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return ELOOP;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
    // equivalent cannot match a file that does not exist yet, so the resolved names are compared
    // instead; weakly_canonical accepts a path whose last parts are missing.
    std::filesystem::path ta, tb;
    if (follow_links(a, ta) != 0 || follow_links(b, tb) != 0) return false;
    std::error_code ea, eb;
    const std::filesystem::path ca = std::filesystem::weakly_canonical(std::filesystem::absolute(ta, ea), ea);
    const std::filesystem::path cb = std::filesystem::weakly_canonical(std::filesystem::absolute(tb, eb), eb);
    return !ea && !eb && ca == cb;
}

bool write_all(int fd, const void* data, size_t size) {
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const long long n = write_some(fd, p, size);
        if (n < 0) return false;
        // A file that takes nothing would be written for ever.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

// A save writes beside its file under "<name>.kelvo-save-" and six letters.
// The mark is one no user file carries by chance, so the clean-up cannot
// take "bench.svo.backup" or "bench.svo.000001" for one of ours.
bool is_save_temp_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string_view save_temp_stem(std::string_view base) {
    // 255 - 12 - 6 leaves 237 bytes for the stem.
    constexpr size_t Longest = LongestName - SaveTempMark.size() - SaveTempLetters;
    if (base.size() <= Longest) return base;
    // base[cut] is the first byte dropped. If a three-byte character fills bytes 236 to 238, byte
    // 237 is a continuation, so cut moves back to 236 and the whole character goes.
    size_t cut = Longest;
    // Not inside a character: UTF-8's continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    return base.substr(0, cut);
}

bool is_save_temp_name(std::string_view name, std::string_view base) {
    const std::string_view stem = save_temp_stem(base);
    // The exact length comes first, which keeps the substr calls below in range. For "bench.svo"
    // it is 9 + 12 + 6 = 27.
    if (name.size() != stem.size() + SaveTempMark.size() + SaveTempLetters) return false;
    if (name.substr(0, stem.size()) != stem || name.substr(stem.size(), SaveTempMark.size()) != SaveTempMark)
        return false;
    for (const char c : name.substr(stem.size() + SaveTempMark.size()))
        if (!is_save_temp_letter(c)) return false;
    return true;
}

int make_private_folders(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec)) return 0;
    // From the root on: Windows cannot tell whether a bare "C:" exists.
    fs::path built = folder.root_path();
    for (const fs::path& part : folder.relative_path()) {
        built /= part;
        // The link itself is examined, so a dangling link counts as present and is left alone; the
        // last check then reports ENOTDIR.
        if (fs::exists(fs::symlink_status(built, ec))) continue;
        // EEXIST is accepted because another program may make the same folder between the check
        // and this call.
        if (const int err = make_private_folder(built); err != 0 && err != EEXIST) return err;
    }
    return fs::is_directory(folder, ec) ? 0 : ENOTDIR;
}

FileLock::FileLock(const std::filesystem::path& lock_file, std::chrono::milliseconds wait) {
    handle_ = open_lock_file(lock_file);
    if (handle_ == -1) {
        error_ = errno != 0 ? errno : EIO;
        return;
    }
    // Another holds it only for as long as it appends a line or renames a
    // file, so the first waits are short; a holder that hangs costs no more
    // than wait.
    const auto until = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::microseconds(100);
    for (;;) {
        // Tried before the deadline is looked at, so even a wait of zero gets one attempt.
        const int err = try_lock_file(handle_);
        if (err == 0) {
            held_ = true;
            return;
        }
        if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) {
            error_ = err == EWOULDBLOCK ? ETIMEDOUT : err;
            return;
        }
        std::this_thread::sleep_for(pause);
        // The pauses run 100, 200, 400 and so on to 3200 microseconds, then stay at 5000. A pause
        // is not shortened to the time left, so the wait can overrun by about one pause.
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
}

FileLock::~FileLock() {
    // The file is open even when the lock was never obtained, so the handle decides here and not
    // held_.
    if (handle_ != -1) close_lock_file(handle_);
}

std::vector<std::filesystem::path> save_temps_beside(const std::filesystem::path& target) {
    std::vector<std::filesystem::path> found;
    const std::string base = path_text(target.filename());
    if (base.empty()) return found;
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    // An error while listing ends the loop and keeps the names found so far.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        if (is_save_temp_name(path_text(it->path().filename()), base)) found.push_back(it->path());
    return found;
}

}  // namespace kelvo
