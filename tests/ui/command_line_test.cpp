// The window program's command line: how its arguments are read, and the
// program itself run as a desktop or a shell runs it: --help and --version
// without a display, an argument it cannot take, and kelvo FILE.svo opening
// the file.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <string>
#include <vector>

#include "session/last_folder.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/harness.h"
#include "ui/window_arguments.h"

using kelvo::ui::WindowArguments;
using Action = kelvo::ui::WindowArguments::Action;
namespace fs = std::filesystem;

// Checks the command line on two levels. A table of argument lists goes through
// parse_window_arguments in this process, and the fields of each result are compared. The other
// slots start the built program as a child process and judge it by exit status, output streams or
// the files it leaves behind. Child environments begin with the display variables removed; a slot
// that needs the toolkit to start then adds the offscreen platform. The metatype declaration lets
// Action be a column of the table.
Q_DECLARE_METATYPE(Action)

namespace {

// KELVO_BIN_DIR has to be a string literal macro set by the build, because it is joined to
// "/kelvo" at compile time.
const QString Kelvo = QStringLiteral(KELVO_BIN_DIR "/kelvo");

// An environment without any display, as over ssh or in a build job.
QProcessEnvironment without_display() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a build job may set it to offscreen, and the toolkit would then
    // start without a display, so the runs would prove nothing.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    return env;
}

// A status of -1 means the program did not start, did not finish in time or crashed; after a
// failed wait both texts stay empty.
struct Ran {
    int status = -1;
    QString out;
    QString err;
};

Ran run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    Ran r;
    // The wait fails on a timeout and also when the program cannot be started. The kill and second
    // wait end the child before its QProcess is destroyed, so a hang becomes a failed comparison
    // instead of a blocked test run.
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // After a crash exitCode() means nothing, so -1 stands in; it differs from the 0 and 2 that
    // the tests expect.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest pairs this slot with arguments() by the _data suffix and runs that slot once per row.
    // Values are streamed in column order, and the column names must match the QFETCH names. In
    // these rows a file is expected only with Run, and argument holds the text at fault.
    void arguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("theme");  // the run's theme; -1 for none
        QTest::newRow("nothing") << QStringList{} << Action::Run << ""
                                 << "" << -1;
        QTest::newRow("a file") << QStringList{"bench.svo"} << Action::Run << "bench.svo"
                                << "" << -1;
        QTest::newRow("help") << QStringList{"--help"} << Action::Help << ""
                              << "" << -1;
        QTest::newRow("-h") << QStringList{"-h"} << Action::Help << ""
                            << "" << -1;
        QTest::newRow("version") << QStringList{"--version"} << Action::Version << ""
                                 << "" << -1;
        // Help takes over even after a file was read, and the file is dropped from the result.
        QTest::newRow("help after a file") << QStringList{"a.svo", "--help"} << Action::Help << ""
                                           << "" << -1;
        QTest::newRow("help wins over a fault")
            << QStringList{"--bogus", "--version"} << Action::Version << ""
            << "" << -1;
        QTest::newRow("unknown") << QStringList{"--bogus"} << Action::UnknownOption << ""
                                 << "--bogus" << -1;
        QTest::newRow("unknown short") << QStringList{"a.svo", "-x"} << Action::UnknownOption << ""
                                       << "-x" << -1;
        QTest::newRow("two files") << QStringList{"a.svo", "b.svo"} << Action::ExtraFile << ""
                                   << "b.svo" << -1;
        // After -- even --help is a plain file name, so the action stays Run.
        QTest::newRow("a file after --") << QStringList{"--", "--help"} << Action::Run << "--help"
                                         << "" << -1;
        QTest::newRow("- is a file") << QStringList{"-"} << Action::Run << "-"
                                     << "" << -1;
        // The second file comes before --bogus, so b.svo is reported and the unknown option is
        // not.
        QTest::newRow("the first fault")
            << QStringList{"a.svo", "b.svo", "--bogus"} << Action::ExtraFile << ""
            << "b.svo" << -1;
        // The toolkit's options, read before it starts, are passed over
        // with their values, which are no file.
        QTest::newRow("a toolkit option's value")
            << QStringList{"-style", "fusion", "a.svo"} << Action::Run << "a.svo"
            << "" << -1;
        // One or two dashes, a value apart or joined by =, an option without a value, and one
        // after the file: only a.svo is left over.
        QTest::newRow("toolkit options of each form")
            << QStringList{"--platform", "offscreen", "-reverse", "-style=fusion", "a.svo", "-display", ":0"}
            << Action::Run << "a.svo"
            << "" << -1;
        QTest::newRow("a fault after a toolkit option")
            << QStringList{"-platform", "offscreen", "--bogus"} << Action::UnknownOption << ""
            << "--bogus" << -1;
        // b.svo is the window title's value here, so c.svo is the second file and the one
        // reported.
        QTest::newRow("two files beside a toolkit option")
            << QStringList{"a.svo", "-qwindowtitle", "b.svo", "c.svo"} << Action::ExtraFile << ""
            << "c.svo" << -1;
        QTest::newRow("no toolkit option after --") << QStringList{"--", "-style"} << Action::Run << "-style"
                                                    << "" << -1;
        // The column is an int, not a Theme, so that -1 can stand for no theme.
        const int system = int(kelvo::Theme::System), light = int(kelvo::Theme::Light),
                  dark = int(kelvo::Theme::Dark);
        QTest::newRow("a theme") << QStringList{"--theme", "dark"} << Action::Run << ""
                                 << "" << dark;
        QTest::newRow("a theme joined, and a file")
            << QStringList{"--theme=light", "a.svo"} << Action::Run << "a.svo"
            << "" << light;
        QTest::newRow("the last theme counts")
            << QStringList{"--theme", "dark", "--theme", "system"} << Action::Run << ""
            << "" << system;
        QTest::newRow("no such theme") << QStringList{"--theme", "dim"} << Action::BadTheme << ""
                                       << "dim" << -1;
        // --theme takes the next argument whatever it looks like: a.svo becomes the bad theme and
        // no file is left.
        QTest::newRow("a file is no theme") << QStringList{"--theme", "a.svo"} << Action::BadTheme << ""
                                            << "a.svo" << -1;
        // A missing value and an empty one give the same result: BadTheme with an empty argument.
        QTest::newRow("no theme given") << QStringList{"--theme"} << Action::BadTheme << ""
                                        << "" << -1;
        QTest::newRow("an empty theme") << QStringList{"--theme="} << Action::BadTheme << ""
                                        << "" << -1;
        QTest::newRow("a theme after --") << QStringList{"--", "--theme"} << Action::Run << "--theme"
                                          << "" << -1;
    }

    void arguments() {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(QString, file);
        QFETCH(QString, argument);
        QFETCH(int, theme);
        std::vector<std::string> list;
        for (const QString& a : arguments) list.push_back(a.toStdString());
        const WindowArguments got = kelvo::ui::parse_window_arguments(list);
        QCOMPARE(got.action, action);
        QCOMPARE(QString::fromStdString(got.file), file);
        QCOMPARE(QString::fromStdString(got.argument), argument);
        // The theme is optional in the result. Mapping its absence to -1 tells it from a given
        // theme only while no Theme has that value.
        QCOMPARE(got.theme ? int(*got.theme) : -1, theme);
    }

    // Without a display the toolkit would abort at startup with a message on stderr. Status 0 and
    // an empty stderr therefore show that both options are answered before it starts.
    void help_and_version_need_no_display() {
        const Ran version = run(Kelvo, {QStringLiteral("--version")}, without_display());
        QCOMPARE(version.status, 0);
        QCOMPARE(version.out, QStringLiteral("kelvo " KELVO_VERSION "\n"));
        QCOMPARE(version.err, QString());
        const Ran help = run(Kelvo, {QStringLiteral("--help")}, without_display());
        QCOMPARE(help.status, 0);
        // Only the usage line is fixed word for word; the help below it can change as long as it
        // mentions --version.
        QVERIFY2(help.out.startsWith(QStringLiteral("Usage: kelvo [--theme light|dark|system] [FILE.svo]\n")),
                 qPrintable(help.out));
        QVERIFY2(help.out.contains(QStringLiteral("--version")), qPrintable(help.out));
        QCOMPARE(help.err, QString());
    }

    void an_argument_it_cannot_take_is_a_usage_error() {
        // Before the toolkit starts: without a display too.
        const Ran no_display = run(Kelvo, {QStringLiteral("--bogus")}, without_display());
        QCOMPARE(no_display.status, 2);
        QCOMPARE(no_display.err, QStringLiteral("kelvo: unknown option '--bogus'; see kelvo --help\n"));
        QProcessEnvironment env = without_display();
        // With the offscreen platform the toolkit could start, so these runs show that the usage
        // error does not depend on a missing display. They look for the message within stderr,
        // which leaves room for other lines there.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const Ran unknown = run(Kelvo, {QStringLiteral("--bogus")}, env);
        QCOMPARE(unknown.status, 2);
        QVERIFY2(unknown.err.contains(QStringLiteral("kelvo: unknown option '--bogus'; see kelvo --help\n")),
                 qPrintable(unknown.err));
        // The toolkit's own options are the toolkit's.
        const Ran two =
            run(Kelvo, {QStringLiteral("-platform"), QStringLiteral("offscreen"), "a.svo", "b.svo"}, env);
        // Neither -platform nor its value counts as a file: a.svo is the first, and b.svo is named
        // as one too many.
        QCOMPARE(two.status, 2);
        QVERIFY2(two.err.contains(QStringLiteral("kelvo: one servo file at a time; 'b.svo' is one too many")),
                 qPrintable(two.err));
        const Ran theme = run(Kelvo, {QStringLiteral("--theme"), QStringLiteral("dim")}, env);
        QCOMPARE(theme.status, 2);
        QVERIFY2(theme.err.contains(QStringLiteral("kelvo: --theme takes light, dark or system, not 'dim'")),
                 qPrintable(theme.err));
    }

    // A copy of the program in a folder of its own keeps its settings
    // there; the file dialogs' folder, kept in the user's state folder,
    // shows that the file given reached the window's Open.
    void a_file_given_opens_in_the_window() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const fs::path root = dir.path().toStdString();
        const fs::path program = root / "bin" / "kelvo";
        // copy_file does not create folders, so bin has to exist first.
        fs::create_directories(program.parent_path());
        fs::copy_file(Kelvo.toStdString(), program);
        const fs::path bench = root / "bench";
        fs::create_directories(bench);
        // Any 32 bytes make a servo file.
        kelvo::testing::put(bench / "servo.svo", std::string(32, '\0'));

        QProcessEnvironment env = without_display();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The home, state and data folders all point into the temporary folder, so the run stays
        // apart from the user's own files and its state can be found below.
        env.insert(QStringLiteral("HOME"), QString::fromStdString((root / "home").string()));
        env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString((root / "state").string()));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((root / "data").string()));
        // run() waits for the program to exit, but a window stays open until it is told to close,
        // so this slot handles the process itself.
        QProcess window;
        window.setProcessEnvironment(env);
        // A relative name, as a shell passes it.
        window.setWorkingDirectory(QString::fromStdString(bench.string()));
        window.start(QString::fromStdString(program.string()), {QStringLiteral("servo.svo")});
        QVERIFY(window.waitForStarted());
        const fs::path state = root / "state" / "kelvo" / kelvo::LastFolderFile;
        // The window opens the file at some moment after the process has started, so the test
        // polls for the state file for up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(state), 10000);
        // Only the bare name servo.svo was passed, yet the full bench path is expected: the name
        // must have been resolved against the working directory.
        QCOMPARE(kelvo::read_last_folder(state), bench);
        window.terminate();  // as the desktop ends it
        QVERIFY(window.waitForFinished(10000));
        // Exit code 0 asks for an orderly end on the terminate request. The settings file is
        // looked for after the exit, beside the copied program.
        QCOMPARE(window.exitCode(), 0);
        QVERIFY(fs::exists(root / "bin" / "kelvo.dat"));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so its moc output has to be included at
// the end.
QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
