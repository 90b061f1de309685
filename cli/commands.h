// The commands of kelvo-cli, each run on arguments the command line has
// already parsed, returning the process's exit status. They print their
// results on standard output and every failure as one line on standard
// error.
#pragma once

#include <string>
#include <vector>

namespace kelvo::cli {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;       // a transfer failed, or diff found differences
constexpr int ExitUsage = 2;        // bad arguments, a file or port that cannot be used
constexpr int ExitCancelled = 130;  // a transfer stopped by Ctrl+C (SIGINT), as a shell reports it

// "kelvo-cli: <message>" on standard error, all of it, on one line: a NUL
// byte in it is shown as \0, any other control character (a line break
// included) or byte that is no UTF-8 as \xHH, so that nothing a file's name
// or a value holds reaches the terminal raw.
void print_error(const std::string& message);
// A message of several lines: the first as print_error prints it, each
// further one on a line of its own without the program's name (a line to
// copy), escaped the same way.
void print_error_lines(const std::string& message);

// How a command prints what it found.
struct Printing {
    // --json: one JSON document on standard output in place of the lines
    // (cli/common.h, the shapes in kelvo-cli(1)).
    bool json = false;
    // -q: nothing on standard output or standard error but failures; the
    // exit status says the rest.
    bool quiet = false;
};

// The servo file kelvo-cli writes to standard output (-o -) is refused on a
// terminal unless forced (-f), as binary there is only noise.
inline constexpr const char* NotToTerminal = "servo file not written to a terminal; use -f to force";

// show [--json] [-q] FILE: the fields of the file as the window shows them
// after Open, one FIELD=VALUE a line or as JSON (files/values_file.h). What
// encode --values would not give back from them is named on standard error.
// Quiet prints nothing: the status alone says whether FILE could be opened.
int run_show(const std::string& file, const Printing& printing);

struct EncodeOptions {
    // Nothing is written (ExitUsage) when any value given would be stored
    // other than given.
    bool strict = false;
    bool quiet = false;  // the values stored otherwise are not named (unless strict)
    bool force = false;  // -o - writes to standard output even on a terminal
};

// encode [--from FILE] [--values FILE] [FIELD=VALUE ...] -o OUT: the values
// file's assignments, then the arguments'. from and values are nullptr when
// not given.
int run_encode(const std::string* from, const std::string* values,
               const std::vector<std::string>& assignments, const std::string& out,
               const EncodeOptions& options = {});

// diff [--json] [-q] A B: ExitFailed when they differ.
int run_diff(const std::string& a, const std::string& b, const Printing& printing);

// Where the adapter is and how to reach the servo behind it, as given.
struct PortArgs {
    int com_number = 0;   // from --port COMn; 0 when --device is given
    std::string device;   // from --device PATH
    int board_index = 0;  // a row of the board table (link/boards.h)
    std::string node = "00";
    bool trace = false;  // --trace: every byte sent and received goes to the trace
};

// The transfers. Ctrl+C (SIGINT) stops one at the next pause between
// commands, with ExitCancelled; a write that has begun writing runs to its
// end instead, and its own status stands. With quiet, nothing is said but
// failures.
//
// read -o OUT: the servo's block saved to OUT, then its fields printed as
// show prints them; nothing but the block with -o -, which force lets go to
// a terminal.
int run_read(const PortArgs& port, const std::string& out, const Printing& printing, bool force = false);
struct WriteOptions {
    // Where to save the servo's block before anything is written; "" for no
    // backup. A backup that cannot be saved does not stop the write.
    std::string backup;
    std::string log;      // the CSV log to append each Write to; "" for none
    bool repeat = false;  // write servo after servo
    bool yes = false;     // --repeat without asking: follow the probe instead
    int wait_seconds = 60;
    int count = 0;       // stop after this many servos; 0 for no limit
    bool quiet = false;  // not even the questions of --repeat, nor its count
};
int run_write(const PortArgs& port, const std::string& file, const WriteOptions& options);
int run_init(const PortArgs& port, const std::string& file, bool quiet = false);
// restore BACKUP: the window's Restore, the backup's bytes 1-31 written as
// they are with the read-back check, after the probe, identity and binding
// checks; 0 only when the servo holds them. SIGINT, SIGTERM and SIGHUP as
// for write.
int run_restore(const PortArgs& port, const std::string& backup, bool quiet = false);

// write --repeat: writes FILE to one servo after another (cli/bench_commands.cpp).
int run_write_repeat(const PortArgs& port, const std::string& file, const WriteOptions& options);

// compare FILE: what a Write of FILE would change on the servo. 0 when
// nothing, 1 when something would change or the servo could not be read.
int run_compare(const PortArgs& port, const std::string& file, const Printing& printing);

// ports [--json]: every serial device that could be an adapter, one line
// each (link/usb_sysfs.h), or a JSON array. sys_root and dev_root stand in
// for /sys and /dev when not empty.
int run_ports(bool json, const std::string& sys_root, const std::string& dev_root);

}  // namespace kelvo::cli
