// Ctrl+C on Windows: a console control handler, called on a thread of its
// own, notes it for the command's StopOnInterrupt instead of ending the
// process half way through an exchange.

#include <windows.h>

#include <atomic>
#include <csignal>

#include "cli/interrupt.h"

namespace kelvo::cli {

namespace {

// The handler has no argument to carry the object, so the one object of the
// running command is found here; nullptr between commands.
std::atomic<StopOnInterrupt*> watching{nullptr};

BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    StopOnInterrupt* target = watching.load();
    if (target == nullptr) return FALSE;
    target->note_interrupt(SIGINT);
    return TRUE;
}

}  // namespace

// Ctrl+C and Ctrl+Break only, whichever signals are asked for: a closed
// console window ends the process once its handler returns.
StopOnInterrupt::StopOnInterrupt(TransferControl* control, StopSignals) {
    if (control != nullptr) controls_.push_back(control);
    watching = this;
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

StopOnInterrupt::~StopOnInterrupt() {
    // A Ctrl+C from now on finds the transfer over; the command ends with
    // its own status, as on POSIX.
    watching = nullptr;
}

}  // namespace kelvo::cli
