// The system's requests to end the program (SIGINT, SIGTERM and SIGHUP on
// POSIX; Ctrl+C, Ctrl+Break and the console closing on Windows) close the
// window as its close box would, so the settings are saved and the port is
// closed. close_signals_posix.cpp and close_signals_win32.cpp.
#pragma once

namespace kelvo::ui {

class MainWindow;

// What block_close_signals set up; -1 when nothing could be.
struct CloseSignals {
    int fd = -1;  // POSIX: the signalfd the event loop watches
};

// Call before any thread starts: on POSIX the signals are blocked in every
// thread and read from a signalfd instead.
CloseSignals block_close_signals();

// From now on the requests close window (without asking about unsaved
// edits) and end the event loop. window must outlive the event loop.
void close_on_signals(const CloseSignals& requests, MainWindow& window);

}  // namespace kelvo::ui
