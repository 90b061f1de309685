// The result dialog: one line naming the command and its result word, an
// icon and an Ok button, in the language in use; under the line, why a
// failure failed. Created once, filled anew by set_result before every
// showing.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <array>

#include "device/failure_reason.h"

namespace kelvo::ui {

class ResultDialog : public QDialog {
public:
    explicit ResultDialog(QWidget* parent = nullptr);

    // The dialog's client size whenever there is no reason to show.
    static constexpr int DesignedWidth = 298;
    static constexpr int DesignedHeight = 98;
    // A reason widens the dialog up to this, then wraps onto more lines.
    static constexpr int MaxWidth = 520;

    // Caption, line ("<text>:<result word>"), button caption and icon for
    // kind 1 (success) or any other kind (failure), in language. A failure
    // with a reason shows it under the line in reason_label, and the dialog
    // grows to hold it; otherwise the dialog keeps its own size.
    void set_result(const QString& text, int language, int kind, const TransferFailure& reason = {});

    // After a failed Write or Restore: names the backup of the servo's
    // block under the reason (backup_line, which holds backup, the backup's
    // path) and offers restore_button, which closes the dialog with
    // RestoreChosen. set_result takes the offer away again.
    void offer_restore(const QString& backup_line, const QString& restore_caption, const QString& backup);
    static constexpr int RestoreChosen = 2;  // the dialog's result when Restore was pressed
    // Restore can be pressed only while the adapter is connected; tooltip
    // says why not ("" while it can).
    void enable_restore(bool enabled, const QString& tooltip);
    // A line under the result, also on success (a Restore names its
    // backup: path, which line holds); set_result takes it away again.
    void add_line(const QString& line, const QString& path = {});

    QLabel* line_label = nullptr;
    QLabel* reason_label = nullptr;  // why a failure failed, word-wrapped; hidden when there is none
    QLabel* icon_label = nullptr;
    QPushButton* ok_button = nullptr;
    QPushButton* restore_button = nullptr;  // hidden unless a Write's backup can be restored
    // 0 the warning triangle, 1 the information bubble.
    std::array<QPixmap, 2> icons;
    // The image set_result drew last: 0 or 1, -1 before the first.
    int icon_index = -1;

private:
    // Places reason_label and ok_button for the reason in reason_label ("" for
    // none) and sizes the dialog around them.
    void lay_out();
    // line as the reason label shows it: a path in it wider than the
    // widest line the label has is elided in the middle, and the label's
    // tooltip gives the whole path.
    QString fitted(const QString& line, const QString& path);
    // The line and the reason read out by assistive technology, the paths
    // whole.
    void describe(const QString& reason);

    static constexpr int TextLeft = 72;     // line_label's left edge
    static constexpr int RightMargin = 24;  // as wide as the icon's left margin

    QString reason_;        // the reason as set_result gave it, without the backup line, as shown
    QString heard_reason_;  // the same with every path whole
};

}  // namespace kelvo::ui
