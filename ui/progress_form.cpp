/*
 * Shows a running transfer in a modal dialog and passes the user's wish to stop on to the
 * TransferControl it holds by reference. refresh() reads that control and brings label, bar and
 * button up to date; the constructor, the Cancel button and reject() end with it, and later
 * progress appears when it is called again. Cancel, Escape and close events leave the dialog open,
 * so the code running the transfer has to take it down.
 */
#include "ui/progress_form.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "texts/window_texts.h"
#include "ui/widgets.h"

namespace kelvo::ui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The search goes on after the inserted value, so a value that itself holds the placeholder is not
// expanded again without end.
std::string replaced(std::string text, std::string_view key, const std::string& value) {
    const std::string braced = "{" + std::string(key) + "}";
    for (size_t at = text.find(braced); at != std::string::npos; at = text.find(braced, at + value.size()))
        text.replace(at, braced.size(), value);
    return text;
}

std::string_view stage_name(TransferStage stage) {
    switch (stage) {
        case TransferStage::Starting: return "Progress.Starting";
        case TransferStage::Probing: return "Progress.Probing";
        case TransferStage::ReadingIdentity: return "Progress.ReadingIdentity";
        case TransferStage::ReadingBlock: return "Progress.ReadingBlock";
        case TransferStage::Writing: return "Progress.Writing";
        case TransferStage::Checking: return "Progress.Checking";
        case TransferStage::Initializing: return "Progress.Initializing";
    }
    return "Progress.Starting";
}

}  // namespace

std::string progress_text(const TransferProgress& p, int language) {
    std::string text = window_text(stage_name(p.stage), language);
    // An index below 1 reads as 1: with index 0 and count 31 the text gets 1 of 31, while
    // refresh() leaves the bar at 0.
    text = replaced(text, "index", std::to_string(std::max(p.index, 1)));
    text = replaced(text, "count", std::to_string(p.count));
    if (p.attempt > 1) {
        std::string attempt = window_text("Progress.Attempt", language);
        // The finished stage text goes in as a value, so the attempt wording decides where it
        // stands.
        attempt = replaced(attempt, "text", text);
        attempt = replaced(attempt, "attempt", std::to_string(p.attempt));
        text = replaced(attempt, "attempts", std::to_string(p.attempts));
    }
    return text;
}

ProgressForm::ProgressForm(TransferControl& control, int language, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      control_(control),
      language_(language) {
    setObjectName(QStringLiteral("ProgressForm"));
    setModal(true);
    setFont(kelvo_font(12));

    ProgressLabel = new QLabel(this);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setMinimumWidth(300);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    CancelBtn = new QPushButton(qs(window_text("Cancel", language)), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        control_.request_cancel();
        refresh();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(10);
    layout->addWidget(ProgressLabel);
    layout->addWidget(ProgressBar);
    layout->addWidget(CancelBtn, 0, Qt::AlignHCenter);
    refresh();
}

void ProgressForm::refresh() {
    const TransferProgress p = control_.progress();
    const QString text = qs(progress_text(p, language_));
    if (ProgressLabel->text() != text) ProgressLabel->setText(text);
    if (p.count > 0) {
        // QProgressBar ignores a value outside its range, so the range is set first and the index
        // clamped: 32 of 31 shows a full bar.
        ProgressBar->setRange(0, p.count);
        ProgressBar->setValue(std::clamp(p.index, 0, p.count));
    } else {
        ProgressBar->setRange(0, 0);  // a step with no count: the bar just moves
    }
    // This is tested first, so the finishing text appears even when a cancel was requested
    // earlier. The button is not enabled again here, so a dialog serves one transfer.
    if (!control_.cancellable()) {
        CancelBtn->setText(qs(window_text("Finishing", language_)));
        CancelBtn->setEnabled(false);
    } else if (control_.cancel_requested()) {
        CancelBtn->setEnabled(false);  // asked already: it stops at the next pause
    }
}

// QDialog::reject() is left uncalled, as it would hide the dialog while the transfer still runs.
void ProgressForm::reject() {
    if (control_.cancellable()) control_.request_cancel();
    refresh();
}

void ProgressForm::closeEvent(QCloseEvent* event) {
    // The dialog goes when the transfer has ended. The close box asks to
    // cancel, as the button does; the program closing its windows (a
    // signal to end it) waits for the transfer instead.
    event->ignore();
    if (event->spontaneous()) reject();
}

}  // namespace kelvo::ui
