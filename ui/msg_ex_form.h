// The result dialog: one line naming the command and its result word, an
// icon and an Ok button, in the language in use; under the line, why a
// failure failed. Created once, filled anew by SetResult before every
// showing.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <array>

#include "device/failure_reason.h"

namespace kelvo::ui {

class MsgExForm : public QDialog {
public:
    explicit MsgExForm(QWidget* parent = nullptr);

    // The designed client size, kept whenever there is no reason to show.
    static constexpr int DesignedWidth = 298;
    static constexpr int DesignedHeight = 98;
    // A reason widens the dialog up to this, then wraps onto more lines.
    static constexpr int MaxWidth = 520;

    // Caption, line ("<text>:<result word>"), button caption and icon for
    // kind 1 (success) or any other kind (failure), in language. A failure
    // with a reason shows it under the line in ReasonLabel, and the dialog
    // grows to hold it; otherwise the dialog keeps its designed size.
    void SetResult(const QString& text, int language, int kind, const TransferFailure& reason = {});

    // After a failed Write: names the backup of the servo's block under the
    // reason and offers RestoreBtn, which closes the dialog with
    // RestoreChosen. SetResult takes the offer away again.
    void offer_restore(const QString& backup_line, const QString& restore_caption);
    static constexpr int RestoreChosen = 2;  // the dialog's result when Restore was pressed

    QLabel* MsgLabel = nullptr;
    QLabel* ReasonLabel = nullptr;  // why a failure failed, word-wrapped; hidden when there is none
    QLabel* Image1 = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* RestoreBtn = nullptr;  // hidden unless a Write's backup can be restored
    // 0 the warning triangle, 1 the information bubble.
    std::array<QPixmap, 2> ImageList1;
    // The image SetResult drew last: 0 or 1, -1 before the first.
    int image_index = -1;

private:
    // Places ReasonLabel and OkBtn for the reason in ReasonLabel ("" for
    // none) and sizes the dialog around them.
    void lay_out();

    QString reason_;  // the reason as SetResult gave it, without the backup line
};

}  // namespace kelvo::ui
