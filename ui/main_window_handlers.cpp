#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "texts/accessible_texts.h"
#include "texts/comparison_texts.h"
#include "texts/file_texts.h"
#include "texts/language.h"
#include "texts/launch_texts.h"
#include "texts/text_table.h"
#include "texts/window_sentences.h"
#include "texts/window_texts.h"
#include "ui/about_dialog.h"
#include "ui/compare_dialog.h"
#include "ui/editor_view.h"
#include "ui/main_window.h"
#include "ui/port_box.h"
#include "ui/progress_dialog.h"
#include "ui/restore_notice.h"
#include "ui/result_dialog.h"
#include "ui/widgets.h"

namespace kelvo::ui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

std::string local_path(const QString& name) { return QFile::encodeName(name).toStdString(); }

QString from_local_path(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// The wait cursor for as long as it lives.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

bool inside(const QObject* obj, const QObject* ancestor) {
    for (const QObject* o = obj; o != nullptr; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// How long a transfer runs before its progress dialog shows.
constexpr std::chrono::milliseconds ProgressDelay{300};

// Holds back the user's input to a window while a transfer runs, except in
// the progress dialog: nothing can change the editor, the port, the board
// or the language under the transfer, and transfers never overlap.
class InputBlocker : public QObject {
public:
    InputBlocker(QWidget* window, QWidget* allowed) : window_(window), allowed_(allowed) {
        qApp->installEventFilter(this);
    }
    ~InputBlocker() override { qApp->removeEventFilter(this); }
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Wheel:
            case QEvent::ContextMenu: return inside(watched, window_) && !inside(watched, allowed_);
            default: return false;
        }
    }

private:
    QWidget* window_;
    QWidget* allowed_;
};

// Sets the caption of a component that has one; false for those without.
bool set_caption(QObject* obj, const QString& text) {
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
    } else {
        return false;
    }
    return true;
}

}  // namespace

QString run_servo_file_dialog(QWidget* parent, const ServoFileDialog& dialog) {
    QFileDialog d(parent);
    d.setObjectName(dialog.name);
    // Qt's own dialog, which speaks the window's language (the desktop's
    // would speak the desktop's) and shows the backups in its side bar.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setNameFilter(dialog.filter);
    d.setDefaultSuffix(dialog.default_suffix);
    if (dialog.save) {
        // Overwriting an existing file is confirmed by the dialog itself.
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setFileMode(QFileDialog::AnyFile);
    } else {
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::ExistingFile);
    }
    if (!dialog.sidebar_folder.isEmpty() && QFileInfo(dialog.sidebar_folder).isDir()) {
        QList<QUrl> places = d.sidebarUrls();
        places.append(QUrl::fromLocalFile(dialog.sidebar_folder));
        d.setSidebarUrls(places);
    }
    if (!dialog.folder.isEmpty()) d.setDirectory(dialog.folder);
    if (!dialog.file_name.isEmpty()) d.selectFile(dialog.file_name);
    if (d.exec() != QDialog::Accepted) return {};
    const QStringList chosen = d.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

void MainWindow::report_error(const ErrorTexts& error) {
    dialogs_.report_error(qs(error.title), qs(error.text));
}

void MainWindow::on_first_show() {
    if (shown_) return;
    shown_ = true;

    // The connection labels and the maker's name move onto the status bar.
    for (QLabel* label : {connected_label_, disconnected_label_, maker_label_}) {
        const bool hidden = label->isHidden();
        const int x = label->x();
        label->setParent(status_bar_);
        label->move(x, scale_(3));
        label->setFixedHeight(scale_(StatusBarHeight) - scale_(4));
        label->setHidden(hidden);
    }

    // The editor takes the ordinary servo's ranges and the settings are
    // loaded; a file that is there but unreadable is reported once the
    // window is up.
    const SessionStart start = session_.start();
    if (start.problem.failed())
        QTimer::singleShot(0, this, [this, problem = start.problem] {
            report_error(settings_kept_error(problem, session_.settings().language));
        });

    // The work panel without the hidden panel, at the shown height.
    work_panel_->show();
    session_.editor().extended_panel_visible = false;
    view_->refresh();
    setFixedSize(scale_(WindowWidth), scale_(ShownOuterHeight));

    apply_language(session_.settings().language);

    // The stored rows; rows out of range show no row. Choosing them from code
    // runs no change handler.
    {
        const QSignalBlocker port_block(port_box_);
        const QSignalBlocker board_block(board_box_);
        const int port_row = session_.settings().link.port_row;
        const int board_row = session_.settings().link.board_row;
        port_box_->setCurrentIndex(port_row >= 0 && port_row < port_box_->count() ? port_row : -1);
        board_box_->setCurrentIndex(board_row >= 0 && board_row < board_box_->count() ? board_row : -1);
    }

    // The node address as two hex digits; a text other than the field's first
    // one ("25") runs the field's change handler, as an edit would.
    const QString node_text = qs(session_.node_address_text());
    if (node_address_edit_->text() != node_text) {
        node_address_edit_->setText(node_text);
        on_node_address_edited();
    }
    show_node_address_for_board();

    // One connection poll, as a tick. The command buttons then follow the
    // connection from the start, so that they never offer a transfer that
    // can only fail at once.
    on_connection_poll();
    update_command_buttons();
}

void MainWindow::on_close() {
    if (closed_) return;
    closed_ = true;
    connection_poll_->stop();
    const FileProblem problem = session_.finish();
    if (problem.failed())
        std::fprintf(stderr, "%s\n",
                     window_problem_line(file_problem_text(problem, LanguageEnglish)).c_str());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A transfer runs to its end, and its result is shown, before the
    // window closes.
    if (transfer_running_) {
        close_when_done_ = true;
        event->ignore();
        return;
    }
    if (!closed_ && ask_before_closing_ && !restore_offer_.empty() &&
        !ask(Question::CloseUnrestored, restore_offer_.string())) {
        event->ignore();
        return;
    }
    if (!closed_ && ask_before_closing_ && session_.unsaved_edits()) {
        view_->refresh();
        if (!ask(Question::Discard)) {
            event->ignore();
            return;
        }
    }
    on_close();
    event->accept();
}

bool MainWindow::ask(Question question, std::string_view file) {
    return confirm(question_texts(question, session_.settings().language, file));
}

bool MainWindow::confirm(const QuestionTexts& texts) {
    return dialogs_.confirm(qs(texts.title), qs(texts.question), qs(texts.yes), qs(texts.no));
}

void MainWindow::close_without_asking() {
    ask_before_closing_ = false;
    close();
}

void MainWindow::apply_language(int language) {
    // The check mark follows the language.
    const bool english = english_checked(language);
    english_item_->setChecked(english);
    chinese_item_->setChecked(!english);

    setWindowTitle(qs(text_in(TextTable, "UsbForm", language)));
    follow_qt_texts(language);

    // Every component of the window with a row gets its text; the editor's
    // controls get theirs through the model. The dialogs fill their own
    // controls when they are shown.
    for (QObject* obj : findChildren<QObject*>()) {
        if (inside(obj, result_dialog_) || inside(obj, compare_dialog_) || inside(obj, about_dialog_) ||
            view_->owns(obj))
            continue;
        const QString name = obj->objectName();
        if (name.isEmpty()) continue;
        const std::string text = text_in(TextTable, name.toStdString(), language);
        if (!text.empty()) set_caption(obj, qs(text));
    }
    for (QLabel* label : {disconnected_label_, connected_label_, maker_label_})
        label->resize(label->sizeHint().width(), label->height());
    compare_button_->setText(qs(text_in(WindowTexts, "CompareBtn", language)));
    node_address_edit_->setToolTip(qs(text_in(WindowTexts, "NodeAddrTip", language)));
    // The lists and the node address are named after their captions.
    for (auto [label, named] : {std::pair<QLabel*, QWidget*>{port_label_, port_box_},
                                {board_label_, board_box_},
                                {node_address_label_, node_address_edit_}})
        named->setAccessibleName(qs(caption_name(label->text().toStdString())));
    help_button_->setText(qs(text_in(WindowTexts, "HelpBtn", language)));
    about_item_->setText(qs(text_in(WindowTexts, "pAbout", language)));
    // The tool buttons' tooltips name the keys that press them.
    for (const auto& [button, keys] : tool_keys_)
        button->setToolTip(qs(key_tip_text(button->text().toStdString(),
                                           keys.toString(QKeySequence::NativeText).toStdString())));
    update_port_help();

    show_restore_offer();

    // The captions of the editor, with the ranges written in again.
    apply_editor_captions(session_.editor(), language);
    view_->set_language(language);
    view_->refresh();
    update_command_buttons();
}

void MainWindow::on_language_chosen(QAction* item) {
    const int language = item->data().toInt();
    if (session_.choose_language(language)) {
        apply_language(language);
    } else {
        // The item does not move the mark by itself.
        const bool english = english_checked(session_.settings().language);
        english_item_->setChecked(english);
        chinese_item_->setChecked(!english);
    }
}

QString MainWindow::choose_servo_file(ServoFileDialog& dialog) {
    LastFolder& last = session_.last_folder();
    dialog.folder = from_local_path(last.start_folder(local_path(dialog.file_name)));
    QString name = dialogs_.choose_file(this, dialog);
    if (name.isEmpty()) return {};
    dialog.file_name = name;
    // The folder is kept for the next run too; a state folder that cannot
    // be written only loses that.
    last.remember(local_path(name));
    return name;
}

void MainWindow::on_open_clicked() {
    const QString name = choose_servo_file(open_dialog_);
    if (name.isEmpty()) return;
    open_chosen_file(name);
}

bool MainWindow::open_chosen_file(const QString& name) {
    // A file that cannot be read, or is no servo file, changes nothing and
    // is reported.
    const FileResult read = session_.open_servo_file(local_path(name));
    if (read.ok) {
        view_->refresh();
        return true;
    }
    report_error(servo_file_error(ServoFileAction::Open, name.toStdString(), read.problem,
                                  session_.settings().language));
    return false;
}

bool MainWindow::open_servo_file(const QString& name) {
    if (transfer_running_ || closed_) return false;
    if (session_.unsaved_edits()) {
        view_->refresh();
        if (!ask(Question::OpenDiscard, name.toStdString())) return false;
    }
    // As if chosen in the Open dialog: its next showing starts with this
    // file, and its folder is kept for the file dialogs.
    open_dialog_.file_name = name;
    session_.last_folder().remember(local_path(name));
    return open_chosen_file(name);
}

void MainWindow::on_about_chosen() {
    const int language = session_.settings().language;
    const auto place = [](const std::filesystem::path& path, const std::filesystem::path& folder) {
        return path.empty() ? AboutPlace{} : AboutPlace{from_local_path(path), from_local_path(folder)};
    };
    AboutFacts facts;
    facts.settings = place(session_.settings_file(), session_.settings_file().parent_path());
    facts.backups = place(session_.backups_folder(), session_.backups_folder());
    facts.log = place(session_.log_file(), session_.log_file().parent_path());
    about_dialog_->open_folder = [this](const QString& folder) {
        if (dialogs_.open_folder(folder)) return;
        report_error(folder_not_opened_error(folder.toStdString(), session_.settings().language));
    };
    about_dialog_->set_contents(language, facts);
    dialogs_.show_about(*about_dialog_);
}

void MainWindow::on_save_clicked() {
    // Save commits the field being edited, as leaving it would; the tool
    // button itself takes no focus.
    commit_focused(session_.editor());
    view_->refresh();
    const QString name = choose_servo_file(save_dialog_);
    if (name.isEmpty()) return;
    const FileResult written = session_.save_servo_file(local_path(name));
    view_->refresh();
    if (!written.ok)
        report_error(servo_file_error(ServoFileAction::Save, name.toStdString(), written.problem,
                                      session_.settings().language));
}

TransferResult MainWindow::run_transfer(const QString& title, const Transfer& transfer) {
    TransferResult result;
    {
        const WaitCursor wait;
        result = run_in_background(title, transfer);
    }
    view_->refresh();
    // The connection as the transfer left it (an adapter pulled meanwhile),
    // before a result dialog offers what needs it.
    on_connection_poll();
    return result;
}

bool MainWindow::close_for_signal() {
    if (!close_when_done_ || ask_before_closing_) return false;
    // A signal ends the program: no dialog waits for an answer.
    close();
    return true;
}

bool MainWindow::close_if_asked() {
    if (!close_when_done_) return false;
    // Asked once: if the user keeps the window after all (unsaved edits),
    // the next transfer does not close it.
    close_when_done_ = false;
    close();
    return true;
}

void MainWindow::write_servo(bool without_backup) {
    const QString title = write_button_->text();
    const TransferResult result = run_transfer(title, [this, without_backup](TransferControl& control) {
        return without_backup ? session_.write_config_anyway(&control) : session_.write_config(&control);
    });
    if (close_for_signal()) return;
    if (session_.write_held_for_backup()) {
        // Nothing was written: the servo's block could not be kept first.
        if (close_if_asked()) return;
        if (confirm(no_backup_question(session_.last_backup().problem, session_.settings().language)))
            write_servo(true);
        return;
    }
    // A failed Write that reached the servo can be undone with the block the
    // Write read before it began; the offer stays in the window.
    const BackupResult& backup = session_.last_backup();
    const bool offer = result.kind != ResultSuccess && backup.ok &&
                       result.reason.write.outcome != WriteOutcome::Nothing &&
                       result.reason.write.outcome != WriteOutcome::NotWrite;
    if (offer) offer_restore(backup.file);
    const int choice = show_result(title, result.kind, result.reason, offer ? &restore_offer_ : nullptr);
    if (close_if_asked()) return;
    if (offer && choice == ResultDialog::RestoreChosen) restore_offered();
}

void MainWindow::offer_restore(const std::filesystem::path& backup) {
    restore_offer_ = backup;
    show_restore_offer();
}

void MainWindow::show_restore_offer() {
    restore_notice_->show_backup(restore_offer_, session_.settings().language, session_.last_connected());
}

void MainWindow::restore_offered() {
    for (;;) {
        if (restore_offer_.empty() || !session_.last_connected()) return;
        const std::filesystem::path backup = restore_offer_;
        // The servo's block goes into the editor too: edits not yet saved,
        // read or written would be lost.
        if (session_.unsaved_edits()) {
            view_->refresh();
            if (!ask(Question::Restore, backup.string())) return;
        }
        // The adapter may have been unplugged and plugged in again: a poll
        // closes a port whose device has gone, the next one opens it anew.
        on_connection_poll();
        if (!session_.port().port_open()) on_connection_poll();
        const int language = session_.settings().language;
        const QString title = qs(text_in(WindowTexts, "Restore", language));
        const TransferResult result = run_transfer(title, [this, backup](TransferControl& control) {
            return session_.restore_backup(backup, &control);
        });
        if (close_for_signal()) return;
        if (result.kind == ResultSuccess) {
            offer_restore({});
            show_result(title, result.kind, result.reason, nullptr,
                        qs(restored_text(backup.string(), language)));
            close_if_asked();
            return;
        }
        // The offer stays, in the dialog and in the window.
        const int choice = show_result(title, result.kind, result.reason, &backup);
        if (close_if_asked()) return;
        if (choice != ResultDialog::RestoreChosen) return;
    }
}

void MainWindow::on_dismiss_restore() {
    if (restore_offer_.empty()) return;
    if (ask(Question::Dismiss, restore_offer_.string())) offer_restore({});
}

TransferResult MainWindow::run_in_background(const QString& title, const Transfer& transfer) {
    TransferControl control;
    TransferResult result;
    std::atomic<bool> done{false};
    transfer_running_ = true;
    connection_poll_->stop();

    ProgressDialog progress(control, session_.settings().language, this);
    progress.setWindowTitle(title);
    const InputBlocker blocker(this, &progress);
    QEventLoop loop;
    std::thread worker([&] {
        result = transfer(control);
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // A healthy transfer ends before the dialog would show, so it never
    // flickers up.
    QTimer show_later;
    show_later.setSingleShot(true);
    connect(&show_later, &QTimer::timeout, &progress, [&] {
        if (!done) progress.show();
    });
    show_later.start(int(ProgressDelay.count()));
    QTimer refresh;
    connect(&refresh, &QTimer::timeout, &progress, &ProgressDialog::refresh);
    refresh.start(50);
    while (!done) {
        loop.exec();
        // The loop also ends when the application is told to quit; the
        // transfer still runs to its end first.
        if (!done) {
            worker.join();
            break;
        }
    }
    if (worker.joinable()) worker.join();
    progress.hide();

    transfer_running_ = false;
    connection_poll_->start();
    return result;
}
void MainWindow::on_read_clicked() {
    const QString title = read_button_->text();
    const TransferResult result =
        run_transfer(title, [this](TransferControl& control) { return session_.read_config(&control); });
    if (close_for_signal()) return;
    show_result(title, result.kind, result.reason);
    close_if_asked();
}

void MainWindow::on_write_clicked() { write_servo(false); }

void MainWindow::on_init_clicked() {
    // The protection settings go to the servo too, though the window does not
    // show them: the user confirms first.
    if (!ask(Question::Initialize)) return;
    const QString title = init_button_->text();
    const TransferResult result =
        run_transfer(title, [this](TransferControl& control) { return session_.init_config(&control); });
    if (close_for_signal()) return;
    show_result(title, result.kind, result.reason);
    close_if_asked();
}

void MainWindow::on_compare_clicked() {
    const QString caption = compare_button_->text();
    Session::ServoComparison comparison;
    {
        const WaitCursor wait;
        run_in_background(caption, [this, &comparison](TransferControl& control) {
            comparison = session_.compare_with_servo(&control);
            return comparison.read;
        });
    }
    // The field being edited was committed, as for a Write.
    view_->refresh();
    if (close_for_signal()) return;
    const int language = session_.settings().language;
    if (comparison.read.kind != ResultSuccess) {
        show_result(caption, comparison.read.kind, comparison.read.reason);
    } else {
        QStringList lines;
        for (const std::string& line : comparison_lines(comparison.comparison, session_.editor(), language))
            lines.push_back(qs(line));
        compare_dialog_->set_comparison(qs(text_in(WindowTexts, "Compare.Title", language)),
                                        qs(text_in(WindowTexts, "Compare.Heading", language)), lines,
                                        qs(text_in(TextTable, "OkBtn", language)),
                                        !comparison.comparison.changes_nothing());
        dialogs_.show_comparison(*compare_dialog_);
    }
    close_if_asked();
}

int MainWindow::show_result(const QString& text, int kind, const TransferFailure& reason,
                            const std::filesystem::path* restorable, const QString& line) {
    const int language = session_.settings().language;
    result_dialog_->set_result(text, language, kind, reason);
    if (!line.isEmpty()) result_dialog_->add_line(line);
    if (restorable != nullptr) {
        result_dialog_->offer_restore(qs(backup_kept_text(restorable->string(), language)),
                                      qs(text_in(WindowTexts, "Restore", language)));
        update_command_buttons();
    }
    return dialogs_.show_result(*result_dialog_);
}

void MainWindow::on_connection_poll() {
    const ConnectionChange change = session_.poll_connection();
    update_port_help();
    if (!change.changed) return;
    connected_label_->setVisible(change.connected);
    disconnected_label_->setVisible(!change.connected);
    update_command_buttons();
}

void MainWindow::update_command_buttons() {
    const bool connected = session_.last_connected();
    const Board* board = session_.board();
    const bool no_init = board != nullptr && !initialize_allowed(*board);
    read_button_->setEnabled(connected);
    write_button_->setEnabled(connected);
    compare_button_->setEnabled(connected);
    init_button_->setEnabled(connected && !no_init);
    const int language = session_.settings().language;
    const QString hint = no_init ? qs(text_in(WindowTexts, "CanInitHint", language)) : QString();
    if (init_button_->toolTip() != hint) init_button_->setToolTip(hint);
    // A Restore, offered in the window and in the result dialog, needs the
    // adapter as well.
    result_dialog_->enable_restore(
        connected, connected ? QString() : qs(text_in(WindowTexts, "RestoreNeedsAdapter", language)));
    show_restore_offer();
}

void MainWindow::on_port_chosen(int row) {
    session_.select_port(row);
    update_port_help();
}

void MainWindow::on_board_chosen(int row) {
    session_.select_board(row);
    show_node_address_for_board();
    update_command_buttons();
}

void MainWindow::show_node_address_for_board() {
    const bool can = session_.board() != nullptr && session_.board()->can_envelope;
    node_address_edit_->setEnabled(can);
    node_address_edit_->setVisible(can);
    node_address_label_->setVisible(can);
}

void MainWindow::on_node_address_edited() {
    session_.take_node_address_text(node_address_edit_->text().toStdString());
}

void MainWindow::show_node_address_in_use() {
    const QString in_use = qs(session_.node_address_text());
    if (node_address_edit_->text() != in_use) node_address_edit_->setText(in_use);
}

// Tooltips that tell which device a COM number stands for and why it did not
// open; they change nothing else the window shows.
void MainWindow::update_port_help() {
    const auto set_tip = [](QWidget* widget, const std::string& text) {
        const QString tip = qs(text);
        if (widget->toolTip() != tip) widget->setToolTip(tip);
    };
    const int language = session_.settings().language;
    set_tip(port_box_, session_.port_box_help(language));
    std::vector<QString> marks;
    for (int row = 0; row < port_box_->count(); ++row) marks.push_back(qs(session_.port_box_item(row)));
    mark_port_rows(port_box_, marks);
    set_tip(disconnected_label_, session_.open_failure_help(language));
    set_tip(connected_label_, session_.open_port_help(language));
}

void MainWindow::follow_qt_texts(int language) {
    const bool chinese = language == LanguageChinese;
    QLocale::setDefault(chinese ? QLocale(QLocale::Chinese, QLocale::China) : start_locale_);
    if (chinese && qt_texts_ == nullptr) {
        auto* texts = new QTranslator(this);
        const QString folder = dialogs_.qt_translations.isEmpty()
                                   ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                                   : dialogs_.qt_translations;
        // Without the file (qt6-translations-l10n) Qt speaks English.
        if (!texts->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            delete texts;
            return;
        }
        qt_texts_ = texts;
    }
    if (qt_texts_ == nullptr || chinese == qt_texts_installed_) return;
    if (chinese)
        QCoreApplication::installTranslator(qt_texts_);
    else
        QCoreApplication::removeTranslator(qt_texts_);
    qt_texts_installed_ = chinese;
}

}  // namespace kelvo::ui
