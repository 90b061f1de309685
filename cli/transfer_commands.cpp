// read, write and init: the window's Read config, Write config and
// Initialize through the adapter, on a port chosen on the command line.

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "app/backups.h"
#include "app/config_place.h"
#include "app/reason_texts.h"
#include "app/servo_file.h"
#include "app/session.h"
#include "app/text_table.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "device/transfer_control.h"
#include "device/transfers.h"
#include "editor/editor.h"
#include "link/system_serial.h"

namespace kelvo::cli {

StopOnInterrupt::StopOnInterrupt(TransferControl* control) : control_(control) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigset_t old;
    if (::pthread_sigmask(SIG_BLOCK, &set, &old) != 0) return;
    signal_fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (signal_fd_ >= 0 && wake_fd_ >= 0) {
        watcher_ = std::thread([this] { run(); });
        return;
    }
    // Without a way to read it, Ctrl+C ends the program as before.
    close_fds();
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

StopOnInterrupt::~StopOnInterrupt() {
    if (watcher_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
        watcher_.join();
    }
    close_fds();
}

void StopOnInterrupt::watch(TransferControl* control) {
    const std::lock_guard<std::mutex> lock(mutex_);
    control_ = control;
    told_ = false;
    // A Ctrl+C already pressed stops the next transfer before it sends.
    if (control_ != nullptr && interrupted_) control_->request_cancel();
}

void StopOnInterrupt::run() {
    for (;;) {
        pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if (fds[0].revents == 0) continue;
        signalfd_siginfo info;
        bool interrupted = false;
        while (::read(signal_fd_, &info, sizeof info) == ssize_t(sizeof info)) interrupted = true;
        if (!interrupted) continue;
        interrupted_ = true;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (control_ == nullptr) continue;
        control_->request_cancel();
        if (!control_->cancellable() && !told_) {
            print_error(
                "the write has begun and runs to its end, so that the servo is not left half written");
            told_ = true;
        }
    }
}

void StopOnInterrupt::close_fds() {
    if (signal_fd_ >= 0) ::close(signal_fd_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
    signal_fd_ = wake_fd_ = -1;
}

std::unique_ptr<Session> session_for(const PortArgs& args) {
    SessionOptions options;
    // ports/ is looked up where the window keeps it (app/config_place.h).
    options.ports_parent = config_place_for_this_run().ports_parent;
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

bool open_port(Session& session) {
    Port& port = session.port();
    if (port.OpenPort() == 0) return true;
    std::string why = "cannot open " + port.last_open_error();
    if (!port.last_open_hint().empty()) why += "; " + port.last_open_hint();
    print_error(why);
    return false;
}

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
    const std::string reason = reason_text(result.reason, LanguageEnglish);
    print_error(std::string(what) + " failed: " + (reason.empty() ? "no reason given" : reason));
    return result.reason.step == FailedStep::Cancelled ? ExitCancelled : ExitFailed;
}

namespace {

// write and init: Open the file into the session's fresh editor, then the
// transfer; for write with a backup file, the servo's block is saved there
// before anything is written.
int run_sending(const PortArgs& args, const std::string& file,
                TransferResult (Session::*transfer)(TransferControl*), const char* what,
                const std::string& backup = {}) {
    TransferControl control;
    const StopOnInterrupt interrupt(&control);
    const std::unique_ptr<Session> session = session_for(args);
    ConfigBlock block{};
    if (!open_into_editor(file, session->editor(), block)) return ExitUsage;
    if (!open_port(*session)) return ExitUsage;
    std::optional<BackupResult> saved;
    if (!backup.empty())
        control.before_write = [&saved, &backup](const ConfigBlock& servo, uint8_t) {
            saved = write_backup_file(backup, servo);
        };
    const TransferResult result = ((*session).*transfer)(&control);
    // Whatever the write did, where its backup went, or why there is none.
    Output out;
    if (saved && saved->ok) out.line("backup of the servo's block: " + saved->file.string());
    if (saved && !saved->ok) print_error("the servo's block was not backed up: " + saved->error);
    const int printed = out.finish();
    if (result.kind != ResultSuccess) return report_failure(what, result);
    return printed;
}

}  // namespace

int run_read(const PortArgs& args, const std::string& out_path) {
    if (out_path.empty()) {
        print_error("no output file given");
        return ExitUsage;
    }
    if (!output_writable(out_path)) return ExitUsage;

    TransferControl control;
    const StopOnInterrupt interrupt(&control);
    const std::unique_ptr<Session> session = session_for(args);
    if (!open_port(*session)) return ExitUsage;

    Editor& ed = session->editor();
    ConfigBlock block{};
    const TransferResult result = ReadConfig(ed, session->port(), &block, &control);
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

int run_write(const PortArgs& args, const std::string& file, const WriteOptions& options) {
    // A log, or servo after servo, goes the bench's way.
    if (options.repeat || !options.log.empty()) return run_write_repeat(args, file, options);
    return run_sending(args, file, &Session::write_config, "Write config", options.backup);
}

int run_init(const PortArgs& args, const std::string& file) {
    return run_sending(args, file, &Session::init_config, "Initialize");
}

}  // namespace kelvo::cli
