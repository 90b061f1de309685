// The connection labels, the command buttons and the port help as the
// window's own poll finds the port open or closed. What the help texts say
// is the session's, and tested there.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <QAbstractItemView>
#include <filesystem>

#include "harness.h"
#include "link/com_ports.h"
#include "tests/support/fake_sysfs.h"
#include "ui/port_box.h"

using kelvo::OpenError;
using kelvo::test::Harness;

namespace {

void check_shown(Harness& h, bool connected, bool buttons) {
    QCOMPARE(h.find("ConnLabel")->isVisible(), connected);
    QCOMPARE(h.find("UnConnLabel")->isVisible(), !connected);
    QCOMPARE(h.find("ReadBtn")->isEnabled(), buttons);
    QCOMPARE(h.find("WriteBtn")->isEnabled(), buttons);
    QCOMPARE(h.find("InitBtn")->isEnabled(), buttons);
}

}  // namespace

class ConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void the_labels_and_buttons_follow_the_poll() {
        Harness h;
        auto& window = h.make(false);
        h.fake().refuse_open(OpenError::NoSuchDevice, "no adapter");
        window.show();
        // Not connected: no command can reach the adapter.
        check_shown(h, false, false);
        QCOMPARE(h.find("UnConnLabel")->toolTip(), QString::fromStdString(h.session().open_failure_help()));
        QVERIFY(h.find("UnConnLabel")->toolTip().contains(QStringLiteral("no such device")));

        h.tick();  // still closed: nothing changes
        check_shown(h, false, false);

        h.fake().plug_in();
        h.tick();
        check_shown(h, true, true);
        QCOMPARE(h.find("UnConnLabel")->toolTip(), QString());
        QCOMPARE(h.find("ConnLabel")->toolTip(), QString::fromStdString(h.session().open_port_help()));

        h.tick();  // open: the port is not touched again
        QCOMPARE(h.fake().open_count(), 1);

        // The adapter goes away: the poll closes the port and says so.
        h.fake().unplug();
        h.tick();
        check_shown(h, false, false);
    }

    // The port chosen replaces the open one at once: closed, the new one
    // opened, and the status bar and the buttons say what it found, with no
    // tick of the poll in between.
    void choosing_another_port_opens_it_at_once() {
        Harness h;
        h.make();
        h.find<QTimer>("Timer1")->stop();
        QVERIFY(h.fake().is_open());
        const int closes = h.fake().close_count();
        h.session().port().confirm_link();
        h.find<QComboBox>("PortBox")->setCurrentIndex(2);
        QCOMPARE(h.fake().close_count(), closes + 1);
        QVERIFY(!h.session().port().link_confirmed());
        QVERIFY(h.fake().is_open());
        QCOMPARE(h.fake().last_path(), kelvo::com_device_path(3, h.folder()));
        QCOMPARE(h.session().settings().link.port_row, 2);
        QVERIFY(h.session().settings().changed);
        check_shown(h, true, true);
        QVERIFY(h.find("PortBox")->toolTip().startsWith(QStringLiteral("COM3: ")));
        QCOMPARE(h.find("PortBox")->toolTip(), QString::fromStdString(h.session().port_box_help()));

        // A port that does not open shows unconnected at once, and no
        // command is offered.
        h.fake().refuse_open(OpenError::NoSuchDevice, "nothing there");
        h.find<QComboBox>("PortBox")->setCurrentIndex(5);
        check_shown(h, false, false);
        QVERIFY(h.find("UnConnLabel")->toolTip().contains(QStringLiteral("no such device")));
    }

    // Read pressed at once after another port is chosen reads through that
    // port: never "not open" under "Connected".
    void a_read_at_once_after_choosing_another_port_goes_to_it() {
        Harness h;
        h.make();
        h.answer_as_adapter();
        h.find<QTimer>("Timer1")->stop();
        h.find<QComboBox>("PortBox")->setCurrentIndex(4);
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].line, QStringLiteral("Read Config:Succeed!"));
        QCOMPARE(h.fake().last_path(), kelvo::com_device_path(5, h.folder()));
        check_shown(h, true, true);
    }

    // A CP2102 behind ports/COM3 in a fake sysfs tree: the open list marks
    // COM3 (and COM8, its default number) with its product, the rows keep their texts and order, and the
    // tooltip of the chosen number names the device and the settings' place.
    void the_port_box_marks_the_numbers_with_a_device_behind_them() {
        namespace fs = std::filesystem;
        Harness h;
        kelvo::testing::FakeSysfs tree(h.folder() / "root");
        tree.add_usb_tty("ttyUSB7",
                         {"10c4", "ea60", "Silicon Labs", "CP2102 USB to UART Bridge Controller", "0001"},
                         "usb-Silicon_Labs_CP2102-if00-port0");
        fs::create_directories(h.folder() / "ports");
        fs::create_symlink(tree.dev / "serial" / "by-id" / "usb-Silicon_Labs_CP2102-if00-port0",
                           h.folder() / "ports" / "COM3");
        h.device_roots = {tree.sys, tree.dev};
        h.make();
        auto* box = h.find<QComboBox>("PortBox");
        const QString marked = QStringLiteral("COM3 \u2014 CP2102 USB to UART Bridge Controller");
        for (int row = 0; row < box->count(); ++row) {
            QCOMPARE(box->itemText(row), QStringLiteral("COM%1").arg(row + 1));
            // ttyUSB7 is also COM8 through the default mapping.
            const QString expected = row == 2 ? marked
                                     : row == 7
                                         ? QStringLiteral("COM8 \u2014 CP2102 USB to UART Bridge Controller")
                                         : box->itemText(row);
            QCOMPARE(kelvo::ui::marked_port_row(box, row), expected);
        }
        // The open list draws the mark: its row is as wide as the mark.
        QStyleOptionViewItem option;
        option.initFrom(box->view());
        auto* delegate = box->view()->itemDelegate();
        const int plain = delegate->sizeHint(option, box->model()->index(1, 0)).width();
        const int wide = delegate->sizeHint(option, box->model()->index(2, 0)).width();
        QVERIFY2(wide > plain + box->fontMetrics().horizontalAdvance(QStringLiteral("CP2102 USB")),
                 qPrintable(QStringLiteral("%1 vs %2").arg(wide).arg(plain)));
        QVERIFY(box->view()->minimumWidth() > box->fontMetrics().horizontalAdvance(marked));

        QVERIFY(!box->toolTip().contains(QStringLiteral("10c4")));  // COM1 is chosen
        box->setCurrentIndex(2);
        QCOMPARE(h.session().settings().link.port_row, 2);
        QCOMPARE(box->currentText(), QStringLiteral("COM3"));
        const QString tip = box->toolTip();
        for (const QString& part :
             {QStringLiteral("COM3: "),
              QStringLiteral("Stable name: ") + QString::fromStdString(tree.dev.string()),
              QStringLiteral(
                  "USB 10c4:ea60, made by Silicon Labs, product CP2102 USB to UART Bridge Controller, "
                  "serial number 0001"),
              QStringLiteral("You may open this device."),
              QStringLiteral("Settings file: ") + QString::fromStdString(h.settings_file().string()),
              QStringLiteral("COM links: ") + QString::fromStdString((h.folder() / "ports").string()) + "/"})
            QVERIFY2(tip.contains(part), qPrintable(tip + "\n--- lacks: " + part));

        // In Chinese the same facts, in Chinese.
        h.find<QAction>("pChinese")->trigger();
        QVERIFY2(box->toolTip().contains(QStringLiteral("序列号 0001")), qPrintable(box->toolTip()));
        QVERIFY(box->toolTip().contains(QStringLiteral("设置文件：")));

        // Unplugged: the next tick takes the mark and the facts away.
        fs::remove(tree.dev / "ttyUSB7");
        h.tick();
        QCOMPARE(kelvo::ui::marked_port_row(box, 2), QStringLiteral("COM3"));
        QVERIFY(!box->toolTip().contains(QStringLiteral("10c4")));
    }

    void changing_the_board_leaves_the_port_open() {
        Harness h;
        h.make();
        auto* board = h.find<QComboBox>("BoardBox");
        auto* node = h.find<QLineEdit>("NodeAddrEdit");
        board->setCurrentIndex(2);
        QVERIFY(h.fake().is_open());
        QCOMPARE(h.session().settings().link.board_row, 2);
        QVERIFY(node->isEnabled());
        QVERIFY(node->isVisible());  // beside the board box, for the CAN board
        board->setCurrentIndex(1);
        QVERIFY(!node->isEnabled());
        QVERIFY(!node->isVisible());
        QCOMPARE(h.fake().open_count(), 1);
    }

    void a_refused_permission_is_explained_on_the_unconnected_label() {
        Harness h;
        auto& window = h.make(false);
        h.fake().refuse_open(OpenError::PermissionDenied, "Permission denied");
        window.show();
        const QString why = h.find("UnConnLabel")->toolTip();
        QVERIFY2(why.contains(QStringLiteral("permission denied")), qPrintable(why));
        QVERIFY2(why.contains(QStringLiteral("To fix: ")), qPrintable(why));
    }

    void initialize_is_off_on_the_can_board_and_says_why() {
        Harness h;
        h.make();
        auto* init = h.find<QPushButton>("InitBtn");
        QVERIFY(init->isEnabled());
        QCOMPARE(init->toolTip(), QString());
        h.find<QComboBox>("BoardBox")->setCurrentIndex(2);
        QVERIFY(!init->isEnabled());
        QVERIFY(h.find("ReadBtn")->isEnabled() && h.find("WriteBtn")->isEnabled());
        QVERIFY2(init->toolTip().contains(QStringLiteral("CAN")), qPrintable(init->toolTip()));
        h.find<QAction>("pChinese")->trigger();
        QVERIFY2(init->toolTip().contains(QStringLiteral("初始化")), qPrintable(init->toolTip()));
        h.find<QComboBox>("BoardBox")->setCurrentIndex(1);
        QVERIFY(init->isEnabled());
        QCOMPARE(init->toolTip(), QString());
    }

    void a_transfer_to_a_silent_adapter_fails_with_its_reason() {
        Harness h;
        h.make();  // connected, but nothing answers
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].line, QStringLiteral("Read Config:Fault!"));
        QCOMPARE(h.results[0].caption, QStringLiteral("Warning"));
        QCOMPARE(h.results[0].image, 0);
        QCOMPARE(h.results[0].reason,
                 QStringLiteral("the adapter does not answer: no reply to the status request"));
        // The wait cursor is gone again.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QTest::mouseClick(h.find("InitBtn"), Qt::LeftButton);
        QTest::mouseClick(h.find("WriteBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(3));
        QCOMPARE(h.results[1].line, QStringLiteral("Initialize:Fault!"));
        QCOMPARE(h.results[2].line, QStringLiteral("Write Config:Fault!"));
    }
};

QTEST_MAIN(ConnectionTest)
#include "connection_test.moc"
