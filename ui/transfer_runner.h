// How the window runs a transfer: on a worker thread under the wait cursor,
// while the window keeps painting but takes no input (but in the progress
// dialog, which shows after a moment), and then its one result dialog. A
// request to close the window that comes meanwhile waits for the transfer
// and its result.
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>

#include "device/transfer_control.h"
#include "device/transfers.h"
#include "session/session.h"
#include "ui/window_dialogs.h"

class QWidget;

namespace kelvo::ui {

class ResultDialog;

class TransferRunner : public QObject {
    Q_OBJECT

public:
    // window is the window the transfer holds input back from, and that a
    // waiting close closes. session and dialogs must outlive the runner.
    TransferRunner(Session& session, QWidget* window, WindowDialogs& dialogs);
    // Makes the result dialog on the window, once its own controls are made.
    void make_dialog();

    using Transfer = std::function<TransferResult(TransferControl& control)>;
    // What the window does once the transfer has ended (ended()).
    enum class Then { ShowEditorAndPoll, ShowEditor };
    // Runs transfer under the wait cursor and the progress dialog titled
    // title; returns when it has ended, the editor shown and, unless then
    // says otherwise, the connection polled as the transfer left it (an
    // adapter pulled meanwhile).
    TransferResult run(const QString& title, const Transfer& transfer, Then then = Then::ShowEditorAndPoll);
    bool running() const { return running_; }

    // Fills the result dialog with text, the language in use, kind and the
    // reason of a failure, and line under it when given (naming the path
    // line_path, if any), and shows it. With restorable, the dialog also
    // names that backup and offers to restore it (only while connected).
    // Returns the dialog's result.
    int show_result(const QString& text, int kind, const TransferFailure& reason,
                    const std::filesystem::path* restorable = nullptr, const QString& line = {},
                    const QString& line_path = {});
    // The Restore the result dialog offers needs the adapter.
    void show_connection();

    // The window's close box (or, when without_asking, a signal to end the
    // program) while a transfer runs: the close waits. True when it must.
    bool hold_close(bool without_asking);
    // After a transfer: a signal to end the program that came meanwhile
    // closes the window at once, with no dialog; true when it did.
    bool close_for_signal();
    // After a transfer's result was shown: a close asked for meanwhile
    // closes the window now; true when there was one.
    bool close_if_asked();

    ResultDialog* result_dialog() const { return result_dialog_; }

signals:
    // The transfer starts and stops running: the connection poll waits, and
    // the tool bar's keys with it.
    void started();
    void stopped();
    // After run() (the wait cursor gone): the window shows the editor, and
    // polls the connection when poll says so.
    void ended(bool poll);

private:
    // The transfer on its worker thread while this thread keeps the event
    // loop going; returns when it has ended.
    TransferResult run_in_background(const QString& title, const Transfer& transfer);

    enum class HeldClose { None, Asked, WithoutAsking };

    Session& session_;
    QWidget* window_;
    WindowDialogs& dialogs_;
    ResultDialog* result_dialog_ = nullptr;
    bool running_ = false;
    HeldClose held_close_ = HeldClose::None;
};

}  // namespace kelvo::ui
