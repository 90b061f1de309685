// Ctrl+C while kelvo-cli talks to the adapter: the transfer under way stops
// at its next pause between commands, as the window's Cancel does, and a
// command that waits between transfers (write --repeat) sees it too. In the
// commands that write a servo, SIGTERM (a kill, a shutdown) and SIGHUP (the
// terminal closed, an SSH session lost) do the same, so that no signal cuts
// a Write in half.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace kelvo {
class TransferControl;
}

namespace kelvo::cli {

// Which requests to end the program stop the transfer instead.
enum class StopSignals {
    CtrlC,      // SIGINT only: read and compare, which change nothing on the servo
    AnyEnding,  // SIGINT, SIGTERM and SIGHUP: the commands that write a servo
};

// On POSIX, SIGINT is blocked in the command's thread before any other
// thread starts (the port's reader and writer inherit the mask), so it never
// ends the process half way through an exchange; a small watcher thread
// reads it from a signalfd, notes it and asks the watched transfer to stop.
// The watcher ends with the object. A signal the program was started with
// ignored stays ignored (SIGINT for a background job, SIGHUP under nohup).
// With AnyEnding, SIGTERM and SIGHUP are taken the same way, and SIGPIPE and
// SIGXFSZ are ignored from then on, so that a closed pipe on standard output
// or error, or a file grown past the user's limit, makes a write fail
// instead of ending the program. On Windows a console
// control handler does the same for Ctrl+C and Ctrl+Break.
class StopOnInterrupt {
public:
    explicit StopOnInterrupt(TransferControl* control = nullptr, StopSignals which = StopSignals::CtrlC);
    // SIGINT stays blocked: one that comes now finds the transfer over, and
    // the command ends with its own status.
    ~StopOnInterrupt();
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

    // The transfer that Ctrl+C stops from now on; nullptr for none. The
    // control must outlive its watching.
    void watch(TransferControl* control);
    // Whether Ctrl+C (or, with AnyEnding, SIGTERM or SIGHUP) has come since
    // the object was made.
    bool interrupted() const { return interrupted_.load(); }
    // Whether such a signal has come, or comes within wait. For an input
    // that has just ended: a writer ended by the same Ctrl+C (the rest of a
    // pipeline, a terminal's process group) can close its end just before
    // the signal is noted here, and the end is then the signal's, not the
    // input's.
    bool interrupted_within(std::chrono::milliseconds wait) const;
    // The exit status of a command that such a signal stopped, as a shell
    // reports a program the signal ended: 130 for Ctrl+C, 143 for SIGTERM,
    // 129 for SIGHUP (the first that came).
    int exit_status() const;
    // "Ctrl+C", "SIGTERM" or "SIGHUP": what stopped it, for "stopped by ...".
    const char* what_stopped() const;
    // signal (SIGINT, SIGTERM or SIGHUP) has come: note it and stop the
    // watched transfer. Called by the system's watcher (interrupt_posix.cpp,
    // interrupt_win32.cpp).
    void note_interrupt(int signal);

private:
    void run();
    void close_fds();

    std::mutex mutex_;
    TransferControl* control_ = nullptr;  // under mutex_
    bool told_ = false;                   // under mutex_: "runs to its end" said for control_
    std::atomic<bool> interrupted_{false};
    std::atomic<int> signal_{0};  // the first signal noted, 0 for none
    int signal_fd_ = -1;          // POSIX: the signalfd of the signals taken
    int wake_fd_ = -1;            // POSIX: an eventfd, written when the command ends
    std::thread watcher_;
};

}  // namespace kelvo::cli
