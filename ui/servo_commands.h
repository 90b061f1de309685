// The command buttons under the editor: Read Config, Write Config,
// Initialize and Compare with Servo, each running its transfer through the
// transfer runner and ending with its one result; they follow the
// connection, and Initialize the board too.
#pragma once

#include <QObject>
#include <filesystem>

#include "session/session.h"
#include "ui/window_dialogs.h"
#include "ui/window_scale.h"

class QPushButton;
class QWidget;

namespace kelvo::ui {

class BevelLine;
class CompareDialog;
class TransferRunner;

class ServoCommands : public QObject {
    Q_OBJECT

public:
    // Builds the divider and the buttons on panel (the work panel), drawn at
    // scale; they start disabled. Everything given must outlive the
    // commands.
    ServoCommands(Session& session, QWidget* panel, const WindowScale& scale, TransferRunner& transfers,
                  WindowDialogs& dialogs);

    // Makes the Compare with servo dialog on window (after the result
    // dialog, as the window makes its dialogs).
    void make_dialog(QWidget* window);

    // Keeps the divider and the buttons at their distances from the bottom
    // edge of a panel that high.
    void place_bottom_row(int panel_height);
    // Read, Write and Compare follow the connection; Initialize too, except
    // on the CAN board, where its message cannot be sent (its tooltip says
    // so).
    void show_connection();
    // The Compare button's caption, which is no text-table row's.
    void show_language(int language);

signals:
    // A failed Write that reached the servo left its backup: offered for a
    // Restore from now on. adapter_id: the adapter the Write went through,
    // -1 when it is not known.
    void backup_left(const std::filesystem::path& backup, int adapter_id);
    // A Write or an Initialize succeeded through the adapter adapter_id (-1
    // when not known): the servo holds one whole block again.
    void servo_written(int adapter_id);
    // Asking before a Read committed the field being edited: the editor
    // shows it so.
    void editor_committed();
    // The result dialog's Restore was pressed after a failed Write.
    void restore_chosen();

private:
    void connect_controls();
    void on_read_clicked();
    void on_write_clicked();
    void on_init_clicked();
    void on_compare_clicked();
    // Write, and its result. A backup that cannot be kept stops it before
    // its first byte and asks whether to write anyway. A failed Write that
    // reached the servo offers its backup for a Restore.
    void write_servo(bool without_backup);

    Session& session_;
    WindowScale scale_;
    TransferRunner& transfers_;
    WindowDialogs& dialogs_;
    BevelLine* divider_ = nullptr;
    QPushButton* read_button_ = nullptr;
    QPushButton* write_button_ = nullptr;
    QPushButton* init_button_ = nullptr;
    // Compare with servo: what a Write would change, read through the
    // session like Read; follows the connection like Read.
    QPushButton* compare_button_ = nullptr;
    CompareDialog* compare_dialog_ = nullptr;
};

}  // namespace kelvo::ui
