/*
 * Shows a finished comparison in a modal dialog: the constructor lays out a heading, one label for
 * all the lines and an Ok button, and set_comparison fills them and refits the size. Every text
 * comes from the caller, so a change of language needs just another call.
 */
#include "ui/compare_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/widgets.h"
#include "ui/window_controls.h"

namespace kelvo::ui {

CompareDialog::CompareDialog(QWidget* parent) : QDialog(parent, FixedDialogFlags) {
    name_control(this, WindowControl::CompareDialog);
    setModal(true);
    setFont(kelvo_font(12));
    heading_label = new QLabel(this);
    name_control(heading_label, WindowControl::CompareHeading);
    changes_label = new QLabel(this);
    name_control(changes_label, WindowControl::CompareChanges);
    // A line containing < or & is shown as written, not read as markup.
    changes_label->setTextFormat(Qt::PlainText);
    changes_label->setWordWrap(true);
    changes_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ok_button = new QPushButton(this);
    name_control(ok_button, WindowControl::CompareOk);
    ok_button->setDefault(true);
    connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_button);
    auto* column = new QVBoxLayout(this);
    column->addWidget(heading_label);
    column->addWidget(changes_label);
    column->addLayout(buttons);
    setMinimumWidth(MinimumWidth);
    setMaximumWidth(MaximumWidth);
}

void CompareDialog::set_comparison(const QString& caption, const QString& heading, const QStringList& lines,
                                   const QString& ok, bool changes) {
    setWindowTitle(caption);
    heading_label->setText(heading);
    // The heading label keeps its text even while hidden, so the accessible description below
    // tests changes itself and leaves the heading out when it is not shown.
    heading_label->setVisible(changes);
    changes_label->setText(lines.join(QLatin1Char('\n')));
    // Assistive technology reads what the dialog shows as it appears.
    setAccessibleDescription((changes ? QStringList{heading} + lines : lines).join(QLatin1Char('\n')));
    ok_button->setText(ok);
    fit_dialog(this, MinimumWidth, MaximumWidth);
}

}  // namespace kelvo::ui
