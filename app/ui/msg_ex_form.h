// The result dialog: one line naming the command and its result word, an
// icon and an Ok button, in the language in use. Created once, filled anew
// by SetResult before every showing.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <array>

namespace kelvo::ui {

class MsgExForm : public QDialog {
public:
    explicit MsgExForm(QWidget* parent = nullptr);

    // Caption, line ("<text>:<result word>"), button caption and icon for
    // kind 1 (success) or any other kind (failure), in language.
    void SetResult(const QString& text, int language, int kind);
    // Why the command failed, shown as the tooltip of the line and of the
    // dialog; "" clears it. The line itself stays as designed.
    void set_reason(const QString& reason);

    QLabel* MsgLabel = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* OkBtn = nullptr;
    // 0 the warning triangle, 1 the information bubble.
    std::array<QPixmap, 2> ImageList1;
    // The image SetResult drew last: 0 or 1, -1 before the first.
    int image_index = -1;
};

}  // namespace kelvo::ui
