// read, write and init: the window's Read config, Write config and
// Initialize through the adapter, on a port chosen on the command line.

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/paths.h"
#include "app/servo_file.h"
#include "app/settings.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "device/transfers.h"
#include "editor/editor.h"
#include "link/port.h"
#include "link/posix_serial.h"

namespace kelvo::cli {
namespace {

// The folder holding ports/, as for the window: the executable's own folder.
// When the executable cannot be found, the current folder stands in.
std::filesystem::path executable_folder() {
    const std::filesystem::path self = executable_path();
    if (self.empty()) {
        std::error_code ec;
        return std::filesystem::current_path(ec);
    }
    return self.parent_path();
}

// The settings record the link reads at every message: the board, the CAN
// node address and the COM number. Nothing is saved.
AppSettings settings_for(const PortArgs& args) {
    AppSettings settings;
    settings.BoardIndex = args.board_index;
    if (args.com_number > 0) settings.PortIndex = args.com_number - 1;
    // The command line has already checked the text; the window's own
    // reading of the node address edit stores it.
    NodeAddrEditChange(settings, args.node);
    return settings;
}

// Opens the port as the window's connection poll would; false after saying
// why it could not be opened.
bool open_port(Port& port, const PortArgs& args) {
    if (!args.device.empty()) port.set_device_path(args.device);
    if (port.OpenPort() == 0) return true;
    print_error("cannot open " + port.last_open_error());
    return false;
}

// Whether a file could be written at path at all, so that a Read is not
// carried out only to find its result cannot be kept.
bool output_writable(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        print_error("cannot write " + path + ": Is a directory");
        return false;
    }
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        print_error("cannot write " + path + ": " +
                    std::error_code(errno, std::generic_category()).message());
        return false;
    }
    return true;
}

int report_failure(const char* what, const TransferResult& result) {
    print_error(std::string(what) +
                " failed: " + (result.reason.empty() ? "no reason given" : result.reason));
    return ExitFailed;
}

using Transfer = TransferResult (*)(Editor&, Port&);

// write and init: Open the file into a fresh editor, then the transfer.
int run_sending(const PortArgs& args, const std::string& file, Transfer transfer, const char* what) {
    Editor ed;
    ConfigBlock block{};
    if (!open_into_editor(file, ed, block)) return ExitUsage;

    AppSettings settings = settings_for(args);
    Port port(settings, std::make_unique<PosixSerial>(), executable_folder());
    if (!open_port(port, args)) return ExitUsage;
    const TransferResult result = transfer(ed, port);
    if (result.kind != ResultSuccess) return report_failure(what, result);
    return ExitOk;
}

}  // namespace

int run_read(const PortArgs& args, const std::string& out_path) {
    if (out_path.empty()) {
        print_error("no output file given");
        return ExitUsage;
    }
    if (!output_writable(out_path)) return ExitUsage;

    AppSettings settings = settings_for(args);
    Port port(settings, std::make_unique<PosixSerial>(), executable_folder());
    if (!open_port(port, args)) return ExitUsage;

    Editor ed;
    ConfigBlock block{};
    const TransferResult result = ReadConfig(ed, port, &block);
    port.ClosePort();
    if (result.kind != ResultSuccess) return report_failure("Read config", result);

    const FileResult written = replace_servo_file(out_path, block);
    if (!written.ok) {
        print_error(written.reason);
        return ExitUsage;
    }
    Output out;
    print_fields(out, ed);
    return out.finish();
}

int run_write(const PortArgs& args, const std::string& file) {
    return run_sending(
        args, file, [](Editor& ed, Port& port) { return WriteConfig(ed, port); }, "Write config");
}

int run_init(const PortArgs& args, const std::string& file) {
    return run_sending(
        args, file, [](Editor& ed, Port& port) { return InitConfig(ed, port); }, "Initialize");
}

}  // namespace kelvo::cli
