// Pieces the commands of kelvo-cli share.
#pragma once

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
class Output {
public:
    void line(const std::string& text) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
            std::fputc('\n', stdout) == EOF)
            failed_ = true;
    }
    // ExitOk when everything reached standard output, else ExitUsage after
    // saying so.
    int finish();

private:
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

// A session with no settings file, whose link target is the command line's
// port, board and CAN node address.
std::unique_ptr<Session> session_for(const PortArgs& args);

// Opens the port as the window's connection poll would; false after saying
// why it could not be opened.
bool open_port(Session& session);

// What write, init and compare do before their transfer: a session for the
// command line's port with FILE opened into its editor as the window opens
// it, and the port open. nullptr, after saying why, when the file or the
// port cannot be used, or a signal that interrupt takes ended the wait for
// FILE on standard input (the port is then never opened).
std::unique_ptr<Session> session_with_file(const PortArgs& args, const std::string& file,
                                           const StopOnInterrupt& interrupt);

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
// carried out only to find its result cannot be kept.
bool output_writable(const std::string& path);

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
