// The settings file beside the executable: 8 text lines holding two
// reserved lines (kept byte for byte), the language, the port and board rows
// and the CAN node address, between a header and a footer that are never
// compared. The lines, their order and their forms are declared once, in
// the line table of settings_file.cpp, which reading, writing and merging
// walk.
//
// The window's theme, when it is not the desktop's, follows the footer as a
// ninth line, "theme=light" or "theme=dark". A Kelvo that knows only the 8
// lines reads such a file as it reads the 8 lines (it ignores the lines
// after the eighth), and a file it wrote, which has no ninth line, reads
// here with the desktop's theme; so the two share one file both ways. (A
// rewrite by such a Kelvo drops the ninth line: the window then follows the
// desktop again.)
//
// Written with CR LF after every line and no byte-order mark. Read with CR LF,
// LF or CR line ends, as UTF-8 (or 8-bit text, kept as it is) or, after a
// UTF-16 byte-order mark, as UTF-16.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_problem.h"
#include "base/language.h"
#include "session/settings.h"

namespace kelvo {

inline constexpr std::string_view SettingsHeader = "USB servo register file!";
inline constexpr std::string_view SettingsFooter = "Do'nt edit the file!";
// The line after the footer for a theme other than the desktop's.
inline constexpr std::string_view ThemeLightLine = "theme=light";
inline constexpr std::string_view ThemeDarkLine = "theme=dark";
// node_address when line 7 is not a hexadecimal number.
constexpr uint8_t NodeAddressParseDefault = 0x25;
// What a run without a settings file starts from. A language, port or board
// line that is missing or does not parse, and a row that PortBox or BoardBox
// does not have, takes the same value.
constexpr int32_t LanguageWithoutFile = LanguageEnglish;
constexpr int32_t PortRowWithoutFile = 0;   // COM1
constexpr int32_t BoardRowWithoutFile = 0;  // "PWM config"
constexpr int32_t PortRows = 8;             // PortBox: COM1 to COM8
constexpr int32_t BoardRows = 3;            // BoardBox: PWM, RS485 and CAN config
// Files larger than this are refused rather than read into memory.
constexpr size_t SettingsFileMaxBytes = 16u << 20;

// The file's bytes as text lines: a byte-order mark is honoured (UTF-16 is
// converted to UTF-8, a UTF-8 mark dropped), CR LF, LF and CR each end a line,
// and a line end at the very end makes no extra empty line.
std::vector<std::string> settings_lines(std::string_view bytes);

// Takes the values from the lines as the file format says: with at least 5
// lines the reserved lines and the language; with at least 8 also the port,
// the board and the node address. A language, port or board that is not
// taken (too few lines) or does not parse, and a port row outside 0-7 or a
// board row outside 0-2, gives the value without a file (English, COM1, "PWM
// config"); any other language number is kept. A node address that does not
// parse gives 0x25; with fewer than 8 lines it, and with fewer than 5 the
// reserved lines, keep what the record holds. The theme is the last line
// after the eighth that is ThemeLightLine or ThemeDarkLine, else System;
// other lines after the eighth are skipped. Leaves changed alone: the
// corrected values reach the file only when it is written for another reason.
void take_settings_lines(AppSettings& settings, const std::vector<std::string>& lines);

// The 8 lines of the file, and the theme's line when the theme is not
// System, each ending in CR LF.
std::string settings_file_text(const AppSettings& settings);

struct SettingsLoadResult {
    bool existed = false;   // the file was there (false: nothing was read)
    FileProblem problem{};  // the file was there but could not be read; none otherwise
    bool ok() const { return !problem.failed(); }
};

// Clears changed, then reads the file when it exists. A missing file
// and an unreadable one leave the other fields as they were.
SettingsLoadResult LoadSettings(AppSettings& settings, const std::filesystem::path& file);

struct SettingsSaveResult {
    bool written = false;   // false when nothing had changed, or on error
    FileProblem problem{};  // why the file could not be written, naming it; none otherwise
    bool ok() const { return !problem.failed(); }
};

// What a run writes over a settings file that another run may have written
// since this one started: the file's values as they are on disk, with each
// value this run changed (now differs from started) taken from now. The
// reserved lines stay the file's.
AppSettings merged_settings(const AppSettings& now, const AppSettings& started, const AppSettings& on_disk);

// How long a save waits for another program's save to end.
inline constexpr std::chrono::milliseconds SettingsLockWait{2000};
// The lock file of a settings file: "<file>.lock" beside it.
std::filesystem::path settings_lock_file(const std::filesystem::path& file);

// As SaveSettings, but over the file as it is on disk when it is written:
// when changed is set, the file is read again and merged_settings of
// it is written; without a file, or with one that cannot be read, now is.
// All of that happens under an advisory lock on settings_lock_file (made
// when missing, and left), so two windows that close one after the other,
// or at the same moment, keep what each changed.
SettingsSaveResult SaveSettingsChanges(const AppSettings& now, const AppSettings& started,
                                       const std::filesystem::path& file);

// Writes the file when changed is set, else does nothing. The file is
// replaced as a whole: a temporary file in the same folder is written,
// flushed and renamed over it, so a failure never leaves it half written. A
// symbolic link is followed, so the file it points at is the one replaced.
SettingsSaveResult SaveSettings(const AppSettings& settings, const std::filesystem::path& file);

}  // namespace kelvo
