// The main window: tool bar, work panel with the parameter editor, port and
// board selectors, the three command buttons and the status bar.
//
// The window owns the settings record, the editor model and the port. Its
// handlers are public so that tests can drive them as a click would; the
// dialogs it would show are reached through replaceable hooks so that tests
// can stand in for them.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/settings.h"
#include "app/ui/editor_view.h"
#include "app/ui/msg_ex_form.h"
#include "app/ui/widgets.h"
#include "editor/editor.h"
#include "link/port.h"
#include "link/serial_device.h"

namespace kelvo::ui {

// Everything the window takes from outside; tests pass a temporary folder
// and a fake device so they never touch the executable's own folder.
struct UsbFormOptions {
    std::filesystem::path settings_file;   // read at show, written at close
    std::filesystem::path ports_parent;    // the folder holding ports/COMn
    std::unique_ptr<SerialDevice> device;  // null: the POSIX serial device
    // The user's decimal separator; 0 takes the one of the user's locale.
    char decimal_separator = 0;
};

// One of the two servo-file dialogs as designed; FileName is the name the
// next showing starts with (the one chosen last).
struct ServoFileDialog {
    QString name;  // "OpenDialog1" or "SaveDialog1"
    bool save = false;
    QString filter = QStringLiteral("Servo files(*.svo)");
    QString default_suffix = QStringLiteral("svo");
    QString FileName;
};

// Shows a file dialog and returns the chosen path, or "" when cancelled.
using FileChooser = std::function<QString(QWidget* parent, const ServoFileDialog& dialog)>;

// The standard Qt file dialog for a servo-file dialog.
QString run_servo_file_dialog(QWidget* parent, const ServoFileDialog& dialog);

class UsbForm : public QWidget {
public:
    explicit UsbForm(UsbFormOptions options, QWidget* parent = nullptr);
    ~UsbForm() override;

    // --- Hooks tests replace ---
    FileChooser file_chooser = run_servo_file_dialog;
    // Shows the filled result dialog; the default runs it modally.
    std::function<void(MsgExForm& dialog)> result_shower;
    // The standard error box (QMessageBox::critical by default).
    std::function<void(const QString& title, const QString& text)> error_reporter;

    // --- Handlers ---
    void FormShow();
    void FormClose();
    void ApplyLanguage(int language);
    void pEnglishClick(QAction* item);
    void OpenBtnClick();
    void SaveBtnClick();
    void ReadBtnClick();
    void WriteBtnClick();
    void InitBtnClick();
    void Timer1Timer();
    void PortBoxChange(int row);
    void BoardBoxChange(int row);
    void NodeAddrEditChange();
    // Fills the result dialog with text, the language in use and kind, puts
    // reason into its tooltip and shows it.
    void ShowResult(const QString& text, int kind, const QString& reason = {});

    // --- State ---
    AppSettings& settings() { return settings_; }
    Editor& editor() { return editor_; }
    Port& port() { return *port_; }
    EditorView& view() { return *view_; }
    const std::filesystem::path& settings_file() const { return settings_file_; }
    bool LastConnected = false;
    bool form_shown() const { return shown_; }

    // --- Controls, named as designed ---
    QToolBar* ToolBar1 = nullptr;
    QToolButton* OpenBtn = nullptr;
    QToolButton* SaveBtn = nullptr;
    QWidget* ToolButton3 = nullptr;
    QToolButton* LanguageBtn = nullptr;
    QWidget* ToolButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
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
    BevelLine* Bevel1 = nullptr;
    QWidget* SuperPanel = nullptr;
    QLabel* AddrLabel = nullptr;
    QLineEdit* NodeAddrEdit = nullptr;
    QWidget* Panel1 = nullptr;
    PanelStatusBar* StatusBar1 = nullptr;
    QLabel* UnConnLabel = nullptr;
    QLabel* ConnLabel = nullptr;
    QLabel* ConpLabel = nullptr;
    QTimer* Timer1 = nullptr;
    MsgExForm* result_dialog = nullptr;  // the window's MsgExForm
    ServoFileDialog OpenDialog1;
    ServoFileDialog SaveDialog1;

    // The window's client height at show and its outer (framed) height.
    static constexpr int DesignedClientHeight = 531;
    static constexpr int ShownOuterHeight = 480;
    static constexpr int FormWidth = 660;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_tool_bar();
    void build_work_panel();
    void build_status_bar();
    void place_frame();
    void place_bottom_rows();
    void fit_outer_height();
    void centre_on_screen();
    void update_port_help();
    template <class Transfer>
    void run_transfer(QPushButton* button, Transfer transfer);
    void report_error(const QString& title, const QString& text);

    AppSettings settings_;
    Editor editor_;
    std::unique_ptr<Port> port_;
    std::unique_ptr<EditorView> view_;
    std::filesystem::path settings_file_;
    bool shown_ = false;
    bool closed_ = false;
    bool outer_fitted_ = false;
    // The settings file existed but could not be read: it is not written
    // over at close, so nothing in it is lost.
    bool keep_settings_file_ = false;
};

}  // namespace kelvo::ui
