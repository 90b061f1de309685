// The support log and the trace, for a bug report.
//
// The support log holds one line per transfer the window or kelvo-cli made:
// when, which program and transfer, the port and the device behind it, the
// board, the adapter's identity, the result and, for a failure, the reason.
// The trace, kept only when asked for, holds every frame sent and every
// chunk of bytes received, each with its time to the microsecond, between a
// line where each transfer begins and its support log line.
//
// Both are text files that only ever grow by whole lines and are kept small
// by rotation: a file that has reached its limit (is at least that large) is
// renamed to "<name>.1" (replacing the one before) and a new one begun, so
// together they hold at most about twice the limit. Several programs may
// write them at once (two windows, kelvo-cli beside one): each appends and
// rotates under a lock on "<name>.lock" beside the file, so no line is
// lost to another's rotation. Both are made for the user alone. Nothing
// here ever stops a transfer: a line that cannot be written is lost, and
// the caller is told.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

inline constexpr const char* SupportLogFile = "kelvo.log";
inline constexpr const char* TraceFile = "kelvo-trace.log";
// The sizes at which the two files are rotated.
inline constexpr uint64_t SupportLogLimit = 256 * 1024;
inline constexpr uint64_t TraceLimit = 4 * 1024 * 1024;

struct SupportLogEntry {
    std::chrono::system_clock::time_point time;
    std::string program;   // "kelvo" or "kelvo-cli"
    std::string transfer;  // "read", "write", "init", "compare" or "restore"
    std::string port;      // "COM3", or "" when a device was named directly
    std::string device;    // the device file the port opens
    std::string board;     // the board's --board name
    // The CAN node address, on a board whose messages go in the CAN
    // envelope; none on the others.
    std::optional<uint8_t> node;
    // The adapter's identity as the transfer read it; none when it failed
    // before.
    std::optional<uint8_t> adapter_id;
    std::string result;  // "ok", "failed" or "cancelled"
    std::string reason;  // why it failed, in English; "" on success
};

// The entry as one line, ending in "\n":
//   2026-05-01T12:34:56+02:00 kelvo-cli write port=COM3 device=/dev/ttyUSB0
//   board=can node=1A adapter=05 result=failed reason="no reply to ..."
// (all on one line): the local time with its offset, the program, the
// transfer, then key=value pairs; port, node, adapter (as "-" when none)
// and reason only where the entry has them.
std::string support_log_line(const SupportLogEntry& entry);

// The line where a transfer begins in the trace: the same as its support
// log line, with "begins" in place of the adapter, result and reason.
std::string transfer_begins_line(const SupportLogEntry& entry);

// One line of the trace, ending in "\n": the local time to the microsecond
// with its offset, what happened ("sent", "received", ...), then the bytes
// as hex pairs (2026-05-01T12:34:56.001234+02:00 sent FE AC 01 04 22 10 00
// 00 32 0A), or note in their place when there are none.
std::string trace_line(std::chrono::system_clock::time_point time, std::string_view what, const uint8_t* data,
                       int count, std::string_view note = {});

// A value of a key=value pair as the lines write it: as it is when it holds
// no space, quote, backslash, '=' or control character; otherwise in
// double quotes, with \" \\ \n \r \t and \xHH for the other control
// characters.
std::string log_value(std::string_view text);

// How long an append waits for another program's lock before it writes
// without it (and without rotating).
inline constexpr std::chrono::milliseconds LogLockWait{1000};

// The lock file of a log: "<file>.lock".
std::filesystem::path lock_file_of(const std::filesystem::path& file);

// Appends text (whole lines) to file under its lock, first renaming a file
// of limit bytes or more to "<file>.1". Folders missing on the way are made,
// and so is the file, each for the user alone (0700 and 0600 on POSIX).
// When the file does not end with a line end (a line cut short), text
// begins on a new line. Returns 0, or the errno of the step that failed;
// text is then lost, and none of it is left in the file (a short write, as
// on a full disk, is cut back off).
int append_rotating(const std::filesystem::path& file, std::string_view text, uint64_t limit);

}  // namespace kelvo
