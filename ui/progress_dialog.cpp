#include "ui/progress_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "texts/window_sentences.h"
#include "texts/window_texts.h"
#include "ui/widgets.h"
#include "ui/window_controls.h"

namespace kelvo::ui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ProgressDialog::ProgressDialog(TransferControl& control, int language, QWidget* parent)
    : QDialog(parent, (FixedDialogFlags & ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint))),
      control_(control),
      language_(language) {
    name_control(this, WindowControl::ProgressDialog);
    // Not modal: the window holds its own input back while a transfer runs,
    // and a modal dialog would keep the close box of the window from
    // reaching it.
    setFont(kelvo_font(12));

    progress_label = new QLabel(this);
    name_control(progress_label, WindowControl::ProgressText);
    progress_bar = new QProgressBar(this);
    name_control(progress_bar, WindowControl::ProgressBar);
    progress_bar->setTextVisible(false);
    cancel_button = new QPushButton(qs(text_in(WindowTexts, "Cancel", language)), this);
    name_control(cancel_button, WindowControl::ProgressCancel);
    cancel_button->setAutoDefault(false);
    connect(cancel_button, &QPushButton::clicked, this, [this] {
        control_.request_cancel();
        refresh();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(10);
    layout->addWidget(progress_label);
    layout->addWidget(progress_bar);
    layout->addWidget(cancel_button, 0, Qt::AlignHCenter);
    // As large as what it shows, and no larger: nothing to maximise. The
    // line is as wide as its longest text, so that the dialog keeps its
    // size while the transfer goes from stage to stage.
    int widest = 0;
    for (int s = 0; s <= int(TransferStage::Initializing); ++s) {
        const TransferProgress longest{TransferStage(s), 31, 31, 3, 3};
        widest = std::max(
            widest, progress_label->fontMetrics().horizontalAdvance(qs(progress_text(longest, language_))));
    }
    progress_label->setMinimumWidth(std::max(300, widest));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    refresh();
}

void ProgressDialog::refresh() {
    const TransferProgress p = control_.progress();
    const QString text = qs(progress_text(p, language_));
    if (progress_label->text() != text) {
        progress_label->setText(text);
        // Assistive technology reads what the transfer is doing, and the
        // bar is named by it.
        setAccessibleDescription(text);
        progress_bar->setAccessibleName(text);
    }
    if (p.count > 0) {
        progress_bar->setRange(0, p.count);
        progress_bar->setValue(std::clamp(p.index, 0, p.count));
    } else {
        progress_bar->setRange(0, 0);  // a step with no count: the bar just moves
    }
    if (!control_.cancellable()) {
        cancel_button->setText(qs(text_in(WindowTexts, "Finishing", language_)));
        cancel_button->setEnabled(false);
    } else if (control_.cancel_requested()) {
        cancel_button->setEnabled(false);  // asked already: it stops at the next pause
    }
}

void ProgressDialog::reject() {
    if (control_.cancellable()) control_.request_cancel();
    refresh();
}

void ProgressDialog::closeEvent(QCloseEvent* event) {
    // The dialog goes when the transfer has ended. The close box asks to
    // cancel, as the button does; the program closing its windows (a
    // signal to end it) waits for the transfer instead.
    event->ignore();
    if (event->spontaneous()) reject();
}

}  // namespace kelvo::ui
