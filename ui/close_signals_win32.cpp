#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>

#include "ui/close_signals.h"
#include "ui/main_window.h"

namespace kelvo::ui {

namespace {

// The console handler has no argument to carry the window; the one window
// of the program is found here.
std::atomic<MainWindow*> closing_window{nullptr};

BOOL WINAPI on_console_event(DWORD event) {
    MainWindow* window = closing_window.load();
    if (window == nullptr) return FALSE;
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            // The handler runs on a thread of its own; the window is closed
            // on its own thread.
            QMetaObject::invokeMethod(
                window,
                [window] {
                    window->close_without_asking();
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
            return TRUE;
        default: return FALSE;
    }
}

}  // namespace

// Nothing to block: Windows delivers these to a handler thread.
CloseSignals block_close_signals() { return {}; }

void close_on_signals(const CloseSignals&, MainWindow& window) {
    closing_window = &window;
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace kelvo::ui
