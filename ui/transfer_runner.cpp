#include "ui/transfer_runner.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "texts/window_sentences.h"
#include "texts/window_texts.h"
#include "ui/progress_dialog.h"
#include "ui/qt_strings.h"
#include "ui/result_dialog.h"

namespace kelvo::ui {

namespace {

// How long a transfer runs before its progress dialog shows.
constexpr std::chrono::milliseconds ProgressDelay{300};

// The wait cursor for as long as it lives.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

bool inside(const QObject* obj, const QObject* ancestor) {
    for (const QObject* o = obj; o != nullptr; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// Holds back the user's input to a window while a transfer runs, except in
// the progress dialog: nothing can change the editor, the port, the board
// or the language under the transfer, and transfers never overlap.
class InputBlocker : public QObject {
public:
    InputBlocker(QWidget* window, QWidget* allowed) : window_(window), allowed_(allowed) {
        qApp->installEventFilter(this);
    }
    ~InputBlocker() override { qApp->removeEventFilter(this); }
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Wheel:
            case QEvent::ContextMenu: return inside(watched, window_) && !inside(watched, allowed_);
            default: return false;
        }
    }

private:
    QWidget* window_;
    QWidget* allowed_;
};

}  // namespace

TransferRunner::TransferRunner(Session& session, QWidget* window, WindowDialogs& dialogs)
    : QObject(window), session_(session), window_(window), dialogs_(dialogs) {}

void TransferRunner::make_dialog() { result_dialog_ = new ResultDialog(window_); }

TransferResult TransferRunner::run(const QString& title, const Transfer& transfer, Then then) {
    TransferResult result;
    {
        const WaitCursor wait;
        result = run_in_background(title, transfer);
    }
    emit ended(then == Then::ShowEditorAndPoll);
    return result;
}

TransferResult TransferRunner::run_in_background(const QString& title, const Transfer& transfer) {
    TransferControl control;
    TransferResult result;
    std::atomic<bool> done{false};
    running_ = true;
    emit started();

    ProgressDialog progress(control, session_.settings().language, window_);
    progress.setWindowTitle(title);
    const InputBlocker blocker(window_, &progress);
    QEventLoop loop;
    std::thread worker([&] {
        result = transfer(control);
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // A healthy transfer ends before the dialog would show, so it never
    // flickers up.
    QTimer show_later;
    show_later.setSingleShot(true);
    connect(&show_later, &QTimer::timeout, &progress, [&] {
        if (!done) progress.show();
    });
    show_later.start(int(ProgressDelay.count()));
    QTimer refresh;
    connect(&refresh, &QTimer::timeout, &progress, &ProgressDialog::refresh);
    refresh.start(50);
    while (!done) {
        loop.exec();
        // The loop also ends when the application is told to quit; the
        // transfer still runs to its end first.
        if (!done) {
            worker.join();
            break;
        }
    }
    if (worker.joinable()) worker.join();
    progress.hide();

    running_ = false;
    emit stopped();
    return result;
}

int TransferRunner::show_result(const QString& text, int kind, const TransferFailure& reason,
                                const std::filesystem::path* restorable, const QString& line,
                                const QString& line_path) {
    const int language = session_.settings().language;
    result_dialog_->set_result(text, language, kind, reason);
    if (!line.isEmpty()) result_dialog_->add_line(line, line_path);
    if (restorable != nullptr) {
        result_dialog_->offer_restore(qs(backup_kept_text(restorable->string(), language)),
                                      qs(text_in(WindowTexts, "Restore", language)),
                                      qs(restorable->string()));
        show_connection();
    }
    return dialogs_.show_result(*result_dialog_);
}

void TransferRunner::show_connection() {
    const bool connected = session_.last_connected();
    const int language = session_.settings().language;
    result_dialog_->enable_restore(
        connected, connected ? QString() : qs(text_in(WindowTexts, "RestoreNeedsAdapter", language)));
}

bool TransferRunner::hold_close(bool without_asking) {
    if (!running_) return false;
    if (without_asking)
        held_close_ = HeldClose::WithoutAsking;
    else if (held_close_ == HeldClose::None)
        held_close_ = HeldClose::Asked;
    return true;
}

bool TransferRunner::close_for_signal() {
    if (held_close_ != HeldClose::WithoutAsking) return false;
    // A signal ends the program: no dialog waits for an answer.
    window_->close();
    return true;
}

bool TransferRunner::close_if_asked() {
    if (held_close_ == HeldClose::None) return false;
    // Asked once: if the user keeps the window after all (unsaved edits),
    // the next transfer does not close it.
    held_close_ = HeldClose::None;
    window_->close();
    return true;
}

}  // namespace kelvo::ui
