// Ctrl+C on POSIX: SIGINT (and, for the commands that write a servo,
// SIGTERM and SIGHUP) read from a signalfd by a watcher thread.

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "cli/interrupt.h"

namespace kelvo::cli {

StopOnInterrupt::StopOnInterrupt(TransferControl* control, StopSignals which) {
    if (control != nullptr) controls_.push_back(control);
    sigset_t set;
    sigemptyset(&set);
    bool any = false;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (signal != SIGINT && which != StopSignals::AnyEnding) continue;
        // A blocked signal is queued even when ignored, so one the program
        // was started with ignored is left out, and stays ignored.
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
        sigaddset(&set, signal);
        any = true;
    }
    if (which == StopSignals::AnyEnding) {
        ::signal(SIGPIPE, SIG_IGN);
        ::signal(SIGXFSZ, SIG_IGN);
    }
    if (!any) return;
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
        while (::read(signal_fd_, &info, sizeof info) == ssize_t(sizeof info))
            note_interrupt(int(info.ssi_signo));
    }
}

void StopOnInterrupt::close_fds() {
    if (signal_fd_ >= 0) ::close(signal_fd_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
    signal_fd_ = wake_fd_ = -1;
}

}  // namespace kelvo::cli
