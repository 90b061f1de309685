// Start-up and close as the window shows them: the frame and the controls
// it must have, the stored rows and node address in their controls, and the
// settings written when the close box is pressed. What the settings file
// holds in every case is the session's, and tested there.

#include <fcntl.h>
#include <unistd.h>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstdio>

#include "harness.h"
#include "link/com_ports.h"
#include "tests/support/temp_dir.h"
#include "texts/text_table.h"
#include "ui/widgets.h"

using kelvo::test::Harness;
using kelvo::test::text_of;
using kelvo::testing::crlf;

class StartAndCloseTest : public QObject {
    Q_OBJECT

private slots:
    void first_start_without_settings_file() {
        Harness h;
        auto& window = h.make();
        QCOMPARE(window.windowTitle(), QStringLiteral("Kelvo V1.09X"));
        QVERIFY(h.find<QAction>("pEnglish")->isChecked());
        QVERIFY(!h.find<QAction>("pChinese")->isChecked());
        QCOMPARE(text_of(window, "ReadBtn"), QStringLiteral("Read Config"));
        QCOMPARE(text_of(window, "OpenBtn"), QStringLiteral("Open Config"));
        QCOMPARE(h.find<QComboBox>("PortBox")->currentText(), QStringLiteral("COM1"));
        QCOMPARE(h.find<QComboBox>("BoardBox")->currentText(), QStringLiteral("PWM config"));
        QCOMPARE(h.find<QLineEdit>("NodeAddrEdit")->text(), QStringLiteral("00"));
        QVERIFY(!h.find<QLineEdit>("NodeAddrEdit")->isEnabled());
        // "00" differs from the designed "25": the settings count as changed.
        QVERIFY(h.session().settings().changed);
        QVERIFY(!h.settings_exist());

        h.close();
        QCOMPARE(h.read_settings(),
                 crlf({"USB servo register file!", "", "", "1", "0", "0", "00", "Do'nt edit the file!"}));
        QCOMPARE(h.fake().is_open(), false);
    }

    void the_window_as_shown() {
        Harness h;
        auto& window = h.make();
        // 480 pixels tall with the frame, the client area the rest.
        QTRY_COMPARE(window.frameGeometry().height(), 480);
        QCOMPARE(window.width(), 660);
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(h.find("SuperPanel")->isHidden());
        QVERIFY(!h.editor().extended_panel_visible);
        QCOMPARE(h.editor().ranges_in_force, kelvo::RangesInForce::Ordinary);
        auto* timer = h.find<QTimer>("Timer1");
        QCOMPARE(timer->interval(), 300);
        QVERIFY(timer->isActive());
        // The status labels sit on the status bar.
        QWidget* status_bar = h.find("StatusBar1");
        QCOMPARE(h.find("UnConnLabel")->parentWidget(), status_bar);
        QCOMPARE(h.find("ConpLabel")->parentWidget(), status_bar);
        QCOMPARE(text_of(window, "ConpLabel"), QStringLiteral("Norvat"));
        QCOMPARE(h.find("ConnLabel")->x(), 30);
        QCOMPARE(h.find("ConpLabel")->x(), 130);
        // Anchored to the work panel's bottom edge.
        const int panel = h.find("WorkPanel")->height();
        QCOMPARE(panel, window.height() - 22 - 3 - 21);
        QCOMPARE(h.find("ReadBtn")->geometry(), QRect(130, panel - 47, 80, 25));
        QCOMPARE(h.find("WriteBtn")->geometry(), QRect(248, panel - 45, 80, 25));
        QCOMPARE(h.find("Bevel1")->y(), panel - 61);
        QVERIFY(h.find("spdEdit")->y() > h.find("poshEdit")->y());
        QVERIFY(h.find("Soft_StartCheck")->geometry().bottom() < h.find("Bevel1")->y());
        // The fake adapter opened at once: the three buttons are enabled.
        for (const char* button : {"ReadBtn", "WriteBtn", "InitBtn"}) QVERIFY(h.find(button)->isEnabled());
    }

    void every_control_is_a_widget_named_after_it() {
        Harness h;
        auto& window = h.make();
        const char* frame[] = {"UsbForm",     "ToolBar1",     "OpenBtn",    "SaveBtn",    "ToolButton3",
                               "LanguageBtn", "ToolButton1",  "PopupMenu1", "pChinese",   "pEnglish",
                               "WorkPanel",   "PortLabel",    "PortBox",    "BoardLabel", "BoardBox",
                               "ReadBtn",     "WriteBtn",     "InitBtn",    "Bevel1",     "SuperPanel",
                               "AddrLabel",   "NodeAddrEdit", "Panel1",     "StatusBar1", "UnConnLabel",
                               "ConnLabel",   "ConpLabel",    "Timer1",     "MsgExForm"};
        for (const char* name : frame) {
            const QString n = QString::fromLatin1(name);
            QVERIFY2(window.objectName() == n || window.findChild<QObject*>(n) != nullptr, name);
        }
        auto& ed = h.editor();
        std::vector<const char*> names;
        for (auto* c : ed.edits) names.push_back(c->name);
        for (auto* c : ed.spinners) names.push_back(c->name);
        for (auto* c : ed.unit_labels) names.push_back(c->name);
        for (auto* c : ed.labels) names.push_back(c->name);
        for (auto* c : ed.lists) names.push_back(c->name);
        for (auto* c : ed.checks) names.push_back(c->name);
        for (auto* c : ed.radios) names.push_back(c->name);
        QWidget* super_panel = h.find("SuperPanel");
        QWidget* work_panel = h.find("WorkPanel");
        for (const char* name : names) {
            QWidget* w = h.view().widget(name);
            QVERIFY2(w != nullptr, name);
            QCOMPARE(window.findChildren<QWidget*>(QString::fromLatin1(name)).size(), 1);
            QVERIFY2(w->parentWidget() == super_panel || w->parentWidget() == work_panel, name);
        }
        // Invisible by design, and covered by their visible edits.
        QVERIFY(h.find("Edit1")->isHidden());
        QVERIFY(h.find("Edit4")->isHidden());
        QCOMPARE(h.find("Edit2")->geometry(), h.find("uncontimeEdit")->geometry());
        QCOMPARE(h.find("Edit2")->focusPolicy(), Qt::NoFocus);
        QVERIFY(h.find("prot2_timeEdit")->isHidden());
        QVERIFY(h.find("prot2enCheck")->isHidden());
        QVERIFY(!h.find("prot1enCheck")->isHidden());  // hidden only with its panel
    }

    // The stored rows reach their controls; the node-address field's text
    // is read back only when it differs from the designed one.
    void stored_rows_and_node_address_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("board");
        QTest::addColumn<QString>("node");
        QTest::addColumn<bool>("dirty");
        auto file = [](std::initializer_list<const char*> lines) { return QByteArray(crlf(lines).c_str()); };
        // Too short for a line, or a line that does not parse or names no
        // row: the value without a file.
        QTest::newRow("empty file: English, as without a file")
            << QByteArray() << 1 << 0 << 0 << "00" << true;
        QTest::newRow("4 lines: the language not taken, English")
            << QByteArray("h\r\n\r\n\r\n0\r\n") << 1 << 0 << 0 << "00" << true;
        QTest::newRow("5 lines: the language only")
            << file({"h", "", "", "0", "3"}) << 0 << 0 << 0 << "00" << true;
        QTest::newRow("7 lines: the language only")
            << file({"h", "", "", "0", "3", "2", "7F"}) << 0 << 0 << 0 << "00" << true;
        QTest::newRow("8 lines") << file({"h", "", "", "0", "2", "1", "7F", "f"}) << 0 << 2 << 1 << "7F"
                                 << true;
        QTest::newRow("8 lines, designed node address, CAN")
            << file({"h", "", "", "1", "7", "2", "25", "f"}) << 1 << 7 << 2 << "25" << false;
        QTest::newRow("letters for the node address")
            << file({"h", "", "", "1", "0", "0", "xyz", "f"}) << 1 << 0 << 0 << "25" << false;
        QTest::newRow("garbage language")
            << file({"h", "", "", "zh", "2", "1", "25", "f"}) << 1 << 2 << 1 << "25" << false;
        QTest::newRow("garbage port")
            << file({"h", "", "", "0", "COM3", "1", "25", "f"}) << 0 << 0 << 1 << "25" << false;
        QTest::newRow("garbage board")
            << file({"h", "", "", "0", "2", "CAN", "25", "f"}) << 0 << 2 << 0 << "25" << false;
        QTest::newRow("port 8") << file({"h", "", "", "0", "8", "2", "25", "f"}) << 0 << 0 << 2 << "25"
                                << false;
        QTest::newRow("port -1") << file({"h", "", "", "0", "-1", "2", "25", "f"}) << 0 << 0 << 2 << "25"
                                 << false;
        QTest::newRow("board 3") << file({"h", "", "", "0", "5", "3", "25", "f"}) << 0 << 5 << 0 << "25"
                                 << false;
        QTest::newRow("board -1") << file({"h", "", "", "0", "5", "-1", "25", "f"}) << 0 << 5 << 0 << "25"
                                  << false;
        QTest::newRow("language 3 kept, read as English")
            << file({"h", "", "", "3", "5", "1", "25", "f"}) << 3 << 5 << 1 << "25" << false;
        QTest::newRow("nothing parses, node address read back")
            << file({"h", "", "", "x", "y", "z", "07", "f"}) << 1 << 0 << 0 << "07" << true;
    }

    void stored_rows_and_node_address() {
        QFETCH(QByteArray, file);
        QFETCH(int, language);
        QFETCH(int, port);
        QFETCH(int, board);
        QFETCH(QString, node);
        QFETCH(bool, dirty);
        Harness h;
        h.write_settings(file.toStdString());
        h.make();
        QCOMPARE(h.session().settings().language, language);
        QCOMPARE(h.find<QPushButton>("ReadBtn")->text(),
                 QString::fromStdString(kelvo::text_in(kelvo::TextTable, "ReadBtn", language)));
        QCOMPARE(h.find<QAction>("pEnglish")->isChecked(), language != 0);
        QCOMPARE(h.find<QComboBox>("PortBox")->currentIndex(), port);
        QCOMPARE(h.find<QComboBox>("BoardBox")->currentIndex(), board);
        QCOMPARE(h.find<QLineEdit>("NodeAddrEdit")->text(), node);
        QCOMPARE(h.find<QLineEdit>("NodeAddrEdit")->isEnabled(), board == 2);
        QCOMPARE(h.session().settings().changed, dirty);
        // Choosing the rows from code ran no change handler: the port stays
        // the one opened by the first poll, the row's COM number.
        QCOMPARE(h.fake().open_count(), 1);
        QCOMPARE(h.fake().last_path(), kelvo::com_device_path(port + 1, h.folder()));

        // Written at close only when something changed, then with the values
        // in use; reserved lines are empty in every row.
        h.close();
        const std::string numbers[] = {std::to_string(language), std::to_string(port), std::to_string(board)};
        const std::string written =
            crlf({"USB servo register file!", "", "", numbers[0].c_str(), numbers[1].c_str(),
                  numbers[2].c_str(), node.toStdString().c_str(), "Do'nt edit the file!"});
        QCOMPARE(h.read_settings(), dirty ? written : file.toStdString());
    }

    void stored_values_out_of_range() {
        Harness h;
        h.write_settings(crlf({"h", "", "", "5", "12", "7", "25", "f"}));
        h.make();
        // Any language but Chinese reads English, and is kept as it is.
        QCOMPARE(text_of(h.window(), "ReadBtn"), QStringLiteral("Read Config"));
        QVERIFY(h.find<QAction>("pEnglish")->isChecked());
        // Rows the selectors do not have are taken as COM1 and "PWM config",
        // so nothing is blank and the port opened is COM1.
        QCOMPARE(h.find<QComboBox>("PortBox")->currentIndex(), 0);
        QCOMPARE(h.find<QComboBox>("BoardBox")->currentIndex(), 0);
        QCOMPARE(h.fake().last_path(), kelvo::com_device_path(1, h.folder()));
        for (const char* button : {"ReadBtn", "WriteBtn", "InitBtn"}) QVERIFY(h.find(button)->isEnabled());
        // The correction alone marks nothing changed.
        QVERIFY(!h.session().settings().changed);
        // A board chosen in the window does, so the file is written at close
        // with the corrected port.
        h.find<QComboBox>("BoardBox")->setCurrentIndex(1);
        h.close();
        QCOMPARE(h.read_settings(),
                 crlf({"USB servo register file!", "", "", "5", "0", "1", "25", "Do'nt edit the file!"}));
    }

    void a_settings_file_that_cannot_be_read_is_shown_in_an_error_box() {
        Harness h;
        std::filesystem::create_directory(h.settings_file());
        auto& window = h.make();
        QTRY_COMPARE(h.errors.size(), size_t(1));
        QVERIFY(h.errors[0].text.contains(QString::fromStdString(h.settings_file().string())));
        // The run goes on from the defaults: a warning, titled as one.
        QCOMPARE(h.errors[0].title, QStringLiteral("Warning"));
        QCOMPARE(h.errors[0].kind, kelvo::BoxKind::Warning);
        // The window is up and usable, in English.
        QVERIFY(window.isVisible());
        QCOMPARE(text_of(window, "ReadBtn"), QStringLiteral("Read Config"));
        QVERIFY(h.find("ReadBtn")->isEnabled());
        h.close();
        QVERIFY(std::filesystem::is_directory(h.settings_file()));
    }

    void a_settings_file_that_cannot_be_written_at_close_goes_to_stderr() {
        Harness h;
        auto& window = h.make();
        QVERIFY(h.fake().is_open());
        // A folder takes the file's place before the window closes.
        std::filesystem::create_directory(h.settings_file());

        // Standard error goes to a file while the window closes.
        const std::string log = (h.folder() / "stderr.txt").string();
        std::fflush(stderr);
        const int saved = ::dup(2);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
        h.close();
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);

        QVERIFY(!window.isVisible());
        QVERIFY(!h.fake().is_open());
        QVERIFY(h.errors.empty());  // no dialog
        QFile said(QString::fromStdString(log));
        QVERIFY(said.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(said.readAll());
        QVERIFY2(text.startsWith(QStringLiteral("kelvo: cannot write the settings file")), qPrintable(text));
        QVERIFY(text.contains(QString::fromStdString(h.settings_file().string())));
    }
};

QTEST_MAIN(StartAndCloseTest)
#include "start_and_close_test.moc"
