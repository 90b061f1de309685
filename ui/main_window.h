// The main window: tool bar, work panel with the parameter editor, port and
// board selectors, the three command buttons and the status bar.
//
// A view over a Session, which owns the settings, the editor and the port
// and holds every policy; the session outlives the window. Every control
// carries its design name as objectName (ui/window_controls.h), which is how
// tests, the screenshots and the language switch find it. The dialogs the
// window would show come from WindowDialogs, so that tests can stand in for
// them.
//
// The window's files: main_window_layout.cpp builds the controls,
// main_window_frame.cpp fits the frame and keeps the bottom rows in place, and
// main_window_handlers.cpp holds the handlers.
#pragma once

#include <QKeySequence>
#include <QLocale>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "device/transfer_control.h"
#include "session/session.h"
#include "texts/window_sentences.h"
#include "ui/window_scale.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;
class QTranslator;

namespace kelvo::ui {

class AboutDialog;
class BevelLine;
class CompareDialog;
class EditorView;
class ResultDialog;
class RestoreNotice;
class PanelStatusBar;

// One of the two servo-file dialogs, Open or Save; file_name is the name the
// next showing starts with (the one chosen last).
struct ServoFileDialog {
    QString name;  // the dialog's objectName: OpenFileDialog's or SaveFileDialog's design name
    bool save = false;
    QString filter;  // what the dialog lists
    QString default_suffix = QStringLiteral("svo");
    QString file_name;
    // The folder the showing starts in (the last one used); "" for the
    // dialog's own default.
    QString folder;
    // A folder the dialog's side bar offers besides the usual places (the
    // Write backups, for the open dialog); "" for none.
    QString sidebar_folder;
};

// The standard Qt file dialog for a servo-file dialog: the chosen path, or
// "" when cancelled.
QString run_servo_file_dialog(QWidget* parent, const ServoFileDialog& dialog);

// How the window shows its dialogs. An empty member takes the standard one.
struct WindowDialogs {
    // Shows a file dialog and returns the chosen path, or "" when cancelled.
    std::function<QString(QWidget* parent, const ServoFileDialog& dialog)> choose_file;
    // Shows the filled result dialog and returns its result (QDialog's
    // Accepted, or ResultDialog::RestoreChosen); the standard runs it modally.
    std::function<int(ResultDialog& dialog)> show_result;
    // Shows the filled Compare with servo dialog; the standard runs it
    // modally.
    std::function<int(CompareDialog& dialog)> show_comparison;
    // The standard error box.
    std::function<void(const QString& title, const QString& text)> report_error;
    // Shows the filled About box; the standard runs it modally.
    std::function<int(AboutDialog& dialog)> show_about;
    // Opens a folder in the desktop's file manager; false when it could not.
    std::function<bool(const QString& folder)> open_folder;
    // Asks a question with Yes and No, No the default; true for Yes.
    std::function<bool(const QString& title, const QString& question, const QString& yes, const QString& no)>
        confirm;
    // The folder holding Qt's own translations (qtbase_zh_CN.qm), which make
    // the file dialogs and the standard buttons speak Chinese with the
    // window; empty: Qt's own translations folder.
    QString qt_translations;
};

class MainWindow : public QWidget {
    Q_OBJECT

public:
    // session must outlive the window.
    explicit MainWindow(Session& session, WindowDialogs dialogs = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Closes the window without asking about unsaved edits (a signal to end
    // the program); the settings are saved and the port closed as always.
    void close_without_asking();

    // Opens a servo file given on the command line or dropped on the
    // window: asks first when the window holds unsaved edits, then opens it
    // as Open Config opens the file chosen (the folder kept for the file
    // dialogs, the same checks and error box). False when the user kept the
    // edits or the file was not opened; nothing happens while a transfer
    // runs.
    bool open_servo_file(const QString& name);

    // The window's client height as built, before the first show shortens
    // it, and its outer (framed) height once shown. Designed pixels: the
    // window is drawn at scale() of them.
    static constexpr int DesignedClientHeight = 531;
    static constexpr int ShownOuterHeight = 480;
    static constexpr int WindowWidth = 660;
    static constexpr int ToolBarHeight = 22;
    static constexpr int StatusLineHeight = 3;
    static constexpr int StatusBarHeight = 21;

    // How large the window is drawn (ui/window_scale.h), chosen for the
    // screen it opens on when it is made.
    const WindowScale& scale() const { return scale_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // --- Handlers ---
    // Once, before the window first shows: loads the settings, applies the
    // language, selects the stored rows and polls the connection.
    void on_first_show();
    // Once, as the window closes: saves the settings if they changed and
    // closes the port.
    void on_close();
    // Gives every control with a text-table row its text in language, and
    // the editor its captions.
    void apply_language(int language);
    // A language menu item was chosen; its data is the language it stands
    // for.
    void on_language_chosen(QAction* item);
    void on_open_clicked();
    void on_save_clicked();
    void on_read_clicked();
    void on_write_clicked();
    void on_init_clicked();
    void on_compare_clicked();
    // Help > About Kelvo: the About box, filled in the language in use.
    void on_about_chosen();
    // A tick of the connection poll: opens or closes the port as the session
    // decides and shows the connection when it changed.
    void on_connection_poll();
    void on_port_chosen(int row);
    void on_board_chosen(int row);
    void on_node_address_edited();
    // Leaving the node-address field (or Enter): it shows the address the
    // next transfer uses, two hex digits, whatever was typed.
    void show_node_address_in_use();
    // The node-address field and its caption, shown and enabled for the CAN
    // board only.
    void show_node_address_for_board();
    // Fills the result dialog with text, the language in use, kind and the
    // reason of a failure, and line under it when given, and shows it.
    // With restorable, the dialog also names that backup and offers to
    // restore it (only while connected). Returns the dialog's result.
    int show_result(const QString& text, int kind, const TransferFailure& reason,
                    const std::filesystem::path* restorable = nullptr, const QString& line = {});
    // Asks the question, naming file where it names one; true for Yes.
    bool ask(Question question, std::string_view file = {});
    bool confirm(const QuestionTexts& texts);

    // --- Layout (main_window_layout.cpp) ---
    void build_tool_bar();
    void build_work_panel();
    void build_status_bar();
    // Ctrl+O, Ctrl+S, Alt+L and F1.
    void build_shortcuts();
    void build_help_button();

    // --- Frame (main_window_frame.cpp) ---
    void place_frame();
    void place_bottom_rows();
    void fit_outer_height();
    void centre_on_screen();

    void update_port_help();
    // Read and Write follow the connection; Initialize too, except on the
    // CAN board, where its message cannot be sent.
    void update_command_buttons();
    using Transfer = std::function<TransferResult(TransferControl& control)>;
    // Runs a transfer on a worker thread under the wait cursor, the
    // progress dialog titled title, and shows the editor as it ends.
    TransferResult run_transfer(const QString& title, const Transfer& transfer);
    // The transfer on its worker thread, while this thread keeps painting:
    // input to the window is held back, the connection poll pauses, and
    // after a moment the progress dialog shows. Returns when it has ended.
    TransferResult run_in_background(const QString& title, const Transfer& transfer);
    // After a transfer: a signal to end the program that came meanwhile
    // closes the window at once, with no dialog; true when it did.
    bool close_for_signal();
    // After a transfer's result was shown: the close box pressed meanwhile
    // closes the window now; true when it was pressed.
    bool close_if_asked();
    // Write, and its result. A backup that cannot be kept stops it before
    // its first byte and asks whether to write anyway.
    void write_servo(bool without_backup);
    // The backup a Write stopped part-way left, offered in the window until
    // a Restore succeeds or the user dismisses it; "" for none.
    void offer_restore(const std::filesystem::path& backup);
    void show_restore_offer();
    // Restores the backup offered, asking first when that replaces edits.
    void restore_offered();
    void on_dismiss_restore();
    // Installs Qt's own Chinese texts for language 0 and removes them for
    // any other; without the translation file Qt keeps its English. Qt's
    // dates, sizes and numbers (the file dialogs' columns) follow as well.
    void follow_qt_texts(int language);
    // Shows a servo-file dialog in the folder used last; the chosen path,
    // or "" when cancelled.
    QString choose_servo_file(ServoFileDialog& dialog);
    // Opens the servo file chosen for Open Config into the editor, or reports
    // why it was not opened; true when it was.
    bool open_chosen_file(const QString& name);
    void report_error(const ErrorTexts& error);

    Session& session_;
    WindowDialogs dialogs_;
    WindowScale scale_;
    // Deleted by the destructor, before the widgets it serves.
    std::unique_ptr<EditorView> view_;
    bool shown_ = false;
    bool closed_ = false;
    bool ask_before_closing_ = true;
    bool transfer_running_ = false;
    bool close_when_done_ = false;  // the window was asked to close during a transfer
    bool outer_fitted_ = false;

    // --- Controls (their design names in ui/window_controls.h) ---
    QToolBar* tool_bar_ = nullptr;
    QToolButton* open_button_ = nullptr;
    QToolButton* save_button_ = nullptr;
    QWidget* file_separator_ = nullptr;
    QToolButton* language_button_ = nullptr;
    QWidget* language_separator_ = nullptr;
    QMenu* language_menu_ = nullptr;
    QToolButton* help_button_ = nullptr;  // after the language button, with its menu
    QMenu* help_menu_ = nullptr;
    QAction* about_item_ = nullptr;
    QActionGroup* language_group_ = nullptr;
    QAction* chinese_item_ = nullptr;
    QAction* english_item_ = nullptr;
    QWidget* work_panel_ = nullptr;
    QLabel* port_label_ = nullptr;
    QComboBox* port_box_ = nullptr;
    QLabel* board_label_ = nullptr;
    QComboBox* board_box_ = nullptr;
    QPushButton* read_button_ = nullptr;
    QPushButton* write_button_ = nullptr;
    QPushButton* init_button_ = nullptr;
    // Compare with servo: what a Write would change, read through the
    // session like Read; follows the connection like Read.
    QPushButton* compare_button_ = nullptr;
    BevelLine* command_divider_ = nullptr;
    QWidget* extended_panel_ = nullptr;  // the hidden panel of extended parameters
    QLabel* node_address_label_ = nullptr;
    QLineEdit* node_address_edit_ = nullptr;
    QWidget* status_line_ = nullptr;  // the separator line above the status bar
    PanelStatusBar* status_bar_ = nullptr;
    QLabel* disconnected_label_ = nullptr;
    QLabel* connected_label_ = nullptr;
    QLabel* maker_label_ = nullptr;  // the maker's name
    RestoreNotice* restore_notice_ = nullptr;
    std::filesystem::path restore_offer_;  // the backup offered for a Restore; "" for none
    QTimer* connection_poll_ = nullptr;    // ticks every ConnectionPollInterval
    ResultDialog* result_dialog_ = nullptr;
    CompareDialog* compare_dialog_ = nullptr;
    AboutDialog* about_dialog_ = nullptr;
    QTranslator* qt_texts_ = nullptr;  // Qt's own Chinese texts, once loaded
    bool qt_texts_installed_ = false;
    QLocale start_locale_;  // Qt's locale when the window was made, for English
    // The tool buttons and the keys that press them, named in their tooltips.
    std::vector<std::pair<QToolButton*, QKeySequence>> tool_keys_;
    ServoFileDialog open_dialog_;
    ServoFileDialog save_dialog_;
};

}  // namespace kelvo::ui
