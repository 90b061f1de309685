#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

#include "ui/close_signals.h"
#include "ui/main_window.h"

namespace kelvo::ui {

CloseSignals block_close_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // A shell may have started the program with these ignored (a
        // background job); an ignored signal would never reach the signalfd.
        ::signal(sig, SIG_DFL);
        sigaddset(&set, sig);
    }
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return {};
    return {::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK)};
}

void close_on_signals(const CloseSignals& requests, MainWindow& window) {
    const int fd = requests.fd;
    if (fd < 0) return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [fd, &window] {
        signalfd_siginfo info;
        while (::read(fd, &info, sizeof info) == ssize_t(sizeof info)) {}
        // A signal does not wait for an answer about unsaved edits.
        window.close_without_asking();
        // Also ends a dialog's loop that may be running over the window.
        QCoreApplication::quit();
    });
}

}  // namespace kelvo::ui
