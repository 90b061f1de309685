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

// "kelvo-cli: <message>" on standard error.
void print_error(const std::string& message);

// show FILE: the fields of the file as the window shows them after Open.
int run_show(const std::string& file);

// encode [--from FILE] [FIELD=VALUE ...] -o OUT. from is nullptr without
// --from.
int run_encode(const std::string* from, const std::vector<std::string>& assignments, const std::string& out);

// diff A B.
int run_diff(const std::string& a, const std::string& b);

// Where the adapter is and how to reach the servo behind it, as given.
struct PortArgs {
    int com_number = 0;   // from --port COMn; 0 when --device is given
    std::string device;   // from --device PATH
    int board_index = 0;  // 0 pwm, 1 rs485, 2 can
    std::string node = "00";
};

// The transfers. Ctrl+C (SIGINT) stops one at the next pause between
// commands, with ExitCancelled; a write that has begun writing runs to its
// end instead, and its own status stands.
int run_read(const PortArgs& port, const std::string& out);
// backup: where to save the servo's block before anything is written; ""
// for no backup. A backup that cannot be saved does not stop the write.
int run_write(const PortArgs& port, const std::string& file, const std::string& backup);
int run_init(const PortArgs& port, const std::string& file);

}  // namespace kelvo::cli
