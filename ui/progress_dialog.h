// The small dialog a transfer shows when it runs longer than a moment: what
// it is doing and how far it has got, in the window's language, with a
// progress bar and a Cancel button. Once a Write has begun writing, the
// button reads "Finishing the write…" and is disabled, since stopping then
// would leave the servo half written.
#pragma once

#include <QDialog>

#include "device/transfer_control.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kelvo::ui {

class ProgressDialog : public QDialog {
public:
    // control is the running transfer's; Cancel asks it to stop.
    ProgressDialog(TransferControl& control, int language, QWidget* parent = nullptr);

    // Shows the transfer's latest progress.
    void refresh();

    QLabel* progress_label = nullptr;
    QProgressBar* progress_bar = nullptr;
    QPushButton* cancel_button = nullptr;

protected:
    // Escape asks to cancel, as the button does; the dialog closes only when
    // the transfer has ended.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    TransferControl& control_;
    int language_;
};

}  // namespace kelvo::ui
