// The Compare with servo dialog: what a Write of the window's values would
// change on the servo, one line per change, or that it would change
// nothing, and that the protection settings are left out; an Ok button.
// Created once, filled anew by set_comparison before every showing.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

namespace kelvo::ui {

class CompareDialog : public QDialog {
public:
    explicit CompareDialog(QWidget* parent = nullptr);

    // The widths it keeps to; the changes wrap onto more lines beyond.
    static constexpr int MinimumWidth = 360;
    static constexpr int MaximumWidth = 560;

    // Caption, heading (shown only when there are changes), the lines as
    // texts/comparison_texts.h's comparison_lines gives them, and the button caption.
    void set_comparison(const QString& caption, const QString& heading, const QStringList& lines,
                        const QString& ok, bool changes);

    QLabel* heading_label = nullptr;
    QLabel* changes_label = nullptr;  // the lines, one a line
    QPushButton* ok_button = nullptr;
};

}  // namespace kelvo::ui
