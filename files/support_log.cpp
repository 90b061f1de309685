#include "files/support_log.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>

#include "base/text_util.h"
#include "files/folders.h"
#include "files/local_time.h"

namespace fs = std::filesystem;

namespace kelvo {

namespace {

// The pairs every line of a transfer begins with: port, device, board and
// node.
std::string link_pairs(const SupportLogEntry& entry) {
    std::string out;
    if (!entry.port.empty()) out += " port=" + log_value(entry.port);
    out += " device=" + log_value(entry.device);
    out += " board=" + log_value(entry.board);
    if (entry.node) out += " node=" + hex2(*entry.node);
    return out;
}

std::string head(const SupportLogEntry& entry) {
    return local_time_text(entry.time) + " " + log_value(entry.program) + " " + log_value(entry.transfer) +
           link_pairs(entry);
}

bool plain(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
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
    std::string line = local_time_text(time, true) + " " + std::string(what);
    for (int i = 0; data != nullptr && i < count; ++i) line += " " + hex2(data[i]);
    if (!note.empty()) line += " " + std::string(note);
    return line + "\n";
}

int append_rotating(const fs::path& file, std::string_view text, uint64_t limit) {
    if (file.empty()) return ENOENT;
    if (const int err = make_user_folders(file.parent_path()); err != 0) return err;
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    if (!ec && size >= limit) {
        fs::path older = file;
        older += ".1";
        fs::remove(older, ec);
        fs::rename(file, older, ec);
        if (ec) return ec.value();
    }
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) return errno != 0 ? errno : EIO;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) return errno != 0 ? errno : EIO;
    return 0;
}

}  // namespace kelvo
