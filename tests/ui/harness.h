// A session and its main window for tests: the settings file in a temporary
// folder, a fake serial device, and stand-ins for every dialog the window
// would show. Controls are found as a user's tools find them: by name.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session/session.h"
#include "tests/support/fake_adapter.h"
#include "tests/support/fake_serial.h"
#include "ui/editor_view.h"
#include "ui/main_window.h"

namespace kelvo::test {

struct ShownResult {
    QString caption;
    QString line;
    QString button;
    QString reason;      // the reason under the line, "" when none is shown
    QString reason_tip;  // its tooltip: the whole path of a backup it shows elided
    QSize size;          // the dialog's client size
    int image = -1;
    bool restore_offered = false;  // the Restore button was shown
    bool restore_enabled = false;  // ... and could be pressed
    QString restore_tooltip;
};

struct ShownComparison {
    QString caption;
    QString heading;  // "" when hidden
    QStringList lines;
    QString button;
};

struct ReportedError {
    QString title;
    QString text;
    BoxKind kind = BoxKind::Error;  // the box's icon: critical or warning
};

class Harness {
public:
    Harness();
    ~Harness();  // the window goes first, then the session

    std::filesystem::path folder() const;
    // folder()/kelvo.dat, or settings_path when a test sets it before make()
    // (two windows over one settings file).
    std::filesystem::path settings_file() const;
    std::filesystem::path settings_path;
    void write_settings(const std::string& bytes) const;
    std::string read_settings() const;
    bool settings_exist() const;
    // The user's state folder the session is given; folder()/state unless a
    // test sets another before make().
    std::filesystem::path state_folder;
    // Where Write keeps its backups; folder()/backups unless a test sets
    // another before make().
    std::filesystem::path backups_folder;
    // Where the window looks for Qt's own translations; "" for Qt's folder.
    QString qt_translations;
    // Where the port box reads its device facts; /sys and /dev unless a test
    // puts a tree there (tests/support/fake_sysfs.h).
    DeviceRoots device_roots;

    // Builds the session (with a fake device, or the POSIX device when
    // posix_device) and the window over it, with the dialogs replaced; shows
    // the window unless told not to.
    ui::MainWindow& make(bool show = true, bool posix_device = false);
    ui::MainWindow& window() { return *window_; }
    Session& session() { return *session_; }
    Editor& editor() { return session_->editor(); }
    ui::EditorView& view();
    FakeSerial& fake() { return *fake_; }

    // The window's control of that name; a test failure when there is none.
    template <class T = QWidget>
    T* find(const char* name) const {
        T* found = window_->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) missing(name);
        return found;
    }

    // The fake device answers every request as a well-behaved adapter with
    // the simulator's servo (the reference block, adapter 05): the shared
    // simulated adapter of tests/support, which a test may tell to
    // misbehave.
    testing::SimulatedAdapter& answer_as_adapter();

    // Waits until the connection poll has run once more on its own.
    void tick();
    // Closes the window as its close box would.
    void close();

    // What the dialogs did. choices are taken in order by the file chooser
    // ("" cancels); every showing is recorded.
    std::vector<ShownResult> results;
    std::vector<ShownComparison> comparisons;
    std::vector<ReportedError> errors;
    std::deque<QString> choices;
    std::vector<ui::ServoFileDialog> dialogs_shown;
    // Set to run the result dialog modally, as the window does, after
    // recording it.
    bool run_result_dialog = false;
    // Called when a result dialog has been recorded, before it is answered.
    std::function<void(const ShownResult&)> on_result;
    // Whether the stand-in presses Restore when the dialog offers it and the
    // button can be pressed (after on_result).
    bool press_restore = false;
    // Every question the window asked, with its title, and the answer the
    // stand-in gives (Yes by default); on_question, when set, gives it
    // instead.
    std::vector<QString> questions;
    std::vector<QString> question_titles;
    bool answer = true;
    std::function<bool(const QString& question)> on_question;
    // The name Save as Preset asks for: names are taken in order (none
    // left cancels), and every asking is recorded with the text it started
    // with. With real_name_dialog the window's own dialog is shown instead,
    // for a test to type into.
    std::deque<QString> names;
    std::vector<QString> names_asked;
    bool real_name_dialog = false;
    // The presets the session is given: folder()/presets for the user's,
    // folder()/shipped for the shipped ones, unless a test sets others
    // before make(). And the open windows' folder: none unless a test sets
    // one.
    PresetFolders presets;
    std::filesystem::path windows_folder;
    // The About box: shown (not modally) for on_about to look at and press
    // its buttons, then hidden. The folders its buttons asked to open, and
    // whether the stand-in says they opened.
    std::function<void(ui::AboutDialog&)> on_about;
    int abouts_shown = 0;
    std::vector<QString> folders_opened;
    bool folders_open = true;

private:
    static void missing(const char* name);

    QTemporaryDir dir_;
    std::unique_ptr<testing::SimulatedAdapter> adapter_;  // outlives the session that writes to it
    FakeSerial* fake_ = nullptr;
    std::unique_ptr<Session> session_;
    std::unique_ptr<ui::MainWindow> window_;
};

// Whether the result's reason names path: whole, or elided in the middle
// (its file name whole) with the whole path in the tooltip.
bool names_path(const ShownResult& result, const std::filesystem::path& path);

// The caption of the window's control of that name (button, label, action).
QString text_of(ui::MainWindow& window, const char* name);

// Puts the focus in a field with a click, as a user does, and types text
// over what it holds. The field keeps the focus.
// A path of the core's as the window passes it to Qt, and as the window
// shows it in a sentence: with the system's own separators.
QString qpath(const std::filesystem::path& path);
QString shown(const std::filesystem::path& path);

// Makes the window the active one, as a click on it would, and waits until
// it is (a test failure when it never is).
void activate(QWidget& window);

void type_into(QLineEdit* field, const QString& text);
// The same, then Tab to the next field, as a user leaves a value typed.
void type_and_leave(QLineEdit* field, const QString& text);

}  // namespace kelvo::test

// The Windows build links every window test into one program
// (tests/windows_tests.cmake); there each file's QTEST_MAIN defines a
// function of its own, which KELVO_GUI_MAIN names. (A macro given on the
// command line under another name, so that the precompiled Qt headers still
// apply.)
#ifdef KELVO_GUI_MAIN
#define main KELVO_GUI_MAIN
#endif
