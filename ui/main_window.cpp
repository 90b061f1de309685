#include "ui/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "session/backups.h"
#include "texts/file_texts.h"
#include "texts/language.h"
#include "texts/launch_texts.h"
#include "texts/text_table.h"
#include "ui/about_dialog.h"
#include "ui/accessibility.h"
#include "ui/editor_view.h"
#include "ui/file_actions.h"
#include "ui/link_choices.h"
#include "ui/presets_menu.h"
#include "ui/qt_strings.h"
#include "ui/recent_files_menu.h"
#include "ui/restore_offer.h"
#include "ui/servo_commands.h"
#include "ui/theme_choice.h"
#include "ui/tool_bar.h"
#include "ui/transfer_runner.h"
#include "ui/widgets.h"
#include "ui/window_controls.h"
#include "ui/window_title.h"

namespace kelvo::ui {

namespace {

// Whether obj sits on one of the window's dialogs, which fill their own
// controls when they are shown.
bool on_dialog(const QObject* obj) {
    for (const QObject* o = obj; o != nullptr; o = o->parent())
        if (qobject_cast<const QDialog*>(o) != nullptr) return true;
    return false;
}

// Sets the caption of a component that has one.
void set_caption(QObject* obj, const QString& text) {
    if (auto* b = qobject_cast<QAbstractButton*>(obj)) {
        b->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(obj)) {
        l->setText(text);
    } else if (auto* a = qobject_cast<QAction*>(obj)) {
        a->setText(text);
    } else if (auto* m = qobject_cast<QMenu*>(obj)) {
        m->setTitle(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(obj)) {
        g->setTitle(text);
    } else if (auto* w = qobject_cast<QWidget*>(obj); w != nullptr && w->isWindow()) {
        w->setWindowTitle(text);
    }
}

}  // namespace

MainWindow::MainWindow(Session& session, WindowDialogs dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      session_(session),
      dialogs_(std::move(dialogs)),
      qt_texts_(dialogs_.qt_translations) {
    // Before any widget is asked about, so that every one gets the window's
    // account.
    install_accessibility();
    name_control(this, WindowControl::MainWindow);
    setWindowTitle(designed_text(WindowControl::MainWindow));
    QScreen* opens_on = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (opens_on != nullptr)
        scale_ = choose_window_scale(desktop_font_pixels(opens_on), opens_on->availableGeometry().size(),
                                     QSize(WindowWidth, ShownOuterHeight));
    setFont(kelvo_font(scale_.font_pixels));
    use_standard_dialogs(dialogs_, this);

    // The client area the window is built with; the first show shortens it.
    setFixedSize(scale_(WindowWidth), scale_(DesignedClientHeight));

    // The parts, in the order Tab goes through their controls; the dialogs
    // after the window's own controls.
    transfers_ = new TransferRunner(session_, this, dialogs_);
    tool_bar_ = new ToolBar(this, scale_);
    recent_ = new RecentFilesMenu(session_, tool_bar_->open_button(), this, scale_);
    presets_ = new PresetsMenu(session_, tool_bar_->presets_button(), this);
    theme_ = new ThemeChoice(session_, tool_bar_->view_button(), this);
    title_ = new WindowTitle(session_, this);
    build_work_panel();
    connection_ = new ConnectionBar(session_, this, link_->port_box(), scale_);
    // The wheel changes a list only once the user has gone into it.
    for (QComboBox* box : findChildren<QComboBox*>()) wheel_only_with_focus(box);
    transfers_->make_dialog();
    commands_->make_dialog(this);
    about_dialog_ = new AboutDialog(this);
    files_ = new FileActions(session_, this, *view_, *transfers_, dialogs_);
    frame_look_ = new QTimer(this);
    frame_look_->setInterval(100);
    connect_parts();

    place_frame();
}

MainWindow::~MainWindow() {
    connection_->stop();
    // The view goes first, so that no widget taken down after it can reach
    // the editor through it.
    view_.reset();
}

void MainWindow::build_work_panel() {
    work_panel_ = new Panel(this);
    name_control(work_panel_, WindowControl::WorkPanel);
    work_panel_->setGeometry(scale_.rect(0, ToolBarHeight, WindowWidth, 485));
    work_panel_->installEventFilter(this);
    link_ = new LinkChoices(session_, work_panel_, scale_);

    // The extended parameters: built like the rest, and hidden by the show
    // handler for the whole run.
    extended_panel_ = new Panel(work_panel_);
    name_control(extended_panel_, WindowControl::ExtendedPanel);
    extended_panel_->setGeometry(scale_.rect(0, 226, 657, 150));
    view_ = std::make_unique<EditorView>(session_.editor(), work_panel_, extended_panel_, this, scale_);

    // After the editor, so that Tab reaches them last.
    commands_ = new ServoCommands(session_, work_panel_, scale_, *transfers_, dialogs_);
    restore_ = new RestoreOffer(session_, work_panel_, scale_, *view_, *transfers_, dialogs_);
}

void MainWindow::connect_parts() {
    connect(tool_bar_, &ToolBar::open_chosen, files_, &FileActions::open_chosen);
    connect(tool_bar_, &ToolBar::save_chosen, files_, &FileActions::save_chosen);
    connect(tool_bar_, &ToolBar::language_chosen, this, &MainWindow::on_language_chosen);
    connect(tool_bar_, &ToolBar::about_chosen, this, &MainWindow::on_about_chosen);
    // Nothing starts from a key while a transfer runs.
    tool_bar_->keys_allowed = [this] { return !transfers_->running(); };
    recent_->keys_allowed = tool_bar_->keys_allowed;
    connect(recent_, &RecentFilesMenu::file_chosen, files_, &FileActions::open_recent_file);
    connect(presets_, &PresetsMenu::preset_chosen, files_, &FileActions::open_preset);
    connect(presets_, &PresetsMenu::save_chosen, files_, &FileActions::save_as_preset);
    connect(presets_, &PresetsMenu::folder_chosen, files_, &FileActions::open_presets_folder);

    connect(link_, &LinkChoices::port_chosen, connection_, &ConnectionBar::show_port_help);
    connect(link_, &LinkChoices::port_chosen, title_, &WindowTitle::refresh);
    connect(link_, &LinkChoices::board_chosen, this, &MainWindow::show_connection_state);
    connect(connection_, &ConnectionBar::connection_changed, this, &MainWindow::show_connection_state);

    // The poll waits for a transfer; the editor shows what the transfer
    // left, and the connection as it left it.
    connect(transfers_, &TransferRunner::started, connection_, &ConnectionBar::pause);
    connect(transfers_, &TransferRunner::stopped, connection_, &ConnectionBar::resume);
    connect(transfers_, &TransferRunner::ended, this, [this](bool poll) {
        view_->refresh();
        if (poll) connection_->poll();
    });

    connect(commands_, &ServoCommands::backup_left, restore_, &RestoreOffer::offer);
    connect(commands_, &ServoCommands::servo_written, restore_, &RestoreOffer::servo_written);
    connect(commands_, &ServoCommands::editor_committed, this, [this] { view_->refresh(); });
    connect(commands_, &ServoCommands::restore_chosen, restore_, &RestoreOffer::restore);
    connect(restore_, &RestoreOffer::poll_wanted, connection_, &ConnectionBar::poll);

    // A window manager may frame the window without moving or resizing it,
    // so the frame is looked for a few times after the window is mapped.
    connect(frame_look_, &QTimer::timeout, this, [this] {
        fit_outer_height();
        if (outer_fitted_ || ++frame_looks_ >= 30) frame_look_->stop();
    });
}

void MainWindow::on_first_show() {
    if (shown_) return;
    shown_ = true;
    connection_->settle_labels();

    // The editor takes the ordinary servo's ranges and the settings are
    // loaded; a file that is there but unreadable is reported once the
    // window is up.
    const SessionStart start = session_.start();
    // The colours before anything is drawn.
    theme_->apply();
    if (start.problem.failed())
        QTimer::singleShot(0, this, [this, problem = start.problem] {
            report_error(dialogs_, settings_kept_error(problem, session_.settings().language));
        });

    // The work panel without the hidden panel, at the shown height.
    work_panel_->show();
    session_.editor().extended_panel_visible = false;
    view_->refresh();
    setFixedSize(scale_(WindowWidth), scale_(ShownOuterHeight));

    apply_language(session_.settings().language);
    link_->show_stored();

    // One connection poll, as a tick. The command buttons then follow the
    // connection from the start, so that they never offer a transfer that
    // can only fail at once.
    connection_->poll();
    show_connection_state();
    title_->start();
}

void MainWindow::on_close() {
    if (closed_) return;
    closed_ = true;
    connection_->stop();
    title_->stop();
    const FileProblem problem = session_.finish();
    if (problem.failed())
        std::fprintf(stderr, "%s\n",
                     window_problem_line(file_problem_text(problem, LanguageEnglish)).c_str());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A transfer runs to its end, and its result is shown, before the
    // window closes.
    if (transfers_->hold_close(!ask_before_closing_)) {
        event->ignore();
        return;
    }
    const int language = session_.settings().language;
    if (!closed_ && ask_before_closing_ && !restore_->backup().empty() &&
        !confirm(dialogs_,
                 question_texts(Question::CloseUnrestored, language, restore_->backup().string()))) {
        event->ignore();
        return;
    }
    if (!closed_ && ask_before_closing_ && session_.unsaved_edits()) {
        view_->refresh();
        if (!confirm(dialogs_, question_texts(Question::Discard, language))) {
            event->ignore();
            return;
        }
    }
    on_close();
    event->accept();
}

void MainWindow::close_without_asking() {
    ask_before_closing_ = false;
    close();
}

bool MainWindow::open_servo_file(const QString& name) { return !closed_ && files_->open_servo_file(name); }

void MainWindow::apply_language(int language) {
    tool_bar_->mark_language(language);
    title_->show(language);
    qt_texts_.follow(language);

    // Every component of the window with a row gets its text; the editor's
    // controls get theirs through the model.
    for (QObject* obj : findChildren<QObject*>()) {
        if (on_dialog(obj) || view_->owns(obj)) continue;
        const QString name = obj->objectName();
        if (name.isEmpty()) continue;
        const std::string text = text_in(TextTable, name.toStdString(), language);
        if (!text.empty()) set_caption(obj, qs(text));
    }
    connection_->fit_labels();
    commands_->show_language(language);
    link_->show_language(language);
    tool_bar_->show_language(language);
    recent_->show_language(language);
    presets_->show_language(language);
    theme_->show_language(language);
    connection_->show_port_help();
    restore_->show();

    // The captions of the editor, with the ranges written in again.
    apply_editor_captions(session_.editor(), language);
    view_->set_language(language);
    view_->refresh();
    show_connection_state();
}

void MainWindow::on_language_chosen(int language) {
    if (session_.choose_language(language))
        apply_language(language);
    else
        tool_bar_->mark_language(session_.settings().language);  // the item does not move the mark itself
}

void MainWindow::on_about_chosen() {
    const auto place = [](const std::filesystem::path& path, const std::filesystem::path& folder) {
        return path.empty() ? AboutPlace{} : AboutPlace{from_local_path(path), from_local_path(folder)};
    };
    AboutFacts facts;
    facts.settings = place(session_.settings_file(), session_.settings_file().parent_path());
    facts.backups = place(session_.backups_folder(), session_.backups_folder());
    facts.log = place(session_.log_file(), session_.log_file().parent_path());
    about_dialog_->open_folder = [this](const QString& folder) {
        if (dialogs_.open_folder(folder)) return;
        report_error(dialogs_, folder_not_opened_error(folder.toStdString(), session_.settings().language));
    };
    about_dialog_->set_contents(session_.settings().language, facts);
    dialogs_.show_about(*about_dialog_);
}

void MainWindow::show_connection_state() {
    commands_->show_connection();
    transfers_->show_connection();
    restore_->show();
}

}  // namespace kelvo::ui
