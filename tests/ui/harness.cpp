/*
 * Builds a main window on a session inside a temporary folder and answers its dialogs from values
 * a test sets beforehand. make() copies the harness's paths and options into the session, then
 * gives the window callbacks that record what each dialog was asked and return a prepared answer.
 * Tests click and type in the window, then read the recorded lists. Paths and options therefore
 * have to be set before make(), and answer_as_adapter() comes after it, since it attaches to the
 * fake device made there.
 */
#include "harness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "link/system_serial.h"
#include "tests/support/temp_dir.h"
#include "ui/about_dialog.h"
#include "ui/compare_dialog.h"
#include "ui/qt_strings.h"
#include "ui/result_dialog.h"

namespace kelvo::test {

Harness::Harness() {
    QVERIFY(dir_.isValid());
    state_folder = folder() / "state";
    backups_folder = folder() / "backups";
    presets = {folder() / "presets", folder() / "shipped"};
}

// The window was built on *session_, so it goes first, while the session still exists.
Harness::~Harness() {
    window_.reset();
    session_.reset();
}

std::filesystem::path Harness::folder() const { return dir_.path().toStdString(); }

std::filesystem::path Harness::settings_file() const {
    return settings_path.empty() ? folder() / "kelvo.dat" : settings_path;
}

void Harness::write_settings(const std::string& bytes) const { testing::put(settings_file(), bytes); }

std::string Harness::read_settings() const { return testing::file_text(settings_file()); }

bool Harness::settings_exist() const { return std::filesystem::exists(settings_file()); }

// With posix_device no fake is made, so fake_ is not set and answer_as_adapter() cannot be used.
ui::MainWindow& Harness::make(bool show, bool posix_device) {
    SessionOptions options;
    options.settings_file = settings_file();
    options.ports_parent = folder();
    options.backups_folder = backups_folder;
    options.state_folder = state_folder;
    options.presets = presets;
    options.windows_folder = windows_folder;
    options.device_roots = device_roots;
    options.decimal_separator = '.';
    if (posix_device) {
        options.device = make_system_serial();
    } else {
        auto device = std::make_unique<FakeSerial>();
        // The session takes ownership through the options; this borrowed pointer, taken before the
        // move, is how tests still reach the device.
        fake_ = device.get();
        options.device = std::move(device);
    }
    session_ = std::make_unique<Session>(std::move(options));

    ui::WindowDialogs dialogs;
    dialogs.show_result = [this](ui::ResultDialog& d) {
        auto* line = d.findChild<QLabel*>(QStringLiteral("MsgLabel"));
        auto* reason = d.findChild<QLabel*>(QStringLiteral("ReasonLabel"));
        auto* ok = d.findChild<QAbstractButton*>(QStringLiteral("OkBtn"));
        auto* restore = d.findChild<QAbstractButton*>(QStringLiteral("RestoreBtn"));
        // The dialog is not on screen yet, so isVisible() would be false for all its children;
        // isHidden() tells only whether a part was hidden on purpose.
        const bool offered = restore != nullptr && !restore->isHidden();
        const bool has_reason = reason != nullptr && !reason->isHidden();
        results.push_back({d.windowTitle(), line ? line->text() : QString(), ok ? ok->text() : QString(),
                           has_reason ? reason->text() : QString(),
                           has_reason ? reason->toolTip() : QString(), d.size(), d.icon_index, offered,
                           offered && restore->isEnabled(), restore ? restore->toolTip() : QString()});
        // The hook runs before the flags below are read, so it can still choose how this dialog is
        // answered.
        if (on_result) on_result(results.back());
        if (run_result_dialog) return d.exec();
        // press_restore counts only when a user could press the button: hidden or disabled, the
        // dialog is just accepted.
        const bool pressable = offered && restore->isEnabled();
        return pressable && press_restore ? int(ui::ResultDialog::RestoreChosen) : int(QDialog::Accepted);
    };
    dialogs.show_comparison = [this](ui::CompareDialog& d) {
        auto* heading = d.findChild<QLabel*>(QStringLiteral("HeadingLabel"));
        auto* changes = d.findChild<QLabel*>(QStringLiteral("ChangesLabel"));
        auto* ok = d.findChild<QAbstractButton*>(QStringLiteral("OkBtn"));
        // One entry per line of the label: "a\nb" gives two, an empty label one empty entry, and
        // no label an empty list.
        comparisons.push_back({d.windowTitle(), heading && !heading->isHidden() ? heading->text() : QString(),
                               changes ? changes->text().split(QLatin1Char('\n')) : QStringList(),
                               ok ? ok->text() : QString()});
        return int(QDialog::Accepted);
    };
    dialogs.report_error = [this](const QString& title, const QString& text, BoxKind kind) {
        errors.push_back({title, text, kind});
    };
    dialogs.confirm = [this](const QString& title, const QString& question, const QString&, const QString&) {
        questions.push_back(question);
        question_titles.push_back(title);
        return on_question ? on_question(question) : answer;
    };
    // Each dialog uses up one queued choice; with none left, the empty string means cancelled.
    dialogs.choose_file = [this](QWidget*, const ui::ServoFileDialog& dialog) {
        dialogs_shown.push_back(dialog);
        if (choices.empty()) return QString();
        QString chosen = choices.front();
        choices.pop_front();
        return chosen;
    };
    dialogs.show_about = [this](ui::AboutDialog& d) {
        ++abouts_shown;
        d.show();
        // A warning, because QVERIFY's bare return does not compile in a lambda that returns int.
        if (!QTest::qWaitForWindowExposed(&d)) qWarning("the About box was not shown");
        if (on_about) on_about(d);
        d.hide();
        return int(QDialog::Accepted);
    };
    // Left unset for real_name_dialog, so that the window brings up its own dialog. Otherwise an
    // empty queue answers as a cancel.
    if (!real_name_dialog)
        dialogs.ask_text = [this](const QString&, const QString&,
                                  const QString& text) -> std::optional<QString> {
            names_asked.push_back(text);
            if (names.empty()) return std::nullopt;
            QString name = names.front();
            names.pop_front();
            return name;
        };
    dialogs.open_folder = [this](const QString& folder) {
        folders_opened.push_back(folder);
        return folders_open;
    };
    dialogs.qt_translations = qt_translations;
    window_ = std::make_unique<ui::MainWindow>(*session_, std::move(dialogs));
    if (show) {
        window_->show();
        QCoreApplication::processEvents();
    }
    return *window_;
}

ui::EditorView& Harness::view() {
    auto* v = window_->findChild<ui::EditorView*>();
    // Every window has its view; without one no test can go on.
    if (v == nullptr) qFatal("the window has no EditorView");
    return *v;
}

testing::SimulatedAdapter& Harness::answer_as_adapter() {
    adapter_ = std::make_unique<testing::SimulatedAdapter>();
    adapter_->attach(*fake_);
    return *adapter_;
}

// Waits for a real timeout, so it fails after five seconds if the test has stopped Timer1.
void Harness::tick() {
    auto* timer = find<QTimer>("Timer1");
    QSignalSpy spy(timer, &QTimer::timeout);
    QVERIFY(spy.wait(5000));
}

void Harness::close() {
    window_->close();
    QCoreApplication::processEvents();
}

// QFAIL returns from this function only; the caller carries on after it.
void Harness::missing(const char* name) {
    QFAIL(qPrintable(QStringLiteral("no control named %1").arg(name)));
}

// A long path may be shortened in the reason. Then the last 12 characters of the file name must
// still show ("kup-0001.svo" for "backup-0001.svo") and the tooltip must hold the whole path.
bool names_path(const ShownResult& result, const std::filesystem::path& path) {
    const QString whole = QString::fromStdString(path.string());
    if (result.reason.contains(whole)) return true;
    return result.reason.contains(QString::fromStdString(path.filename().string()).right(12)) &&
           result.reason_tip == whole;
}

// Searches QObject, not QWidget, so that actions are found too. A missing name gives a text such
// as "<no OpenBtn>", which shows up in the failed comparison.
QString text_of(ui::MainWindow& window, const char* name) {
    QObject* obj = window.findChild<QObject*>(QString::fromLatin1(name));
    if (auto* b = qobject_cast<QAbstractButton*>(obj)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(obj)) return l->text();
    if (auto* a = qobject_cast<QAction*>(obj)) return a->text();
    return QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

QString qpath(const std::filesystem::path& path) { return ui::from_local_path(path); }

QString shown(const std::filesystem::path& path) { return QDir::toNativeSeparators(qpath(path)); }

// Focus and shortcuts need an active window, and activation may arrive later, hence the wait.
void activate(QWidget& window) {
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

void type_into(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    // Without the selection the keys would add to the old text instead of replacing it.
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Tab takes the focus away, which ends the edit; type_into() alone leaves the field still being
// edited.
void type_and_leave(QLineEdit* field, const QString& text) {
    type_into(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

}  // namespace kelvo::test
