#include "session/settings_file.h"

#include <cerrno>
#include <system_error>

#include "base/text_util.h"
#include "editor/numtext.h"
#include "files/file_io.h"

namespace kelvo {

namespace {

void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// UTF-16 without its mark to UTF-8; a lone surrogate becomes U+FFFD and an
// odd last byte is dropped.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](size_t i) -> uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return big_endian ? (uint32_t(a) << 8 | b) : (uint32_t(b) << 8 | a);
    };
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    return out;
}

}  // namespace

std::vector<std::string> settings_lines(std::string_view bytes) {
    std::string converted;
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    } else if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
        converted = utf16_to_utf8(bytes.substr(2), bytes[0] == '\xFE');
        bytes = converted;
    }
    std::vector<std::string> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.emplace_back(bytes.substr(start, i - start));
        i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
    return lines;
}

void take_settings_lines(AppSettings& settings, const std::vector<std::string>& lines) {
    // A row the selector does not have would leave it blank with the
    // buttons enabled; such a row is taken as no row at all.
    auto row = [](const std::string& line, int32_t rows, int32_t fallback) {
        const int value = int_or(line, fallback);
        return value >= 0 && value < rows ? value : fallback;
    };
    settings.language = LanguageWithoutFile;
    settings.link.port_row = PortRowWithoutFile;
    settings.link.board_row = BoardRowWithoutFile;
    if (lines.size() >= 5) {
        settings.kept_line1 = lines[1];
        settings.kept_line2 = lines[2];
        settings.language = int_or(lines[3], LanguageWithoutFile);
    }
    if (lines.size() >= 8) {
        settings.link.port_row = row(lines[4], PortRows, PortRowWithoutFile);
        settings.link.board_row = row(lines[5], BoardRows, BoardRowWithoutFile);
        // Hexadecimal digits only, at most a 32-bit value.
        uint32_t node = 0;
        settings.link.node_address =
            parse_hex(lines[6], 0xFFFFFFFF, node) ? uint8_t(node & 0xFF) : NodeAddressParseDefault;
    }
}

std::string settings_file_text(const AppSettings& settings) {
    const std::string node = hex2(settings.link.node_address);
    const std::string lines[] = {std::string(SettingsHeader),
                                 settings.kept_line1,
                                 settings.kept_line2,
                                 std::to_string(settings.language),
                                 std::to_string(settings.link.port_row),
                                 std::to_string(settings.link.board_row),
                                 node,
                                 std::string(SettingsFooter)};
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

SettingsLoadResult LoadSettings(AppSettings& settings, const std::filesystem::path& file) {
    settings.changed = false;
    SettingsLoadResult result;
    auto fail = [&](FileWhy why, int err, unsigned long long size = 0) {
        result.problem = {FileStep::ReadSettings, why, path_text(file), err, size};
        return result;
    };
    // Non-blocking, so that a FIFO in its place cannot hang the start.
    const int fd = open_for_reading(file);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return result;
        result.existed = true;
        return fail(FileWhy::Errno, errno);
    }
    result.existed = true;
    FileFacts facts;
    if (!file_facts(fd, facts) || !facts.regular) {
        close_file(fd);
        return fail(FileWhy::NotRegular, 0);
    }
    if (facts.size > SettingsFileMaxBytes) {
        close_file(fd);
        return fail(FileWhy::TooLarge, 0, SettingsFileMaxBytes);
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const long long n = read_some(fd, buffer, sizeof buffer);
        if (n < 0) {
            const int err = errno;
            close_file(fd);
            return fail(FileWhy::Errno, err);
        }
        if (n == 0) break;
        bytes.append(buffer, size_t(n));
        if (bytes.size() > SettingsFileMaxBytes) {
            close_file(fd);
            return fail(FileWhy::TooLarge, 0, SettingsFileMaxBytes);
        }
    }
    close_file(fd);
    take_settings_lines(settings, settings_lines(bytes));
    return result;
}

SettingsSaveResult SaveSettings(const AppSettings& settings, const std::filesystem::path& file) {
    SettingsSaveResult result;
    if (!settings.changed) return result;

    const int err = replace_file(file, settings_file_text(settings));
    if (err != 0) {
        result.problem = {FileStep::WriteSettings, FileWhy::Errno, path_text(file), err, 0};
        return result;
    }
    result.written = true;
    return result;
}

AppSettings merged_settings(const AppSettings& now, const AppSettings& started, const AppSettings& on_disk) {
    AppSettings out = on_disk;
    if (now.language != started.language) out.language = now.language;
    if (now.link.port_row != started.link.port_row) out.link.port_row = now.link.port_row;
    if (now.link.board_row != started.link.board_row) out.link.board_row = now.link.board_row;
    if (now.link.node_address != started.link.node_address) out.link.node_address = now.link.node_address;
    if (now.link.device_path != started.link.device_path) out.link.device_path = now.link.device_path;
    out.changed = now.changed;
    return out;
}

SettingsSaveResult SaveSettingsChanges(const AppSettings& now, const AppSettings& started,
                                       const std::filesystem::path& file) {
    if (!now.changed) return {};
    AppSettings on_disk = started;
    const SettingsLoadResult load = LoadSettings(on_disk, file);
    if (!load.existed || !load.ok()) return SaveSettings(now, file);
    return SaveSettings(merged_settings(now, started, on_disk), file);
}

}  // namespace kelvo
