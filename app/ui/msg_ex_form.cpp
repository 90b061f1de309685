/*
 * Builds a small modal result dialog once and refills it for each command. The constructor places
 * the controls at fixed coordinates with placeholder texts and no icon. SetResult then replaces
 * the texts and the icon, while set_reason alone changes the tooltips. Call both before each
 * showing, or the previous command's reason stays.
 */
#include "app/ui/msg_ex_form.h"

#include "app/language.h"
#include "app/ui/icons.h"
#include "app/ui/widgets.h"

namespace kelvo::ui {

MsgExForm::MsgExForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("MsgExForm"));
    setModal(true);
    setFont(kelvo_font(12));
    setWindowTitle(QStringLiteral("消息"));
    setFixedSize(298, 98);

    // The order matters: SetResult picks the picture by index.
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

    OkBtn = new QPushButton(QStringLiteral("确定"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setGeometry(120, 56, 81, 25);
    OkBtn->setDefault(true);
    OkBtn->setAutoDefault(true);
    // Accepting only hides the dialog, so the same object can be filled and shown again.
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void MsgExForm::SetResult(const QString& text, int language, int kind) {
    const ResultTexts texts = result_texts(text.toStdString(), language, kind);
    setWindowTitle(QString::fromStdString(texts.caption));
    MsgLabel->setText(QString::fromStdString(texts.line));
    // No layout manages the label, so it must be resized after each text change or a longer line
    // would be cut off.
    MsgLabel->adjustSize();
    OkBtn->setText(QString::fromStdString(texts.button));
    image_index = texts.information ? 1 : 0;
    Image1->clear();
    Image1->setPixmap(ImageList1[size_t(image_index)]);
}

void MsgExForm::set_reason(const QString& reason) {
    MsgLabel->setToolTip(reason);
    setToolTip(reason);
}

}  // namespace kelvo::ui
