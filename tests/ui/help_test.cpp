// The Help menu and its About box: the button and the menu in both
// languages, F1 for About, and the About box's version, licence and places (the
// settings file, the backups and the log), whose buttons open their
// folders.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <filesystem>

#include "harness.h"
#include "tests/support/temp_dir.h"
#include "ui/about_dialog.h"

using kelvo::test::Harness;
using kelvo::test::qpath;
using kelvo::test::shown;
using kelvo::test::text_of;
namespace fs = std::filesystem;

namespace {
QString label(kelvo::ui::AboutDialog& d, const char* name) {
    auto* l = d.findChild<QLabel*>(QString::fromLatin1(name));
    return l != nullptr && !l->isHidden() ? l->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

QPushButton* button(kelvo::ui::AboutDialog& d, const char* name) {
    auto* b = d.findChild<QPushButton*>(QString::fromLatin1(name));
    if (b == nullptr) qFatal("no button %s", name);
    return b;
}

// Chooses Help > About Kelvo as a user does: the button drops the menu
// down, Down and Enter choose its item.
void choose_about(Harness& h) {
    auto* menu = h.find<QMenu>("PopupMenu2");
    bool dropped = false;
    QTimer::singleShot(0, menu, [&] {
        dropped = QApplication::activePopupWidget() == menu;
        if (menu->activeAction() == nullptr) QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(h.find("HelpBtn"), Qt::LeftButton);
    QVERIFY(dropped);
}

}  // namespace

class HelpTest : public QObject {
    Q_OBJECT

private slots:
    void the_help_menu_speaks_the_windows_language() {
        Harness h;
        auto& window = h.make();
        h.find<QTimer>("Timer1")->stop();
        QCOMPARE(text_of(window, "HelpBtn"), QStringLiteral("Help"));
        QCOMPARE(text_of(window, "pAbout"), QStringLiteral("About Kelvo"));
        QCOMPARE(h.find("HelpBtn")->toolTip(), QStringLiteral("Help (F1)"));
        h.find<QAction>("pChinese")->trigger();
        QCOMPARE(text_of(window, "HelpBtn"), QStringLiteral("帮助"));
        QCOMPARE(text_of(window, "pAbout"), QStringLiteral("关于 Kelvo"));
        QCOMPARE(h.find("HelpBtn")->toolTip(), QStringLiteral("帮助 (F1)"));
        // The designed title stays.
        QCOMPARE(window.windowTitle(), QStringLiteral("Kelvo V1.09X"));
        // It sits in the tool bar after the language button and its gap.
        QVERIFY(h.find("HelpBtn")->x() >= h.find("ToolButton1")->geometry().right());
        QCOMPARE(h.find("HelpBtn")->parentWidget(), h.find("ToolBar1"));
    }

    // F1 opens About at once, with no menu to go through, from a field
    // being typed in too (which keeps its text and its focus); the mouse
    // still finds About in the Help button's menu.
    void f1_shows_the_about_box_and_the_button_drops_the_menu() {
        Harness h;
        auto& window = h.make();
        h.find<QTimer>("Timer1")->stop();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* db = h.find<QLineEdit>("DBEdit");
        db->setFocus(Qt::MouseFocusReason);
        db->selectAll();
        QTest::keyClicks(db, QStringLiteral("7.5"));
        bool menu_dropped = false;
        QStringList titles;
        h.on_about = [&](kelvo::ui::AboutDialog& d) {
            menu_dropped = menu_dropped || QApplication::activePopupWidget() != nullptr;
            titles << d.windowTitle();
        };
        // A menu that dropped instead is closed again, so that the test goes on.
        QTimer::singleShot(300, &window, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                menu_dropped = true;
                popup->close();
            }
        });
        QTest::keyClick(db, Qt::Key_F1);
        QCOMPARE(h.abouts_shown, 1);
        QVERIFY2(!menu_dropped, "F1 goes to About without the menu");
        QVERIFY(h.find<QMenu>("PopupMenu2")->isHidden());
        QCOMPARE(db->text(), QStringLiteral("7.5"));
        // In Chinese too.
        h.find<QAction>("pChinese")->trigger();
        QApplication::setActiveWindow(&window);
        QTest::keyClick(db, Qt::Key_F1);
        QCOMPARE(h.abouts_shown, 2);
        QVERIFY(!menu_dropped);
        QCOMPARE(titles, QStringList({QStringLiteral("About Kelvo"), QStringLiteral("关于 Kelvo")}));
        // A click on the button drops the menu, and its item shows the box.
        h.on_about = nullptr;
        choose_about(h);
        QCOMPARE(h.abouts_shown, 3);
    }

    void the_about_box_names_the_version_the_licence_and_the_places() {
        Harness h;
        h.make();
        h.find<QTimer>("Timer1")->stop();
        QString version, licence, settings, backups, how, log, manual, title, ok;
        bool settings_button = false, backups_button = true;
        h.on_about = [&](kelvo::ui::AboutDialog& d) {
            title = d.windowTitle();
            version = label(d, "VersionLabel");
            licence = label(d, "LicenceLabel");
            settings = label(d, "SettingsPathLabel");
            backups = label(d, "BackupsPathLabel");
            how = label(d, "BackupsHowLabel");
            log = label(d, "LogPathLabel");
            manual = label(d, "ManualLabel");
            ok = button(d, "OkBtn")->text();
            settings_button = button(d, "SettingsFolderBtn")->isEnabled();
            backups_button = button(d, "BackupsFolderBtn")->isEnabled();
        };
        choose_about(h);
        QCOMPARE(title, QStringLiteral("About Kelvo"));
        QCOMPARE(version, QStringLiteral("Kelvo ") + QStringLiteral(KELVO_VERSION));
        QVERIFY2(licence.contains(QStringLiteral("MIT licence")), qPrintable(licence));
        // The settings file is written at the end of the run: not there yet,
        // but its folder is.
        QCOMPARE(settings, shown(h.settings_file()) + QStringLiteral(" (not made yet)"));
        QVERIFY(settings_button);
        // No Write has kept a backup yet, and nothing has made the log's folder.
        QCOMPARE(backups, shown(h.folder() / "backups") + QStringLiteral(" (not made yet)"));
        QVERIFY(!backups_button);
        // The harness's session keeps no log: no row for it.
        QCOMPARE(log, QStringLiteral("<no LogPathLabel>"));
        QVERIFY2(how.contains(QStringLiteral("the newest 200 are kept")), qPrintable(how));
        QVERIFY2(how.contains(QStringLiteral("Open Config")) && how.contains(QStringLiteral("Restore")) &&
                     how.contains(QStringLiteral("kelvo-cli write")),
                 qPrintable(how));
#ifdef _WIN32
        // The README beside the program, with the system's separators.
        QVERIFY2(manual.contains(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) +
                                 QStringLiteral("\\README.txt")),
                 qPrintable(manual));
#else
        QVERIFY2(manual.contains(QStringLiteral("man kelvo")), qPrintable(manual));
#endif
        QCOMPARE(ok, QStringLiteral("OK"));

        // In Chinese, with the folder there now, the box says so.
        fs::create_directories(h.folder() / "backups");
        h.find<QAction>("pChinese")->trigger();
        choose_about(h);
        QCOMPARE(title, QStringLiteral("关于 Kelvo"));
        QCOMPARE(backups, shown(h.folder() / "backups"));
        QVERIFY(backups_button);
        QVERIFY2(how.contains(QStringLiteral("保留最新的 200 个")), qPrintable(how));
        QCOMPARE(ok, QStringLiteral("确定"));
    }

    // The three buttons read "Open Folder" on the screen; assistive
    // technology hears each named for the folder it opens, in the window's
    // language.
    void each_folder_button_is_named_for_its_folder_data() {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("English") << false
                                 << QStringList{QStringLiteral("Open the settings file's folder"),
                                                QStringLiteral("Open the backups folder"),
                                                QStringLiteral("Open the log's folder")};
        QTest::newRow("Chinese") << true
                                 << QStringList{QStringLiteral("打开设置文件所在的文件夹"),
                                                QStringLiteral("打开备份文件夹"),
                                                QStringLiteral("打开日志所在的文件夹")};
    }

    void each_folder_button_is_named_for_its_folder() {
        QFETCH(bool, chinese);
        QFETCH(QStringList, names);
        Harness h;
        h.make();
        h.find<QTimer>("Timer1")->stop();
        if (chinese) h.find<QAction>("pChinese")->trigger();
        QStringList heard, shown_text;
        h.on_about = [&](kelvo::ui::AboutDialog& d) {
            for (const char* name : {"SettingsFolderBtn", "BackupsFolderBtn", "LogFolderBtn"}) {
                QPushButton* b = button(d, name);
                QAccessibleInterface* access = QAccessible::queryAccessibleInterface(b);
                heard << (access != nullptr ? access->text(QAccessible::Name) : QString());
                shown_text << b->text();
            }
        };
        choose_about(h);
        QCOMPARE(heard, names);
        QCOMPARE(shown_text.size(), 3);
        for (const QString& text : shown_text) QCOMPARE(text, shown_text.front());
        QVERIFY(!shown_text.front().isEmpty());
    }

    void the_buttons_open_each_places_folder() {
        Harness h;
        h.make();
        h.find<QTimer>("Timer1")->stop();
        fs::create_directories(h.folder() / "backups");
        h.on_about = [&](kelvo::ui::AboutDialog& d) {
            QTest::mouseClick(button(d, "SettingsFolderBtn"), Qt::LeftButton);
            QTest::mouseClick(button(d, "BackupsFolderBtn"), Qt::LeftButton);
        };
        choose_about(h);
        QCOMPARE(h.folders_opened.size(), size_t(2));
        QCOMPARE(QDir(h.folders_opened[0]), QDir(qpath(h.folder())));
        QCOMPARE(QDir(h.folders_opened[1]), QDir(qpath(h.folder() / "backups")));
        QVERIFY(h.errors.empty());

        // A desktop that cannot open it: the window says which folder.
        h.folders_open = false;
        h.on_about = [&](kelvo::ui::AboutDialog& d) {
            QTest::mouseClick(button(d, "BackupsFolderBtn"), Qt::LeftButton);
        };
        choose_about(h);
        QCOMPARE(h.errors.size(), size_t(1));
        QCOMPARE(h.errors[0].text,
                 QStringLiteral("The folder %1 could not be opened.").arg(qpath(h.folder() / "backups")));
        // Nothing is lost, the box still names the folder: a warning.
        QCOMPARE(h.errors[0].title, QStringLiteral("Warning"));
        QCOMPARE(h.errors[0].kind, kelvo::BoxKind::Warning);
    }

    // The box itself, with a log that is there: every row, each button
    // opening its own folder.
    void a_log_that_is_there_is_named_with_its_folder() {
        kelvo::ui::AboutDialog d;
        QTemporaryDir dir;
        const fs::path state = fs::path(dir.path().toStdString()) / "state";
        fs::create_directories(state);
        kelvo::testing::put(state / "kelvo.log", "a line\n");
        kelvo::ui::AboutFacts facts;
        facts.log = {qpath(state / "kelvo.log"), qpath(state)};
        std::vector<QString> opened;
        d.open_folder = [&](const QString& folder) { opened.push_back(folder); };
        d.set_contents(1, facts);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(label(d, "LogPathLabel"), shown(state / "kelvo.log"));
        QCOMPARE(label(d, "LogLabel"), QStringLiteral("Log:"));
        // Places without a path are left out.
        QCOMPARE(label(d, "SettingsPathLabel"), QStringLiteral("<no SettingsPathLabel>"));
        QCOMPARE(label(d, "BackupsHowLabel"), QStringLiteral("<no BackupsHowLabel>"));
        QTest::mouseClick(button(d, "LogFolderBtn"), Qt::LeftButton);
        QCOMPARE(opened, std::vector<QString>{qpath(state)});
    }
};

QTEST_MAIN(HelpTest)
#include "help_test.moc"
