// read, write and init: the window's Read config, Write config and
// Initialize through the adapter, on a port chosen on the command line.

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/paths.h"
#include "app/reason_texts.h"
#include "app/servo_file.h"
#include "app/session.h"
#include "app/text_table.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "device/transfers.h"
#include "editor/editor.h"
#include "link/system_serial.h"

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

// A session with no settings file, whose link target is the command line's
// port, board and CAN node address.
std::unique_ptr<Session> session_for(const PortArgs& args) {
    SessionOptions options;
    options.ports_parent = executable_folder();
    options.device = make_system_serial();
    auto session = std::make_unique<Session>(std::move(options));
    AppSettings& settings = session->settings();
    settings.link.BoardIndex = args.board_index;
    if (args.com_number > 0) settings.link.PortIndex = args.com_number - 1;
    settings.link.device_path = args.device;
    // The command line has already checked the text; the window's own
    // reading of the node-address field stores it.
    session->take_node_address_text(args.node);
    return session;
}

// Opens the port as the window's connection poll would; false after saying
// why it could not be opened.
bool open_port(Session& session) {
    Port& port = session.port();
    if (port.OpenPort() == 0) return true;
    std::string why = "cannot open " + port.last_open_error();
    if (!port.last_open_hint().empty()) why += "; " + port.last_open_hint();
    print_error(why);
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

// "<what> failed: <reason>", the reason in English on one line.
int report_failure(const char* what, const TransferResult& result) {
    const std::string reason = reason_text(result.reason, LanguageEnglish);
    print_error(std::string(what) + " failed: " + (reason.empty() ? "no reason given" : reason));
    return ExitFailed;
}

// write and init: Open the file into the session's fresh editor, then the
// transfer.
int run_sending(const PortArgs& args, const std::string& file, TransferResult (Session::*transfer)(),
                const char* what) {
    const std::unique_ptr<Session> session = session_for(args);
    ConfigBlock block{};
    if (!open_into_editor(file, session->editor(), block)) return ExitUsage;
    if (!open_port(*session)) return ExitUsage;
    const TransferResult result = ((*session).*transfer)();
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

    const std::unique_ptr<Session> session = session_for(args);
    if (!open_port(*session)) return ExitUsage;

    Editor& ed = session->editor();
    ConfigBlock block{};
    const TransferResult result = ReadConfig(ed, session->port(), &block);
    session->port().ClosePort();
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
    return run_sending(args, file, &Session::write_config, "Write config");
}

int run_init(const PortArgs& args, const std::string& file) {
    return run_sending(args, file, &Session::init_config, "Initialize");
}

}  // namespace kelvo::cli
