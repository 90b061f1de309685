// The window's title names its port while another Kelvo window is open, so
// that one window per adapter can be told apart, and is the plain title
// again once the other has gone; a file left by a window whose program
// crashed counts for nothing.

#include <QApplication>
#include <QComboBox>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "harness.h"
#include "ui/window_title.h"

using kelvo::test::Harness;
namespace fs = std::filesystem;

namespace {

// Waits until window's title is title, longer than the windows are looked
// for.
bool title_becomes(QWidget& window, const QString& title) {
    return QTest::qWaitFor([&] { return window.windowTitle() == title; },
                           4 * kelvo::ui::WindowTitle::LookInterval);
}

}  // namespace

class WindowTitleTest : public QObject {
    Q_OBJECT

private slots:
    void the_port_is_named_while_another_window_is_open() {
        QTemporaryDir run;
        const fs::path windows = fs::path(run.path().toStdString()) / "kelvo" / "windows";
        Harness first;
        first.windows_folder = windows;
        first.make();
        QCOMPARE(first.window().windowTitle(), QStringLiteral("Kelvo V1.09X"));
        {
            Harness second;
            second.windows_folder = windows;
            second.make();
            QVERIFY(title_becomes(first.window(), QStringLiteral("Kelvo V1.09X — COM1")));
            QVERIFY(title_becomes(second.window(), QStringLiteral("Kelvo V1.09X — COM1")));
            // Another port, chosen from the keyboard, shows at once.
            auto* ports = second.find<QComboBox>("PortBox");
            ports->setFocus(Qt::TabFocusReason);
            QTest::keyClick(ports, Qt::Key_Down);
            QTest::keyClick(ports, Qt::Key_Down);
            QCOMPARE(second.window().windowTitle(), QStringLiteral("Kelvo V1.09X — COM3"));
            // And the language: the title's row is the same in both.
            second.find<QAction>("pChinese")->trigger();
            QCOMPARE(second.window().windowTitle(), QStringLiteral("Kelvo V1.09X — COM3"));
            second.close();
        }
        QVERIFY(title_becomes(first.window(), QStringLiteral("Kelvo V1.09X")));
    }

    void a_file_left_by_a_crashed_window_is_no_window() {
        QTemporaryDir run;
        const fs::path windows = fs::path(run.path().toStdString()) / "windows";
        fs::create_directories(windows);
        std::ofstream(windows / "window-4242-1") << "";  // nobody holds it
        Harness h;
        h.windows_folder = windows;
        h.make();
        QTest::qWait(2 * kelvo::ui::WindowTitle::LookInterval);
        QCOMPARE(h.window().windowTitle(), QStringLiteral("Kelvo V1.09X"));
        QVERIFY(!fs::exists(windows / "window-4242-1"));
        h.close();
        QVERIFY2(fs::is_empty(windows), "the window leaves nothing behind");
    }
};

QTEST_MAIN(WindowTitleTest)
#include "window_title_test.moc"
