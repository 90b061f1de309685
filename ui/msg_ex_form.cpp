/*
 * Builds a modal dialog that reports how a command ended and resizes it to fit its text. The
 * constructor creates the widgets once; SetResult fills them and remembers the bare reason.
 * offer_restore builds on that reason, so it has to come after SetResult for the same result. Both
 * finish in lay_out, which reads the reason label's text and the restore button's hidden state to
 * work out the positions and the dialog's size.
 */
#include "ui/msg_ex_form.h"

#include <algorithm>

#include "texts/language.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace kelvo::ui {

MsgExForm::MsgExForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("MsgExForm"));
    setModal(true);
    setFont(kelvo_font(12));
    setWindowTitle(QStringLiteral("消息"));
    setFixedSize(DesignedWidth, DesignedHeight);

    // SetResult indexes this list, so the warning has to stay at 0 and the information icon at 1.
    ImageList1 = {warning_icon(), information_icon()};

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(24, 16, 32, 32);
    Image1->setAttribute(Qt::WA_TranslucentBackground);

    MsgLabel = new QLabel(this);
    MsgLabel->setObjectName(QStringLiteral("MsgLabel"));
    MsgLabel->setFont(kelvo_font(14));
    MsgLabel->move(72, 24);
    MsgLabel->setText(QStringLiteral("消息"));
    MsgLabel->adjustSize();

    ReasonLabel = new QLabel(this);
    ReasonLabel->setObjectName(QStringLiteral("ReasonLabel"));
    ReasonLabel->setWordWrap(true);
    ReasonLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ReasonLabel->hide();

    OkBtn = new QPushButton(QStringLiteral("确定"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setGeometry(120, 56, 81, 25);
    OkBtn->setDefault(true);
    OkBtn->setAutoDefault(true);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);

    RestoreBtn = new QPushButton(this);
    RestoreBtn->setObjectName(QStringLiteral("RestoreBtn"));
    // With this off, Enter still presses OkBtn while RestoreBtn has the focus, so Enter does not
    // start a restore.
    RestoreBtn->setAutoDefault(false);
    RestoreBtn->hide();
    connect(RestoreBtn, &QPushButton::clicked, this, [this] { done(RestoreChosen); });
}

void MsgExForm::offer_restore(const QString& backup_line, const QString& restore_caption) {
    // Built from reason_ and not from the label, so a second call replaces the backup line instead
    // of adding another.
    ReasonLabel->setText(reason_.isEmpty() ? backup_line : reason_ + QStringLiteral("\n") + backup_line);
    RestoreBtn->setText(restore_caption);
    RestoreBtn->show();
    lay_out();
}

void MsgExForm::SetResult(const QString& text, int language, int kind, const TransferFailure& reason) {
    const ResultTexts texts = result_texts(text.toStdString(), language, kind, reason);
    setWindowTitle(QString::fromStdString(texts.caption));
    MsgLabel->setText(QString::fromStdString(texts.line));
    MsgLabel->adjustSize();
    OkBtn->setText(QString::fromStdString(texts.button));
    image_index = texts.information ? 1 : 0;
    Image1->clear();
    Image1->setPixmap(ImageList1[size_t(image_index)]);
    reason_ = QString::fromStdString(texts.reason);
    ReasonLabel->setText(reason_);
    RestoreBtn->hide();
    lay_out();
}

void MsgExForm::lay_out() {
    constexpr int TextLeft = 72;     // MsgLabel's designed left edge
    constexpr int RightMargin = 24;  // as wide as the icon's left margin
    constexpr int ReasonGap = 8;     // between the line and the reason
    constexpr int ButtonGap = 12;    // between the reason and the button
    constexpr int BottomMargin = DesignedHeight - (56 + 25);
    // The dialog is reused, so a result without a reason has to undo the size a longer one left.
    if (ReasonLabel->text().isEmpty()) {
        ReasonLabel->hide();
        OkBtn->setGeometry(120, 56, 81, 25);
        setFixedSize(DesignedWidth, DesignedHeight);
        return;
    }
    // As wide as the reason on one line, within the designed and the largest
    // width; what does not fit then wraps onto further lines.
    const int one_line = ReasonLabel->fontMetrics().horizontalAdvance(ReasonLabel->text()) + 1;
    const int widest = MaxWidth - TextLeft - RightMargin;
    // With 72 and 24 taken off, the text is 202 to 424 wide, so the dialog is 298 to 520. A widest
    // line of 300 gives a dialog of 396.
    const int text_width =
        std::min(widest, std::max({DesignedWidth - TextLeft - RightMargin, one_line, MsgLabel->width()}));
    const int width = TextLeft + text_width + RightMargin;
    const int top = MsgLabel->y() + MsgLabel->height() + ReasonGap;
    ReasonLabel->setGeometry(TextLeft, top, text_width, ReasonLabel->heightForWidth(text_width));
    ReasonLabel->show();
    // The button keeps its designed place relative to the dialog's middle;
    // with Restore beside it, the pair is centred there.
    const int button_top = std::max(56, ReasonLabel->geometry().bottom() + 1 + ButtonGap);
    const int ok_left = 120 + (width - DesignedWidth) / 2;
    // isHidden follows the button's own hide and show calls; isVisible would be false here while
    // the dialog itself is not yet open.
    if (RestoreBtn->isHidden()) {
        OkBtn->setGeometry(ok_left, button_top, 81, 25);
    } else {
        constexpr int Between = 12;
        const int restore_width = std::max(81, RestoreBtn->sizeHint().width());
        // Centres the pair on OkBtn's middle: at width 298 with a restore width of 81, 120 + 40 -
        // 87 puts OkBtn at 73 and RestoreBtn at 166.
        const int pair_left = ok_left + 81 / 2 - (81 + Between + restore_width) / 2;
        OkBtn->setGeometry(pair_left, button_top, 81, 25);
        RestoreBtn->setGeometry(pair_left + 81 + Between, button_top, restore_width, 25);
    }
    setFixedSize(width, button_top + 25 + BottomMargin);
}

}  // namespace kelvo::ui
