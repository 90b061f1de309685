#include "ui/restore_notice.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "texts/window_sentences.h"
#include "texts/window_texts.h"
#include "ui/window_controls.h"

namespace kelvo::ui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Sets a property only when it changes, so that a refresh repaints nothing
// that stays.
void set_text(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}
void set_text(QPushButton* button, const QString& text) {
    if (button->text() != text) button->setText(text);
}

}  // namespace

RestoreNotice::RestoreNotice(QWidget* parent) : QFrame(parent) {
    name_control(this, WindowControl::RestoreNotice);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);

    text_label = new QLabel(this);
    name_control(text_label, WindowControl::RestoreNoticeText);
    text_label->setWordWrap(true);
    text_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    restore_button = new QPushButton(this);
    name_control(restore_button, WindowControl::RestoreNoticeRestore);
    restore_button->setAutoDefault(true);
    dismiss_button = new QPushButton(this);
    name_control(dismiss_button, WindowControl::RestoreNoticeDismiss);
    dismiss_button->setAutoDefault(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(8);
    layout->addWidget(text_label, 1);
    layout->addWidget(restore_button);
    layout->addWidget(dismiss_button);
    hide();
}

void RestoreNotice::show_backup(const std::filesystem::path& backup, int language, bool connected) {
    if (backup.empty()) {
        if (!isHidden()) hide();
        return;
    }
    // The backup's name in the line, its whole path in the tooltip.
    const QString file = QFile::decodeName(QByteArray::fromStdString(backup.string()));
    const QString name = QFile::decodeName(QByteArray::fromStdString(backup.filename().string()));
    set_text(text_label, qs(restore_notice_text(name.toStdString(), language)));
    if (text_label->toolTip() != file) text_label->setToolTip(file);
    // Assistive technology reads the notice with its buttons.
    if (accessibleDescription() != text_label->text()) setAccessibleDescription(text_label->text());
    set_text(restore_button, qs(text_in(WindowTexts, "Restore", language)));
    set_text(dismiss_button, qs(text_in(WindowTexts, "Dismiss", language)));
    if (restore_button->isEnabled() != connected) restore_button->setEnabled(connected);
    const QString why = connected ? QString() : qs(text_in(WindowTexts, "RestoreNeedsAdapter", language));
    if (restore_button->toolTip() != why) restore_button->setToolTip(why);
    if (restore_button->accessibleDescription() != why) restore_button->setAccessibleDescription(why);
    if (isHidden()) show();
}

}  // namespace kelvo::ui
