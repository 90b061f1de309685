// The main window: tool bar, work panel with the parameter editor, port and
// board selectors, the command buttons and the status bar.
//
// A view over a Session, which owns the settings, the editor and the port
// and holds every policy; the session outlives the window. Every control
// carries its design name as objectName (ui/window_controls.h), which is how
// tests, the screenshots and the language switch find it. The dialogs the
// window would show come from WindowDialogs, so that tests can stand in for
// them.
//
// The window is made of parts, each with one job and its own connections:
// ToolBar (ui/tool_bar.h) with the menus RecentFilesMenu
// (ui/recent_files_menu.h), PresetsMenu (ui/presets_menu.h) and ThemeChoice
// (ui/theme_choice.h), LinkChoices (ui/link_choices.h), the editor's
// EditorView, ServoCommands (ui/servo_commands.h), RestoreOffer
// (ui/restore_offer.h), ConnectionBar (ui/connection_bar.h), TransferRunner
// (ui/transfer_runner.h), FileActions (ui/file_actions.h) and WindowTitle
// (ui/window_title.h). The window
// makes them, wires them to each other in connect_parts(), and keeps what is
// the whole window's: its first show, its close, the language, the About box
// and its frame (main_window_frame.cpp).
#pragma once

#include <QWidget>
#include <memory>

#include "session/session.h"
#include "ui/connection_bar.h"
#include "ui/qt_texts.h"
#include "ui/window_dialogs.h"
#include "ui/window_scale.h"

class QTimer;

namespace kelvo::ui {

class AboutDialog;
class EditorView;
class FileActions;
class LinkChoices;
class PresetsMenu;
class RecentFilesMenu;
class RestoreOffer;
class ServoCommands;
class ThemeChoice;
class ToolBar;
class TransferRunner;
class WindowTitle;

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
    // window, as FileActions::open_servo_file does; false once the window
    // has closed.
    bool open_servo_file(const QString& name);

    // The window's client height as built, before the first show shortens
    // it, and its outer (framed) height once shown. Designed pixels: the
    // window is drawn at scale() of them.
    static constexpr int DesignedClientHeight = 531;
    static constexpr int ShownOuterHeight = 480;
    static constexpr int WindowWidth = 660;
    static constexpr int ToolBarHeight = 22;
    static constexpr int StatusLineHeight = ConnectionBar::LineHeight;
    static constexpr int StatusBarHeight = ConnectionBar::BarHeight;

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
    // The work panel and what sits on it, in the order Tab goes through
    // them: the port and board row, the editor, the command buttons, the
    // restore notice.
    void build_work_panel();
    // Every connection between the parts.
    void connect_parts();

    // Once, before the window first shows: loads the settings, applies the
    // language, selects the stored rows and polls the connection.
    void on_first_show();
    // Once, as the window closes: saves the settings if they changed and
    // closes the port.
    void on_close();
    // Gives every control with a text-table row its text in language, each
    // part the words of its own, and the editor its captions.
    void apply_language(int language);
    // A language menu item was chosen.
    void on_language_chosen(int language);
    // Help > About Kelvo: the About box, filled in the language in use.
    void on_about_chosen();
    // What follows the connection and the board: the command buttons, the
    // result dialog's Restore and the restore notice.
    void show_connection_state();

    // --- Frame (main_window_frame.cpp) ---
    void place_frame();
    void place_bottom_rows();
    void fit_outer_height();
    void centre_on_screen();

    Session& session_;
    WindowDialogs dialogs_;
    WindowScale scale_;
    QtTexts qt_texts_;
    bool shown_ = false;
    bool closed_ = false;
    bool ask_before_closing_ = true;
    bool outer_fitted_ = false;
    // Looks for the frame after the first show, up to 30 times.
    QTimer* frame_look_ = nullptr;
    int frame_looks_ = 0;

    // The parts, children of the window (but the view, deleted by the
    // destructor before the widgets it serves).
    TransferRunner* transfers_ = nullptr;
    ToolBar* tool_bar_ = nullptr;
    RecentFilesMenu* recent_ = nullptr;
    PresetsMenu* presets_ = nullptr;
    ThemeChoice* theme_ = nullptr;
    WindowTitle* title_ = nullptr;
    QWidget* work_panel_ = nullptr;
    LinkChoices* link_ = nullptr;
    QWidget* extended_panel_ = nullptr;  // the hidden panel of extended parameters
    std::unique_ptr<EditorView> view_;
    ServoCommands* commands_ = nullptr;
    RestoreOffer* restore_ = nullptr;
    ConnectionBar* connection_ = nullptr;
    FileActions* files_ = nullptr;
    AboutDialog* about_dialog_ = nullptr;
};

}  // namespace kelvo::ui
