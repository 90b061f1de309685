/*
 * Shows a list of prepared lines in a modal box with one button. The constructor builds the
 * widgets without texts and names each after its member; SetComparison then sets the texts and the
 * heading's visibility, and must come before the box is shown.
 */
#include "ui/compare_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/widgets.h"

namespace kelvo::ui {

CompareForm::CompareForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CompareForm"));
    setModal(true);
    setFont(kelvo_font(12));
    HeadingLabel = new QLabel(this);
    HeadingLabel->setObjectName(QStringLiteral("HeadingLabel"));
    ChangesLabel = new QLabel(this);
    ChangesLabel->setObjectName(QStringLiteral("ChangesLabel"));
    // Keeps the joined lines apart and shows characters such as < as they are, whatever a line
    // contains.
    ChangesLabel->setTextFormat(Qt::PlainText);
    ChangesLabel->setWordWrap(true);
    ChangesLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OkBtn = new QPushButton(this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    // OK only closes the box through accept(); there is no other choice to report.
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    auto* column = new QVBoxLayout(this);
    column->addWidget(HeadingLabel);
    column->addWidget(ChangesLabel);
    column->addLayout(buttons);
    setMinimumWidth(360);
    setMaximumWidth(560);
}

void CompareForm::SetComparison(const QString& caption, const QString& heading, const QStringList& lines,
                                const QString& ok, bool changes) {
    setWindowTitle(caption);
    HeadingLabel->setText(heading);
    // Set in both directions, since the same box may show changes one time and none the next.
    HeadingLabel->setVisible(changes);
    ChangesLabel->setText(lines.join(QLatin1Char('\n')));
    OkBtn->setText(ok);
    // Fits the box to the new texts, within the width limits set in the constructor.
    adjustSize();
}

}  // namespace kelvo::ui
