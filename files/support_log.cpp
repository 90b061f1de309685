#include "files/support_log.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "base/text_util.h"
#include "files/bench_log.h"
#include "files/file_io.h"

namespace fs = std::filesystem;

namespace kelvo {

namespace {

// The pairs every line of a transfer begins with: port, device, board and
// node.
std::string link_pairs(const SupportLogEntry& entry) {
    // Each pair carries its own leading space, so one that is left out leaves no gap.
    std::string out;
    if (!entry.port.empty()) out += " port=" + log_value(entry.port);
    out += " device=" + log_value(entry.device);
    out += " board=" + log_value(entry.board);
    // Presence is tested, not the value: node 0 is written too.
    if (entry.node) out += " node=" + hex2(*entry.node);
    return out;
}

std::string head(const SupportLogEntry& entry) {
    return local_time_text(entry.time) + " " + log_value(entry.program) + " " + log_value(entry.transfer) +
           link_pairs(entry);
}

// The local time to the microsecond, with its offset:
// 2026-05-01T12:34:56.001234+02:00.
std::string precise_time_text(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const std::time_t t = system_clock::to_time_t(time);
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr) return {};
    char seconds[32], offset[8];
    if (std::strftime(seconds, sizeof seconds, "%Y-%m-%dT%H:%M:%S", &local) == 0 ||
        std::strftime(offset, sizeof offset, "%z", &local) == 0)
        return {};
    // to_time_t may round; the microseconds count from the second it gave.
    long long micros = duration_cast<microseconds>(time - system_clock::from_time_t(t)).count();
    // If to_time_t rounded 56.9 s up to 57, the count is -100000; it is written as 0. The range
    // also keeps the fraction to six digits, which fill its 8 bytes exactly.
    if (micros < 0 || micros > 999999) micros = 0;
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%06lld", micros);
    std::string zone = offset;
    // %z gives +0200; the colon goes before the last two digits: +02:00.
    if (zone.size() >= 5) zone.insert(zone.size() - 2, ":");
    return std::string(seconds) + fraction + zone;
}

bool plain(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        // Unsigned, or bytes of UTF-8 text above 0x7F could compare as negative and count as
        // control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '"' || c == '\\' || c == '=') return false;
    }
    return true;
}

}  // namespace

std::string log_value(std::string_view text) {
    if (plain(text)) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20 || u == 0x7F)
                    out += "\\x" + hex2(u);
                else
                    out += c;
        }
    }
    return out + "\"";
}

std::string support_log_line(const SupportLogEntry& entry) {
    std::string line = head(entry);
    line += " adapter=" + (entry.adapter_id ? hex2(*entry.adapter_id) : std::string("-"));
    line += " result=" + log_value(entry.result);
    if (!entry.reason.empty()) line += " reason=" + log_value(entry.reason);
    return line + "\n";
}

std::string transfer_begins_line(const SupportLogEntry& entry) { return head(entry) + " begins\n"; }

std::string trace_line(std::chrono::system_clock::time_point time, std::string_view what, const uint8_t* data,
                       int count, std::string_view note) {
    std::string line = precise_time_text(time) + " " + std::string(what);
    for (int i = 0; data != nullptr && i < count; ++i) line += " " + hex2(data[i]);
    if (!note.empty()) line += " " + std::string(note);
    return line + "\n";
}

fs::path lock_file_of(const fs::path& file) {
    fs::path lock = file;
    lock += ".lock";
    return lock;
}

int append_rotating(const fs::path& file, std::string_view text, uint64_t limit) {
    if (file.empty()) return ENOENT;
    if (const int err = make_private_folders(file.parent_path()); err != 0) return err;
    // Every program that writes the file takes the lock first, so that one
    // renaming it never takes away the ".1" another has just made, nor a
    // line another is writing. A lock that another holds for all of the
    // wait (a program stopped while it wrote) costs the rotation, never the
    // line or the transfer.
    const FileLock lock(lock_file_of(file), LogLockWait);
    const bool alone = lock.held();
    if (alone || lock.error() != ETIMEDOUT) {
        // The size as it is now, under the lock: another may have rotated
        // the file since this one last looked.
        std::error_code ec;
        const uintmax_t size = fs::file_size(file, ec);
        if (!ec && size >= limit) {
            fs::path older = file;
            older += ".1";
            fs::remove(older, ec);
            fs::rename(file, older, ec);
            if (ec) return ec.value();
        }
    }
    const int fd = open_for_appending(file);
    if (fd < 0) return errno != 0 ? errno : EIO;
    FileFacts facts;
    if (!file_facts(fd, facts)) {
        const int err = errno;
        close_file(fd);
        return err;
    }
    if (!facts.regular) {
        close_file(fd);
        return EINVAL;
    }
    // A line cut short before (a full disk, a program killed as it wrote)
    // is ended, so that this one starts a line of its own.
    std::string whole;
    if (facts.size > 0) {
        char last = '\n';
        if (read_at(fd, facts.size - 1, &last, 1) == 1 && last != '\n') {
            whole = "\n";
            whole += text;
            text = whole;
        }
    }
    int err = write_all(fd, text.data(), text.size()) ? 0 : (errno != 0 ? errno : EIO);
    // What went in of a line that did not go in whole is taken out again,
    // where no other writer can have added to the file meanwhile (under the
    // lock); without it the next line starts on a line of its own.
    if (err != 0 && alone) truncate_file(fd, facts.size);
    close_file(fd);
    return err;
}

}  // namespace kelvo
