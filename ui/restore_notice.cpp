/*
 * Shows a strip with a sentence about a backup and two buttons, hidden until there is a backup to
 * name. set_room must come first: it gives the rectangle the strip may fill, and show_backup then
 * words the buttons, fits the sentence and sets the height. The strip stands on the room's bottom
 * edge and grows upwards. show_backup can be called again at every refresh, since it changes only
 * what differs.
 */
#include "ui/restore_notice.h"

#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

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
    // Lets Enter press the button while it has the focus; Qt leaves this off for buttons outside a
    // dialog.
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

// min_height must not exceed the room's height, as std::clamp in show_sentence needs its bounds in
// order. QRect::bottom() is y + height - 1, hence the + 1: a room at y 100, 60 high, with
// min_height 30 puts the strip at y 130.
void RestoreNotice::set_room(QRect room, int min_height) {
    room_ = room;
    min_height_ = min_height;
    setGeometry(room.x(), room.bottom() + 1 - min_height, room.width(), min_height);
}

int RestoreNotice::needed_height(const QString& text) const {
    const QMargins margins = layout()->contentsMargins();
    const int frame = 2 * frameWidth();
    const int buttons =
        restore_button->sizeHint().width() + dismiss_button->sizeHint().width() + 2 * layout()->spacing();
    // For example, a room 400 wide, a frame of 1 a side, margins of 8 and 8, buttons of 80 and 70
    // and two gaps of 8 leave 400 - 2 - 16 - 166 = 216 for the text.
    const int text_width = room_.width() - frame - margins.left() - margins.right() - buttons;
    // With no width left for text the answer is one more than the room's height, which callers
    // read as not fitting.
    if (text_width <= 0) return room_.height() + 1;
    const QRect drawn =
        text_label->fontMetrics().boundingRect(QRect(0, 0, text_width, 1 << 20), Qt::TextWordWrap, text);
    return drawn.height() + frame + margins.top() + margins.bottom();
}

void RestoreNotice::show_sentence(const QString& name, int language) {
    const auto sentence = [language](const QString& shown) {
        return qs(restore_notice_text(shown.toStdString(), language));
    };
    // The whole name when the room holds the sentence with it; else the
    // longest middle-elided name that fits.
    QString shown = name;
    if (needed_height(sentence(name)) > room_.height()) {
        const QFontMetrics metrics = text_label->fontMetrics();
        int low = 0;
        int high = metrics.horizontalAdvance(name);
        // Binary search for the greatest pixel width whose elided name still fits; widths above
        // high are taken not to fit. mid rounds up so that the loop ends: with low 4 and high 5 it
        // tries 5, whereas rounding down would try 4 again and again. Width 0 is never tested, so
        // it is also the result when nothing fits.
        while (low < high) {
            const int mid = (low + high + 1) / 2;
            if (needed_height(sentence(metrics.elidedText(name, Qt::ElideMiddle, mid))) <= room_.height())
                low = mid;
            else
                high = mid - 1;
        }
        shown = metrics.elidedText(name, Qt::ElideMiddle, low);
    }
    set_text(text_label, sentence(shown));
    // Even a sentence too tall for the room gets no more than the room's height.
    const int height = std::clamp(needed_height(text_label->text()), min_height_, room_.height());
    const QRect place(room_.x(), room_.bottom() + 1 - height, room_.width(), height);
    if (geometry() != place) setGeometry(place);
}

void RestoreNotice::show_backup(const std::filesystem::path& backup, int language, bool connected) {
    if (backup.empty()) {
        if (!isHidden()) hide();
        return;
    }
    // The backup's name in the line, its whole path in the tooltip.
    const QString file = QFile::decodeName(QByteArray::fromStdString(backup.string()));
    const QString name = QFile::decodeName(QByteArray::fromStdString(backup.filename().string()));
    // The buttons first: the sentence takes the width they leave.
    set_text(restore_button, qs(text_in(WindowTexts, "Restore", language)));
    set_text(dismiss_button, qs(text_in(WindowTexts, "Dismiss", language)));
    show_sentence(name, language);
    if (text_label->toolTip() != file) text_label->setToolTip(file);
    // Assistive technology reads the notice with its buttons, and the
    // backup's whole name.
    const QString heard = qs(restore_notice_text(name.toStdString(), language));
    // The name here is never elided, unlike the one in the label.
    if (accessibleDescription() != heard) setAccessibleDescription(heard);
    if (restore_button->isEnabled() != connected) restore_button->setEnabled(connected);
    const QString why = connected ? QString() : qs(text_in(WindowTexts, "RestoreNeedsAdapter", language));
    if (restore_button->toolTip() != why) restore_button->setToolTip(why);
    if (restore_button->accessibleDescription() != why) restore_button->setAccessibleDescription(why);
    // isHidden tells whether the strip itself was hidden; isVisible would also be false while its
    // window is not shown.
    if (isHidden()) show();
}

}  // namespace kelvo::ui
