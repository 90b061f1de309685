// Ctrl+C while kelvo-cli talks to the adapter: the transfer under way stops
// at its next pause between commands, as the window's Cancel does, and a
// command that waits between transfers (write --repeat) sees it too.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace kelvo {
class TransferControl;
}

namespace kelvo::cli {

// On POSIX, SIGINT is blocked in the command's thread before any other
// thread starts (the port's reader and writer inherit the mask), so it never
// ends the process half way through an exchange; a small watcher thread
// reads it from a signalfd, notes it and asks the watched transfer to stop.
// The watcher ends with the object. A SIGINT the shell has the program
// ignore (a background job) stays ignored. On Windows a console control
// handler does the same for Ctrl+C and Ctrl+Break.
class StopOnInterrupt {
public:
    explicit StopOnInterrupt(TransferControl* control = nullptr);
    // SIGINT stays blocked: one that comes now finds the transfer over, and
    // the command ends with its own status.
    ~StopOnInterrupt();
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

    // The transfer that Ctrl+C stops from now on; nullptr for none. The
    // control must outlive its watching.
    void watch(TransferControl* control);
    // Whether Ctrl+C has been pressed since the object was made.
    bool interrupted() const { return interrupted_.load(); }
    // Ctrl+C has come: note it and stop the watched transfer. Called by the
    // system's watcher (interrupt_posix.cpp, interrupt_win32.cpp).
    void note_interrupt();

private:
    void run();
    void close_fds();

    std::mutex mutex_;
    TransferControl* control_ = nullptr;  // under mutex_
    bool told_ = false;                   // under mutex_: "runs to its end" said for control_
    std::atomic<bool> interrupted_{false};
    int signal_fd_ = -1;  // POSIX: the signalfd of SIGINT
    int wake_fd_ = -1;    // POSIX: an eventfd, written when the command ends
    std::thread watcher_;
};

}  // namespace kelvo::cli
