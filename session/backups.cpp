#include "session/backups.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <system_error>
#include <tuple>
#include <vector>

#include "base/text_util.h"
#include "files/file_io.h"
#include "files/servo_file.h"
#include "session/user_folders.h"

namespace kelvo {

namespace {

namespace fs = std::filesystem;

// "2026-12-18T21-05-33": the time part of a backup's name.
constexpr size_t TimeLength = 19;
constexpr std::string_view AdapterPart = "_adapter-";
constexpr std::string_view Extension = ".svo";
// The highest number a taken name gets ("-2", "-3", ...); nine digits at
// most, as backup_order reads them.
constexpr long MostNumbered = 999999999;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Where a backup's name puts it among the others: by its time, then by the
// number a taken name got (1 for none), then by its name.
struct BackupOrder {
    std::string time;
    long number = 1;
    std::string name;

    bool operator<(const BackupOrder& other) const {
        return std::tie(time, number, name) < std::tie(other.time, other.number, other.name);
    }
};

// The order of a file named as write_backup names them; nothing for any
// other name, so that other files in the folder are never pruned.
std::optional<BackupOrder> backup_order(const std::string& name) {
    const size_t fixed = TimeLength + AdapterPart.size() + 2 + Extension.size();
    if (name.size() < fixed || name.compare(name.size() - Extension.size(), Extension.size(), Extension) != 0)
        return std::nullopt;
    constexpr std::string_view Shape = "dddd-dd-ddTdd-dd-dd";
    for (size_t i = 0; i < TimeLength; ++i)
        if (Shape[i] == 'd' ? !is_digit(name[i]) : name[i] != Shape[i]) return std::nullopt;
    if (name.compare(TimeLength, AdapterPart.size(), AdapterPart) != 0) return std::nullopt;
    const size_t id = TimeLength + AdapterPart.size();
    if (!is_hex(name[id]) || !is_hex(name[id + 1])) return std::nullopt;
    BackupOrder order{name.substr(0, TimeLength), 1, name};
    const std::string rest = name.substr(id + 2, name.size() - id - 2 - Extension.size());
    if (rest.empty()) return order;
    // "-2", "-3", ...
    if (rest.size() < 2 || rest.size() > 10 || rest[0] != '-') return std::nullopt;
    long number = 0;
    for (size_t i = 1; i < rest.size(); ++i) {
        if (!is_digit(rest[i])) return std::nullopt;
        number = number * 10 + (rest[i] - '0');
    }
    order.number = number;
    return order;
}

// Removes the oldest backups in folder so that keep remain, never the one
// just written. Oldest means written first: the time in a name is the
// clock's, which may have gone back since (or the time zone changed), so
// the order is each file's modification time, and the backup just written
// is given one past every other's when the clock would put it earlier. Ties
// (files copied in at once, a file system's coarse times) go by the name.
// A file that cannot be removed stays; the backup is made all the same.
void prune(const fs::path& folder, const fs::path& written, size_t keep) {
    struct Found {
        fs::file_time_type when;
        BackupOrder order;
    };
    std::vector<Found> found;
    const std::string written_name = path_text(written.filename());
    fs::file_time_type newest_other = fs::file_time_type::min();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        auto order = backup_order(path_text(it->path().filename()));
        if (!order) continue;
        std::error_code time_ec;
        fs::file_time_type when = fs::last_write_time(it->path(), time_ec);
        if (time_ec) when = fs::file_time_type::min();
        if (order->name != written_name) newest_other = std::max(newest_other, when);
        found.push_back({when, std::move(*order)});
    }
    for (Found& f : found) {
        if (f.order.name != written_name || f.when > newest_other) continue;
        // A second past, so that even a file system with coarse times keeps
        // the order.
        const fs::file_time_type after = newest_other + std::chrono::seconds(1);
        std::error_code set_ec;
        fs::last_write_time(folder / f.order.name, after, set_ec);
        if (!set_ec) f.when = after;
    }
    if (found.size() <= keep) return;
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.when != b.when) return a.when < b.when;
        return a.order < b.order;
    });
    for (size_t i = 0; i + keep < found.size(); ++i) {
        if (found[i].order.name == written_name) continue;
        std::error_code remove_ec;
        fs::remove(folder / found[i].order.name, remove_ec);
    }
}

}  // namespace

fs::path backups_folder(const char* xdg_data_home, const char* home) {
    return xdg_folder(xdg_data_home, home, fs::path(".local") / "share", fs::path("kelvo") / "backups");
}

std::string backup_name(std::chrono::system_clock::time_point when, uint8_t adapter_id) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr) ::gmtime_r(&seconds, &local);
    char text[64] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%S", &local);
    return std::string(text) + std::string(AdapterPart) + hex2(adapter_id) + std::string(Extension);
}

BackupResult write_backup(const fs::path& folder, const ConfigBlock& block, uint8_t adapter_id,
                          std::chrono::system_clock::time_point when, size_t keep) {
    if (folder.empty()) return {false, {}, {FileStep::MakeBackups, FileWhy::NotGiven, {}, 0, 0}};
    const auto no_folder = [&](int err) {
        return BackupResult{false, {}, {FileStep::MakeBackups, FileWhy::Errno, path_text(folder), err, 0}};
    };
    if (const int err = make_private_folders(folder); err != 0) return no_folder(err);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return no_folder(ENOTDIR);

    // Each name is taken by creating the file exclusively, so that of two
    // programs backing up in the same second through adapters of the same
    // identity each gets a file of its own, and the name handed back is
    // the file written.
    const std::string name = backup_name(when, adapter_id);
    const std::string stem = name.substr(0, name.size() - Extension.size());
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()), block.size());
    fs::path file = folder / name;
    int err = create_new_file(file, bytes);
    for (long n = 2; err == EEXIST && n <= MostNumbered; ++n) {
        file = folder / (stem + "-" + std::to_string(n) + std::string(Extension));
        err = create_new_file(file, bytes);
    }
    if (err != 0) return {false, {}, {FileStep::Write, FileWhy::Errno, path_text(file), err, 0}};
    prune(folder, file, keep);
    return {true, file};
}

BackupResult write_backup_file(const fs::path& file, const ConfigBlock& block) {
    const FileResult written = replace_servo_file(path_text(file), block);
    if (!written.ok) return {false, {}, written.problem};
    return {true, file};
}

}  // namespace kelvo
