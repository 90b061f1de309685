// read, write and init: the window's Read config, Write config and
// Initialize through the adapter, on a port chosen on the command line.

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "base/text_util.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "cli/platform.h"
#include "cli/standard_streams.h"
#include "device/transfer_control.h"
#include "device/transfers.h"
#include "editor/editor.h"
#include "files/file_io.h"
#include "files/servo_file.h"
#include "files/values_file.h"
#include "link/system_serial.h"
#include "session/backups.h"
#include "session/config_place.h"
#include "session/log_place.h"
#include "session/session.h"
#include "texts/file_texts.h"
#include "texts/port_texts.h"
#include "texts/reason_texts.h"
#include "texts/text_table.h"
#include "texts/window_texts.h"

namespace kelvo::cli {

std::unique_ptr<Session> session_for(const PortArgs& args, bool quiet) {
    SessionOptions options;
    // ports/ is looked up where the window keeps it (session/config_place.h).
    options.ports_parent = config_place_for_this_run().ports_parent;
    options.device = make_system_serial();
    // A line per transfer in the support log, as the window keeps it; the
    // trace with --trace or KELVO_TRACE.
    const LogPlace logs = log_place_for_this_run(args.trace);
    options.log_file = logs.support_log;
    options.trace = logs.trace;
    options.program = "kelvo-cli";
    options.log_lost = [](const FileProblem& problem) {
        print_error(file_problem_text(problem, LanguageEnglish));
    };
    if (!logs.trace.empty() && !quiet)
        print_error("every byte sent and received goes to " + path_text(logs.trace));
    auto session = std::make_unique<Session>(std::move(options));
    LinkTarget link;
    link.board_row = args.board_index;
    if (args.com_number > 0) link.port_row = args.com_number - 1;
    link.device_path = args.device;
    session->use_link(link);
    // The command line has already checked the text; the window's own
    // reading of the node-address field stores it.
    session->take_node_address_text(args.node);
    return session;
}

bool open_port(Session& session) {
    Port& port = session.port();
    if (port.open()) return true;
    std::string why = "cannot open " + open_failure_line(port, LanguageEnglish);
    const std::string hint = open_failure_hint(port, LanguageEnglish);
    if (!hint.empty()) why += "; " + hint;
    print_error(why);
    return false;
}

std::unique_ptr<Session> session_with_file(const PortArgs& args, const std::string& file,
                                           const StopOnInterrupt& interrupt, bool quiet) {
    std::unique_ptr<Session> session = session_for(args, quiet);
    ConfigBlock block{};
    if (!open_into_editor(file, session->editor(), block, &interrupt)) return nullptr;
    if (!open_port(*session)) return nullptr;
    return session;
}

int not_started(const StopOnInterrupt& interrupt) {
    return interrupt.interrupted() ? interrupt.exit_status() : ExitUsage;
}

bool not_an_input(const std::string& output, const char* what, const std::string& input,
                  const char* input_what) {
    // Standard input and output are no files that one could destroy.
    if (output.empty() || input.empty() || is_standard_stream(output) || is_standard_stream(input) ||
        !same_file(utf8_path(output), utf8_path(input)))
        return true;
    print_error("cannot use " + output + " as " + what + ": it is " + input_what);
    return false;
}

bool output_writable(const std::string& path, bool force) {
    if (is_standard_stream(path)) {
        if (force || !standard_output_is_terminal()) return true;
        print_error(NotToTerminal);
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(utf8_path(path), ec)) {
        print_error("cannot write " + path + ": Is a directory");
        return false;
    }
    if (is_read_only(utf8_path(path))) {
        print_error(file_problem_text({FileStep::Write, FileWhy::ReadOnly, path, 0, 0}, LanguageEnglish));
        return false;
    }
    std::filesystem::path folder = utf8_path(path).parent_path();
    if (folder.empty()) folder = ".";
    if (const int err = folder_writable(folder); err != 0) {
        print_error("cannot write " + path + ": " + std::error_code(err, std::generic_category()).message());
        return false;
    }
    return true;
}

int status_with_log(const Session& session, int status, bool stopped) {
    return session.support_log_lost() && !stopped ? ExitUsage : status;
}

int report_failure(const char* what, const TransferResult& result, int stopped_status) {
    const std::string reason = reason_text(result.reason, LanguageEnglish);
    print_error(std::string(what) + " failed: " + (reason.empty() ? "no reason given" : reason));
    if (result.reason.step == FailedStep::Cancelled) return stopped_status;
    // A backup that could not be made is a file that could not be written.
    return result.reason.step == FailedStep::NotBackedUp ? ExitUsage : ExitFailed;
}

namespace {

// write and init: Open the file into the session's fresh editor, then the
// transfer; for write with a backup file, the servo's block is saved there
// before anything is written.
int run_sending(const PortArgs& args, const std::string& file,
                TransferResult (Session::*transfer)(TransferControl*), const char* what, bool quiet,
                const std::string& backup = {}) {
    TransferControl control;
    const StopOnInterrupt interrupt(&control, StopSignals::AnyEnding);
    const std::unique_ptr<Session> session = session_with_file(args, file, interrupt, quiet);
    if (!session) return not_started(interrupt);
    std::optional<BackupResult> saved;
    // A backup asked for and not made keeps the Write from starting.
    if (!backup.empty())
        control.before_write = [&saved, &backup, &control](const ConfigBlock& servo, uint8_t) {
            saved = write_backup_file(backup, servo);
            if (!saved->ok) control.refuse_write(saved->problem);
        };
    const TransferResult result = ((*session).*transfer)(&control);
    // Whatever the write did, where its backup went.
    Output out(quiet);
    if (saved && saved->ok) out.line("backup of the servo's block: " + shown_text(path_text(saved->file)));
    const int printed = out.finish();
    const bool stopped = result.reason.step == FailedStep::Cancelled;
    if (result.kind != ResultSuccess)
        return status_with_log(*session, report_failure(what, result, interrupt.exit_status()), stopped);
    return status_with_log(*session, printed, false);
}

}  // namespace

int run_read(const PortArgs& args, const std::string& out_path, const Printing& printing, bool force) {
    if (out_path.empty()) {
        print_error("no output file given");
        return ExitUsage;
    }
    if (printing.json && is_standard_stream(out_path)) {
        print_error("--json cannot go with -o -: standard output carries the servo file");
        return ExitUsage;
    }
    if (!output_writable(out_path, force)) return ExitUsage;

    TransferControl control;
    const StopOnInterrupt interrupt(&control);
    const std::unique_ptr<Session> session = session_for(args, printing.quiet);
    if (!open_port(*session)) return ExitUsage;

    Editor& ed = session->editor();
    ConfigBlock block{};
    const TransferResult result = session->read_config(&control, &block);
    session->port().close();
    if (result.kind != ResultSuccess)
        return status_with_log(*session, report_failure("Read config", result),
                               result.reason.step == FailedStep::Cancelled);

    const FileResult written = write_servo(out_path, block);
    if (!written.ok) {
        print_error(file_problem_text(written.problem, LanguageEnglish));
        return ExitUsage;
    }
    // With -o -, standard output carries the block alone.
    if (is_standard_stream(out_path)) return status_with_log(*session, ExitOk, false);
    Output out(printing.quiet);
    if (printing.json) {
        Json doc = Json::parse(values_json(ed, block));
        print_json(out, doc);
    } else {
        print_fields(out, ed);
    }
    return status_with_log(*session, out.finish(), false);
}

int run_write(const PortArgs& args, const std::string& file, const WriteOptions& options) {
    if (options.repeat && !options.yes && is_standard_stream(file)) {
        print_error(
            "write --repeat without --yes reads its answers from standard input, which cannot also hold "
            "FILE (-)");
        return ExitUsage;
    }
    if (!not_an_input(options.backup, "the backup", file, "the servo file to write") ||
        !not_an_input(options.log, "the log", file, "the servo file to write") ||
        !not_an_input(options.log, "the log", options.backup, "the backup"))
        return ExitUsage;
    // A log, or servo after servo, goes the bench's way.
    if (options.repeat || !options.log.empty()) return run_write_repeat(args, file, options);
    return run_sending(args, file, &Session::write_config, "Write config", options.quiet, options.backup);
}

int run_restore(const PortArgs& args, const std::string& backup, bool quiet) {
    TransferControl control;
    const StopOnInterrupt interrupt(&control, StopSignals::AnyEnding);
    const std::unique_ptr<Session> session = session_for(args, quiet);
    // The backup is a servo file of exactly 32 bytes, or nothing is sent.
    ConfigBlock block{};
    const FileResult read = read_servo(backup, block, &interrupt);
    if (!read.ok && interrupt.interrupted()) {
        print_error(std::string("stopped by ") + interrupt.what_stopped() + " while waiting for " +
                    input_name(backup));
        return interrupt.exit_status();
    }
    if (!read.ok) {
        print_error(file_problem_text(read.problem, LanguageEnglish));
        return ExitUsage;
    }
    if (!open_port(*session)) return ExitUsage;
    // Bytes 1-31 as they are, not through the editor, so that bits the
    // editor does not show come back too.
    const TransferResult result = session->restore_block(block, &control);
    session->port().close();
    if (result.kind != ResultSuccess)
        return status_with_log(*session, report_failure("Restore", result, interrupt.exit_status()),
                               result.reason.step == FailedStep::Cancelled);
    // A backup made through another adapter: the servo is bound to this one now.
    const std::string binding =
        restore_binding_text(result.backup_adapter_id, result.adapter_id, LanguageEnglish);
    Output out(quiet);
    if (!binding.empty()) out.line(binding);
    return status_with_log(*session, out.finish(), false);
}

int run_init(const PortArgs& args, const std::string& file, bool quiet) {
    // Refused before anything is opened, as the window offers no Initialize
    // on such a board.
    const Board* board = board_at(args.board_index);
    if (board != nullptr && !initialize_allowed(*board)) {
        print_error(text_in(WindowTexts, "CanInitHint", LanguageEnglish));
        return ExitUsage;
    }
    return run_sending(args, file, &Session::init_config, "Initialize", quiet);
}

}  // namespace kelvo::cli
