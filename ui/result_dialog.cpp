/*
 * Shows a command's outcome in a modal dialog and sizes the dialog around however much text there
 * is. set_result starts each showing afresh: it keeps the reason twice, once as drawn and once for
 * assistive technology, and hides the Restore button. add_line and offer_restore build on that
 * stored state, so they belong after it. All three end in lay_out, which reads the labels and
 * whether Restore is hidden, so these must be settled before it runs.
 */
#include "ui/result_dialog.h"

#include <algorithm>

#include "texts/language.h"
#include "ui/icons.h"
#include "ui/widgets.h"
#include "ui/window_controls.h"

namespace kelvo::ui {

ResultDialog::ResultDialog(QWidget* parent) : QDialog(parent, FixedDialogFlags) {
    name_control(this, WindowControl::ResultDialog);
    setModal(true);
    setFont(kelvo_font(12));
    setWindowTitle(designed_text(WindowControl::ResultDialog));
    setFixedSize(DesignedWidth, DesignedHeight);

    icons = {warning_icon(), information_icon()};

    icon_label = new QLabel(this);
    name_control(icon_label, WindowControl::ResultIcon);
    icon_label->setGeometry(24, 16, 32, 32);
    icon_label->setAttribute(Qt::WA_TranslucentBackground);

    line_label = new QLabel(this);
    name_control(line_label, WindowControl::ResultLine);
    line_label->setFont(kelvo_font(14));
    line_label->move(72, 24);
    line_label->setText(designed_text(WindowControl::ResultLine));
    // lay_out reads this label's width and height, so the label must be resized whenever its text
    // changes.
    line_label->adjustSize();

    reason_label = new QLabel(this);
    name_control(reason_label, WindowControl::ResultReason);
    reason_label->setWordWrap(true);
    reason_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    reason_label->hide();

    ok_button = new QPushButton(designed_text(WindowControl::ResultOk), this);
    name_control(ok_button, WindowControl::ResultOk);
    ok_button->setGeometry(120, 56, 81, 25);
    ok_button->setDefault(true);
    ok_button->setAutoDefault(true);
    connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);

    restore_button = new QPushButton(this);
    name_control(restore_button, WindowControl::ResultRestore);
    // Ok stays the dialog's default button even when the focus moves to Restore.
    restore_button->setAutoDefault(false);
    restore_button->hide();
    // 2 differs from QDialog's own Rejected (0) and Accepted (1), so the caller can tell Restore
    // from Ok and from closing the dialog.
    connect(restore_button, &QPushButton::clicked, this, [this] { done(RestoreChosen); });
}

// The limit is 520 - 72 - 24 = 424 pixels in the reason label's font. Only the path is measured
// and shortened; the words around it stay and may wrap. The tooltip is set only when something was
// cut, and set_result clears it.
QString ResultDialog::fitted(const QString& line, const QString& path) {
    const QFontMetrics metrics = reason_label->fontMetrics();
    const int widest = MaxWidth - TextLeft - RightMargin;
    if (path.isEmpty() || metrics.horizontalAdvance(path) <= widest) return line;
    reason_label->setToolTip(path);
    QString shown = line;
    return shown.replace(path, metrics.elidedText(path, Qt::ElideMiddle, widest));
}

// Takes the line from line_label, so that label must hold its new text before this is called.
void ResultDialog::describe(const QString& reason) {
    setAccessibleDescription(reason.isEmpty() ? line_label->text()
                                              : line_label->text() + QStringLiteral("\n") + reason);
}

// Leaves reason_ and heard_reason_ as they are, so a second call replaces the backup line instead
// of adding another below it.
void ResultDialog::offer_restore(const QString& backup_line, const QString& restore_caption,
                                 const QString& backup) {
    const auto joined = [](const QString& reason, const QString& line) {
        return reason.isEmpty() ? line : reason + QStringLiteral("\n") + line;
    };
    reason_label->setText(joined(reason_, fitted(backup_line, backup)));
    describe(joined(heard_reason_, backup_line));
    restore_button->setText(restore_caption);
    // Must come before lay_out, which makes room for the second button only when this one is not
    // hidden.
    restore_button->show();
    lay_out();
}

// Touches the button only where something differs, so repeated calls with the same state change
// nothing.
void ResultDialog::enable_restore(bool enabled, const QString& tooltip) {
    if (restore_button->isEnabled() != enabled) restore_button->setEnabled(enabled);
    if (restore_button->toolTip() != tooltip) restore_button->setToolTip(tooltip);
}

// Unlike offer_restore, this extends the stored reasons, so lines added one after another pile up
// and a later offer_restore keeps them.
void ResultDialog::add_line(const QString& line, const QString& path) {
    const QString shown = fitted(line, path);
    reason_ = reason_.isEmpty() ? shown : reason_ + QStringLiteral("\n") + shown;
    heard_reason_ = heard_reason_.isEmpty() ? line : heard_reason_ + QStringLiteral("\n") + line;
    reason_label->setText(reason_);
    describe(heard_reason_);
    lay_out();
}

void ResultDialog::set_result(const QString& text, int language, int kind, const TransferFailure& reason) {
    const ResultTexts texts = result_texts(text.toStdString(), language, kind, reason);
    setWindowTitle(QString::fromStdString(texts.caption));
    line_label->setText(QString::fromStdString(texts.line));
    line_label->adjustSize();
    ok_button->setText(QString::fromStdString(texts.button));
    // Indexes icons, which the constructor fills in the order warning, information.
    icon_index = texts.information ? 1 : 0;
    icon_label->clear();
    icon_label->setPixmap(icons[size_t(icon_index)]);
    reason_ = QString::fromStdString(texts.reason);
    heard_reason_ = reason_;
    reason_label->setText(reason_);
    reason_label->setToolTip(QString());
    // Assistive technology reads the line and the reason as the dialog
    // appears.
    describe(reason_);
    // Takes back an earlier offer; left visible, the button would be laid out beside Ok for a
    // result that has no backup.
    restore_button->hide();
    lay_out();
}

void ResultDialog::lay_out() {
    constexpr int ReasonGap = 8;   // between the line and the reason
    constexpr int ButtonGap = 12;  // between the reason and the button
    constexpr int BottomMargin = DesignedHeight - (56 + 25);
    if (reason_label->text().isEmpty()) {
        reason_label->hide();
        ok_button->setGeometry(120, 56, 81, 25);
        setFixedSize(DesignedWidth, DesignedHeight);
        return;
    }
    // As wide as the reason on one line, between the dialog's own and the
    // largest width; what does not fit then wraps onto further lines.
    const int one_line = reason_label->fontMetrics().horizontalAdvance(reason_label->text()) + 1;
    const int widest = MaxWidth - TextLeft - RightMargin;
    // At least 298 - 72 - 24 = 202 pixels, so a short reason never makes the dialog narrower than
    // designed, and at most 424. The height below must be asked for this same width, since it
    // depends on where the text wraps.
    const int text_width =
        std::min(widest, std::max({DesignedWidth - TextLeft - RightMargin, one_line, line_label->width()}));
    const int width = TextLeft + text_width + RightMargin;
    const int top = line_label->y() + line_label->height() + ReasonGap;
    reason_label->setGeometry(TextLeft, top, text_width, reason_label->heightForWidth(text_width));
    reason_label->show();
    // The button keeps its place relative to the dialog's middle;
    // with Restore beside it, the pair is centred there.
    const int button_top = std::max(56, reason_label->geometry().bottom() + 1 + ButtonGap);
    // A text 300 pixels wide makes the dialog 72 + 300 + 24 = 396 wide, so Ok moves right by (396
    // - 298) / 2 = 49, to 169.
    const int ok_left = 120 + (width - DesignedWidth) / 2;
    if (restore_button->isHidden()) {
        ok_button->setGeometry(ok_left, button_top, 81, 25);
    } else {
        constexpr int Between = 12;
        // Grows with the caption, which differs by language, but is never narrower than Ok. With
        // Ok alone at 169 and Restore 100 wide, the pair starts at 169 + 40 - 193 / 2 = 113, and
        // Restore stands at 113 + 81 + 12 = 206.
        const int restore_width = std::max(81, restore_button->sizeHint().width());
        const int pair_left = ok_left + 81 / 2 - (81 + Between + restore_width) / 2;
        ok_button->setGeometry(pair_left, button_top, 81, 25);
        restore_button->setGeometry(pair_left + 81 + Between, button_top, restore_width, 25);
    }
    // BottomMargin is 98 - 81 = 17, the space under Ok in the designed dialog, so a button still
    // at 56 gives the designed height of 98 again.
    setFixedSize(width, button_top + 25 + BottomMargin);
}

}  // namespace kelvo::ui
