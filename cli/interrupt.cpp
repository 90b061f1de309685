// What Ctrl+C does, the same on every system; interrupt_posix.cpp and
// interrupt_win32.cpp say how it is noticed.

#include "cli/interrupt.h"

#include <csignal>

#include "cli/commands.h"
#include "cli/common.h"
#include "device/transfer_control.h"

namespace kelvo::cli {

void StopOnInterrupt::watch(TransferControl* control) {
    const std::lock_guard<std::mutex> lock(mutex_);
    control_ = control;
    // Cleared for the newly watched transfer, so that it gets its own message when it can no
    // longer be stopped.
    told_ = false;
    // A Ctrl+C already pressed stops the next transfer before it sends.
    if (control_ != nullptr && interrupted_) control_->request_cancel();
}

bool StopOnInterrupt::interrupted_within(std::chrono::milliseconds wait) const {
    const auto until = std::chrono::steady_clock::now() + wait;
    // The flag is looked at before the clock, so a wait of 0 still finds a signal already noted.
    while (!interrupted()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

int StopOnInterrupt::exit_status() const {
    const int signal = signal_.load();
    return signal > 0 ? 128 + signal : ExitCancelled;
}

const char* StopOnInterrupt::what_stopped() const {
    switch (signal_.load()) {
#ifdef SIGTERM
        case SIGTERM: return "SIGTERM";
#endif
#ifdef SIGHUP
        case SIGHUP: return "SIGHUP";
#endif
        default: return "Ctrl+C";
    }
}

void StopOnInterrupt::note_interrupt(int signal) {
    int none = 0;
    // Only 0 is replaced, so a SIGTERM after Ctrl+C leaves the exit status at 130.
    signal_.compare_exchange_strong(none, signal);
    // Set before the lock is taken: if watch() had the lock first, its control is found below; if
    // it comes later, it sees the flag and cancels. No signal is lost between two transfers.
    interrupted_ = true;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (control_ == nullptr) return;
    control_->request_cancel();
    if (!control_->cancellable() && !told_) {
        print_error("the write has begun and runs to its end, so that the servo is not left half written");
        told_ = true;
    }
}

}  // namespace kelvo::cli
