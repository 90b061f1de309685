#include "session/settings_file.h"

#include <cerrno>
#include <system_error>
#include <type_traits>

#include "base/text_util.h"
#include "editor/numtext.h"
#include "files/file_io.h"

namespace kelvo {

namespace {

// Writes one to four bytes by the size of cp: 0x4E2D takes the three-byte branch and gives E4 B8
// AD. Surrogates must be replaced before the call, as nothing here rejects them.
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
        // A high surrogate counts only if both bytes of the next unit are there (i + 3). D83D DE00
        // becomes 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                // Together with the loop's own step this passes both units of the pair. After a
                // lone high surrogate just one unit is passed, so the next one is still decoded by
                // itself.
                i += 2;
                continue;
            }
        }
        append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    return out;
}

using Lines = std::vector<std::string>;

// The kinds of line the file holds. Each writes its field as text, takes it
// from line at when the file has at least needed lines, and says whether a
// value this run changed wins over the file's when the two are merged.

// The header and the footer: written as they are, never compared.
struct FixedLine {
    std::string_view words;
    static constexpr bool merged = false;
    std::string text() const { return std::string(words); }
    void take(const Lines&, size_t) const {}
};

// A reserved line, written back byte for byte; with too few lines the
// record keeps its own. When merged, the file's stays.
struct KeptLine {
    size_t needed;
    static constexpr bool merged = false;
    std::string text(const std::string& value) const { return value; }
    void take(const Lines& lines, size_t at, std::string& value) const {
        if (lines.size() >= needed) value = lines[at];
    }
};

// A number in decimal; one that does not parse, or a file too short for
// it, gives the fallback. Any number that parses is kept.
struct NumberLine {
    size_t needed;
    int32_t fallback;
    static constexpr bool merged = true;
    std::string text(int32_t value) const { return std::to_string(value); }
    void take(const Lines& lines, size_t at, int32_t& value) const {
        value = lines.size() >= needed ? int_or(lines[at], fallback) : fallback;
    }
};

// A selector's row in decimal, as a number, except that a row the selector
// does not have gives the fallback too: it would leave the selector blank
// with the buttons enabled.
struct RowLine {
    size_t needed;
    int32_t rows;
    int32_t fallback;
    static constexpr bool merged = true;
    std::string text(int32_t value) const { return std::to_string(value); }
    void take(const Lines& lines, size_t at, int32_t& value) const {
        const int row = lines.size() >= needed ? int_or(lines[at], fallback) : fallback;
        value = row >= 0 && row < rows ? row : fallback;
    }
};

// A byte as two upper-case hexadecimal digits. Read as hexadecimal digits
// only, at most a 32-bit value, of which the low 8 bits are taken; one that
// does not parse gives the fallback, and with too few lines the record keeps
// its own.
struct HexByteLine {
    size_t needed;
    uint8_t fallback;
    static constexpr bool merged = true;
    std::string text(uint8_t value) const { return hex2(value); }
    void take(const Lines& lines, size_t at, uint8_t& value) const {
        if (lines.size() < needed) return;
        uint32_t number = 0;
        value = parse_hex(lines[at], 0xFFFFFFFF, number) ? uint8_t(number & 0xFF) : fallback;
    }
};

// The line after the footer: the theme, written only when it is not the
// desktop's, so that a file with the desktop's theme is the 8 lines alone.
// Looked for among every line after the eighth (the last one counts); none
// gives System.
struct ThemeLine {
    static constexpr bool merged = true;
    static bool written(Theme value) { return value != Theme::System; }
    std::string text(Theme value) const {
        return std::string(value == Theme::Dark ? ThemeDarkLine : ThemeLightLine);
    }
    void take(const Lines& lines, size_t at, Theme& value) const {
        value = Theme::System;
        for (size_t i = at; i < lines.size(); ++i) {
            if (lines[i] == ThemeLightLine) value = Theme::Light;
            if (lines[i] == ThemeDarkLine) value = Theme::Dark;
        }
    }
};

// The file's lines, in order: reading, writing and merging all walk this.
// visit(line, field...) is called once per line, with the line's field in
// each of records (none for the header and the footer). A file of 5 to 7
// lines holds the reserved lines and the language; one of 8 holds them all.
template <typename Visit, typename... Records>
void for_each_settings_line(Visit&& visit, Records&... records) {
    visit(FixedLine{SettingsHeader});                                              // 1
    visit(KeptLine{5}, records.kept_line1...);                                     // 2
    visit(KeptLine{5}, records.kept_line2...);                                     // 3
    visit(NumberLine{5, LanguageWithoutFile}, records.language...);                // 4
    visit(RowLine{8, PortRows, PortRowWithoutFile}, records.link.port_row...);     // 5
    visit(RowLine{8, BoardRows, BoardRowWithoutFile}, records.link.board_row...);  // 6
    visit(HexByteLine{8, NodeAddressParseDefault}, records.link.node_address...);  // 7
    visit(FixedLine{SettingsFooter});                                              // 8
    visit(ThemeLine{}, records.theme...);                                          // 9, when written
}

// out takes now's value when this run changed it since started.
template <typename T>
void take_if_changed(T& out, const T& now, const T& started) {
    if (now != started) out = now;
}

}  // namespace

std::vector<std::string> settings_lines(std::string_view bytes) {
    // bytes may be pointed at this string below, so it has to live until the lines are copied out.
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
        // CR LF is one line end, a lone CR or LF is one too; "a\r\n\r\nb" gives "a", "" and "b".
        i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    // Keeps a last line that has no line end. Text that does end in one gets no extra empty line,
    // so the line count is unaffected.
    if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
    return lines;
}

void take_settings_lines(AppSettings& settings, const std::vector<std::string>& lines) {
    size_t at = 0;
    for_each_settings_line([&](const auto& line, auto&... field) { line.take(lines, at++, field...); },
                           settings);
}

std::string settings_file_text(const AppSettings& settings) {
    std::string text;
    for_each_settings_line(
        [&](const auto& line, const auto&... field) {
            if constexpr (requires { line.written(field...); })
                if (!line.written(field...)) return;
            text += line.text(field...);
            text += "\r\n";
        },
        settings);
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
    for_each_settings_line(
        [](const auto& line, auto&... field) {
            if constexpr (std::decay_t<decltype(line)>::merged) take_if_changed(field...);
        },
        out, now, started);
    // No line of the file, but this run's choice all the same.
    take_if_changed(out.link.device_path, now.link.device_path, started.link.device_path);
    out.changed = now.changed;
    return out;
}

std::filesystem::path settings_lock_file(const std::filesystem::path& file) {
    std::filesystem::path lock = file;
    lock += ".lock";
    return lock;
}

SettingsSaveResult SaveSettingsChanges(const AppSettings& now, const AppSettings& started,
                                       const std::filesystem::path& file) {
    if (!now.changed) return {};
    // Reading, merging and writing under the lock, so that two windows
    // closing at once (a logout) do it one after the other and the second
    // merges into what the first wrote. A lock that cannot be had (a folder
    // where no lock file can be made, another holding it for all of the
    // wait) leaves the save as it was without one.
    const FileLock lock(settings_lock_file(file), SettingsLockWait);
    AppSettings on_disk = started;
    const SettingsLoadResult load = LoadSettings(on_disk, file);
    if (!load.existed || !load.ok()) return SaveSettings(now, file);
    return SaveSettings(merged_settings(now, started, on_disk), file);
}

}  // namespace kelvo
