// Pieces the commands of kelvo-cli share.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "editor/config_block.h"
#include "editor/field_values.h"
#include "files/bench_log.h"

namespace kelvo {
struct Editor;
class Session;
struct TransferResult;
}  // namespace kelvo

namespace kelvo::cli {

// Standard output for a command's results. A write that fails (a full disk,
// a closed pipe) is reported once, by finish, as a failure of the command.
// A quiet output (-q) prints nothing.
class Output {
public:
    explicit Output(bool quiet = false) : quiet_(quiet) {}

    void line(const std::string& text) {
        if (quiet_) return;
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
            std::fputc('\n', stdout) == EOF)
            failed_ = true;
    }
    // ExitOk when everything reached standard output, else ExitUsage after
    // saying so.
    int finish();

private:
    bool quiet_ = false;
    bool failed_ = false;
};

class StopOnInterrupt;

// Open's path: the servo file (or standard input, for "-") into block,
// decoded into ed. False, after printing why, when the file cannot be read,
// or when a signal that interrupt takes ended the wait for standard input
// ("stopped by Ctrl+C while waiting for standard input"; interrupt then
// tells the status).
bool open_into_editor(const std::string& path, Editor& ed, ConfigBlock& block,
                      const StopOnInterrupt* interrupt = nullptr);

// Every field as FIELD=VALUE, one line each, in the listing order.
void print_fields(Output& out, const Editor& ed);

// ---- --json ------------------------------------------------------------------
//
// Every --json prints one JSON document, indented by two, ending in a line
// end. show and read print the values object of files/values_file.h. diff
// and compare print what differs in the same shape: a key that show would
// hold, holding {"from": ..., "to": ...}, and only where something differs:
//
//   { "servo_kind": {"from": "servo", "to": "gyro"},     (when they differ)
//     "fields": {"boost": {"from": 1000, "to": 1235}, ...},
//     "bytes": {"4": {"from": "64", "to": "9A"}, ...} }
//
// fields holds each field that differs, by name, its values as show --json
// has them; bytes each byte that differs, by its number from 0, as two hex
// digits. compare adds "adapter_id" ({"from": "00", "to": "05"}, when the
// Write binds the servo) and "kept" (the fields a Write keeps from the servo,
// not compared), and holds in bytes only the bits that no field shows.

using Json = nlohmann::ordered_json;

// A field's value, given as the window shows it (field_value), as show
// --json has it: an edit's number (its text when that is no plain number),
// a list's item text or null for none, a check box's true or false, the
// kind's servo or gyro.
Json field_json(const FieldControl& f, const std::string& shown);

// {"from": from, "to": to}.
Json change_json(Json from, Json to);

// doc, indented by two, as one line of out.
void print_json(Output& out, const Json& doc);

// A session with no settings file, whose link target is the command line's
// port, board and CAN node address. Unless quiet, it says where the trace
// goes when there is one.
std::unique_ptr<Session> session_for(const PortArgs& args, bool quiet = false);

// Opens the port as the window's connection poll would; false after saying
// why it could not be opened.
bool open_port(Session& session);

// What write, init and compare do before their transfer: a session for the
// command line's port with FILE opened into its editor as the window opens
// it, and the port open. nullptr, after saying why, when the file or the
// port cannot be used, or a signal that interrupt takes ended the wait for
// FILE on standard input (the port is then never opened). quiet: as for
// session_for.
std::unique_ptr<Session> session_with_file(const PortArgs& args, const std::string& file,
                                           const StopOnInterrupt& interrupt, bool quiet = false);

// The status of a command that could not start: the signal's, when one
// that interrupt takes stopped it, else ExitUsage.
int not_started(const StopOnInterrupt& interrupt);

// False, after saying "cannot use <output> as <what>: it is <input_what>",
// when output is the same file as input (files/file_io.h same_file): no
// output, backup or log may ever replace a file the command reads. True
// when either is "".
bool not_an_input(const std::string& output, const char* what, const std::string& input,
                  const char* input_what);

// Whether a file could be written at path at all, so that a Read is not
// carried out only to find its result cannot be kept. For "-", whether
// standard output may take a servo file: not a terminal, unless force.
bool output_writable(const std::string& path, bool force = false);

// A command's exit status once the support log is accounted for: when a
// line of it could not be written (said as it happened), 2, as for a file
// that cannot be written, unless a signal stopped the command, whose status
// stands. The status as it is otherwise.
int status_with_log(const Session& session, int status, bool stopped);

// "<what> failed: <reason>", the reason in English on one line; a stopped
// transfer says "Cancelled". Returns ExitFailed, or stopped_status for a
// stop (the status of the signal that stopped it).
int report_failure(const char* what, const TransferResult& result, int stopped_status = ExitCancelled);

// The CSV log of write --log (files/bench_log.h): opened for appending, its
// header written when the file is new or empty. Each line is flushed as it
// is added, and starts on a line of its own when the file does not end with
// a line end (a line cut short by a full disk, here or in an earlier run).
// A log that cannot be written is said once, and the writes go on; failed()
// tells the run to end with ExitUsage.
class WriteLog {
public:
    WriteLog() = default;
    WriteLog(const WriteLog&) = delete;
    WriteLog& operator=(const WriteLog&) = delete;
    ~WriteLog();
    // False after saying why it cannot be opened.
    bool open(const std::string& path);
    bool is_open() const { return file_ != nullptr; }
    void add(const BenchLogEntry& entry);
    // Whether a line could not be written (or the log not be closed).
    bool failed() const { return failed_; }
    // Closes the log; false, after saying so, when what it held back could
    // not be written.
    bool close();

private:
    // Whether the log's last byte is a line end (true for an empty log).
    bool ends_with_line_end();

    std::FILE* file_ = nullptr;
    std::string path_;
    bool failed_ = false;
};

}  // namespace kelvo::cli
