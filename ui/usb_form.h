// The main window: tool bar, work panel with the parameter editor, port and
// board selectors, the three command buttons and the status bar.
//
// A view over a Session, which owns the settings, the editor and the port
// and holds every policy; the session outlives the window. Every control is
// named as designed (its objectName), which is how tests find it. The dialogs
// the window would show come from UsbFormDialogs, so that tests can stand in
// for them.
//
// The window's files: usb_form_layout.cpp builds the controls,
// usb_form_frame.cpp fits the frame and keeps the bottom rows in place, and
// usb_form_handlers.cpp holds the handlers.
#pragma once

#include <QKeySequence>
#include <QLocale>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "device/transfer_control.h"
#include "session/session.h"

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

class BevelLine;
class CompareForm;
class EditorView;
class MsgExForm;
class PanelStatusBar;

// One of the two servo-file dialogs as designed; FileName is the name the
// next showing starts with (the one chosen last).
struct ServoFileDialog {
    QString name;  // "OpenDialog1" or "SaveDialog1"
    bool save = false;
    QString filter = QStringLiteral("Servo files(*.svo)");
    QString default_suffix = QStringLiteral("svo");
    QString FileName;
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
struct UsbFormDialogs {
    // Shows a file dialog and returns the chosen path, or "" when cancelled.
    std::function<QString(QWidget* parent, const ServoFileDialog& dialog)> choose_file;
    // Shows the filled result dialog; the standard runs it modally.
    // Shows the filled result dialog and returns its result (QDialog's
    // Accepted, or MsgExForm::RestoreChosen); the standard runs it modally.
    std::function<int(MsgExForm& dialog)> show_result;
    // Shows the filled Compare with servo dialog; the standard runs it
    // modally.
    std::function<int(CompareForm& dialog)> show_comparison;
    // The standard error box.
    std::function<void(const QString& title, const QString& text)> report_error;
    // Asks a question with Yes and No, No the default; true for Yes.
    std::function<bool(const QString& title, const QString& question, const QString& yes, const QString& no)>
        confirm;
    // The folder holding Qt's own translations (qtbase_zh_CN.qm), which make
    // the file dialogs and the standard buttons speak Chinese with the
    // window; empty: Qt's own translations folder.
    QString qt_translations;
};

class UsbForm : public QWidget {
public:
    // session must outlive the window.
    explicit UsbForm(Session& session, UsbFormDialogs dialogs = {}, QWidget* parent = nullptr);
    ~UsbForm() override;

    // Closes the window without asking about unsaved edits (a signal to end
    // the program); the settings are saved and the port closed as always.
    void close_without_asking();

    // The window's client height as designed, and its outer (framed) height
    // once shown.
    static constexpr int DesignedClientHeight = 531;
    static constexpr int ShownOuterHeight = 480;
    static constexpr int FormWidth = 660;
    static constexpr int ToolBarHeight = 22;
    static constexpr int Panel1Height = 3;
    static constexpr int StatusBarHeight = 21;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // --- Handlers, named after control and event ---
    void FormShow();
    void FormClose();
    void ApplyLanguage(int language);
    void pEnglishClick(QAction* item);
    void OpenBtnClick();
    void SaveBtnClick();
    void ReadBtnClick();
    void WriteBtnClick();
    void InitBtnClick();
    void CompareBtnClick();
    void Timer1Timer();
    void PortBoxChange(int row);
    void BoardBoxChange(int row);
    void NodeAddrEditChange();
    // Fills the result dialog with text, the language in use, kind and the
    // reason of a failure, and shows it.
    // With restorable, the dialog also names that backup and offers to
    // restore it. Returns the dialog's result.
    int ShowResult(const QString& text, int kind, const TransferFailure& reason,
                   const BackupResult* restorable = nullptr);

    // --- Layout (usb_form_layout.cpp) ---
    void build_tool_bar();
    void build_work_panel();
    void build_status_bar();
    // Ctrl+O, Ctrl+S and Alt+L.
    void build_shortcuts();

    // --- Frame (usb_form_frame.cpp) ---
    void place_frame();
    void place_bottom_rows();
    void fit_outer_height();
    void centre_on_screen();

    void update_port_help();
    // Read and Write follow the connection; Initialize too, except on the
    // CAN board, where its message cannot be sent.
    void update_command_buttons();
    using Transfer = std::function<TransferResult(TransferControl& control)>;
    // Runs a transfer on a worker thread and shows its result; a failed
    // Write that left a backup offers to restore it.
    void run_transfer(QPushButton* button, const Transfer& transfer);
    // The transfer on its worker thread, while this thread keeps painting:
    // input to the window is held back, the connection poll pauses, and
    // after a moment the progress dialog shows. Returns when it has ended.
    TransferResult run_in_background(const QString& title, const Transfer& transfer);
    void restore_backup(const std::filesystem::path& backup);
    // Installs Qt's own Chinese texts for language 0 and removes them for
    // any other; without the translation file Qt keeps its English. Qt's
    // dates, sizes and numbers (the file dialogs' columns) follow as well.
    void follow_qt_texts(int language);
    // Shows a servo-file dialog in the folder used last; the chosen path,
    // or "" when cancelled.
    QString choose_servo_file(ServoFileDialog& dialog);
    void report_error(const QString& title, const QString& text);

    Session& session_;
    UsbFormDialogs dialogs_;
    // Deleted by the destructor, before the widgets it serves.
    std::unique_ptr<EditorView> view_;
    bool shown_ = false;
    bool closed_ = false;
    bool ask_before_closing_ = true;
    bool transfer_running_ = false;
    bool close_when_done_ = false;  // the window was asked to close during a transfer
    bool outer_fitted_ = false;

    // --- Controls, named as designed ---
    QToolBar* ToolBar1 = nullptr;
    QToolButton* OpenBtn = nullptr;
    QToolButton* SaveBtn = nullptr;
    QWidget* ToolButton3 = nullptr;  // separator
    QToolButton* LanguageBtn = nullptr;
    QWidget* ToolButton1 = nullptr;  // separator
    QMenu* PopupMenu1 = nullptr;     // the language menu
    QActionGroup* LanguageGroup = nullptr;
    QAction* pChinese = nullptr;
    QAction* pEnglish = nullptr;
    QWidget* WorkPanel = nullptr;
    QLabel* PortLabel = nullptr;
    QComboBox* PortBox = nullptr;
    QLabel* BoardLabel = nullptr;
    QComboBox* BoardBox = nullptr;
    QPushButton* ReadBtn = nullptr;
    QPushButton* WriteBtn = nullptr;
    QPushButton* InitBtn = nullptr;
    // Compare with servo: what a Write would change, read through the
    // session like Read; follows the connection like Read.
    QPushButton* CompareBtn = nullptr;
    BevelLine* Bevel1 = nullptr;
    QWidget* SuperPanel = nullptr;  // the hidden panel of extended parameters
    QLabel* AddrLabel = nullptr;
    QLineEdit* NodeAddrEdit = nullptr;
    QWidget* Panel1 = nullptr;  // the separator line above the status bar
    PanelStatusBar* StatusBar1 = nullptr;
    QLabel* UnConnLabel = nullptr;
    QLabel* ConnLabel = nullptr;
    QLabel* ConpLabel = nullptr;          // the maker's name
    QTimer* Timer1 = nullptr;             // the connection poll
    MsgExForm* result_dialog_ = nullptr;  // MsgExForm, the result dialog
    CompareForm* compare_dialog_ = nullptr;
    QTranslator* qt_texts_ = nullptr;  // Qt's own Chinese texts, once loaded
    bool qt_texts_installed_ = false;
    QLocale start_locale_;  // Qt's locale when the window was made, for English
    // The tool buttons and the keys that press them, named in their tooltips.
    std::vector<std::pair<QToolButton*, QKeySequence>> tool_keys_;
    ServoFileDialog OpenDialog1;
    ServoFileDialog SaveDialog1;
};

}  // namespace kelvo::ui
