// The Compare with servo dialog: what a Write of the window's values would
// change on the servo, one line per change, or that it would change
// nothing, and that the protection settings are left out; an Ok button.
// Created once, filled anew by SetComparison before every showing.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

namespace kelvo::ui {

class CompareForm : public QDialog {
public:
    explicit CompareForm(QWidget* parent = nullptr);

    // Caption, heading (shown only when there are changes), the lines as
    // app/compare.h's comparison_lines gives them, and the button caption.
    void SetComparison(const QString& caption, const QString& heading, const QStringList& lines,
                       const QString& ok, bool changes);

    QLabel* HeadingLabel = nullptr;
    QLabel* ChangesLabel = nullptr;  // the lines, one a line
    QPushButton* OkBtn = nullptr;
};

}  // namespace kelvo::ui
