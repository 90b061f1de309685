// The connection labels, the command buttons and the port help as the
// window's own poll finds the port open or closed. What the help texts say
// is the session's, and tested there.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "harness.h"
#include "link/com_ports.h"

using kelvo::OpenError;
using kelvo::test::Harness;

namespace {

// The two labels are never shown together, so one flag checks both. isVisible is also false while
// the window itself is hidden, so the form has to be shown before this is called. A failing
// QCOMPARE returns from this helper only; the calling test goes on, though it is counted as
// failed.
void check_shown(Harness& h, bool connected, bool buttons) {
    QCOMPARE(h.find("ConnLabel")->isVisible(), connected);
    QCOMPARE(h.find("UnConnLabel")->isVisible(), !connected);
    QCOMPARE(h.find("ReadBtn")->isEnabled(), buttons);
    QCOMPARE(h.find("WriteBtn")->isEnabled(), buttons);
    QCOMPARE(h.find("InitBtn")->isEnabled(), buttons);
}

}  // namespace

// Each test builds its own Harness, so the temporary folder, the settings and the fake device
// start fresh and the tests can run in any order.
class ConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void the_labels_and_buttons_follow_the_poll() {
        Harness h;
        // The window stays hidden until the refusal is set. The fake device opens at once when the
        // window is shown, so a refusal set after that would come too late.
        auto& form = h.make(false);
        h.fake().refuse_open(OpenError::NoSuchDevice, "no adapter");
        form.show();
        // Not connected: no command can reach the adapter.
        check_shown(h, false, false);
        // The comparison alone would also pass if both texts were empty; the search for "no such
        // device" below rules that out.
        QCOMPARE(h.find("UnConnLabel")->toolTip(), QString::fromStdString(h.session().open_failure_help()));
        QVERIFY(h.find("UnConnLabel")->toolTip().contains(QStringLiteral("no such device")));

        h.tick();  // still closed: nothing changes
        check_shown(h, false, false);

        // Plugging in changes nothing on the window by itself. The next tick tries the port again
        // and finds it open.
        h.fake().plug_in();
        h.tick();
        check_shown(h, true, true);
        QCOMPARE(h.find("UnConnLabel")->toolTip(), QString());
        QCOMPARE(h.find("ConnLabel")->toolTip(), QString::fromStdString(h.session().open_port_help()));

        h.tick();  // open: the port is not touched again
        // The count is 1 although opening was refused before, so refused attempts are not in it; a
        // second open by this tick would make it 2.
        QCOMPARE(h.fake().open_count(), 1);

        // The adapter goes away: the poll closes the port and says so.
        h.fake().unplug();
        h.tick();
        check_shown(h, false, false);
    }

    // The change handler closes the old port at once and records the choice; opening the new one
    // is left to the next tick. Between the two the labels and buttons still show the old state.
    void choosing_another_port_closes_the_open_one() {
        Harness h;
        h.make();
        QVERIFY(h.fake().is_open());
        // Row 2 is COM3: the port number is the row + 1, which is why the device path below is
        // asked for with 3.
        h.find<QComboBox>("PortBox")->setCurrentIndex(2);
        QVERIFY(!h.fake().is_open());
        // The confirmation belonged to the adapter on the old port and must not carry over to the
        // new one.
        QVERIFY(!h.session().port().link_confirmed());
        QCOMPARE(h.session().settings().link.PortIndex, 2);
        QVERIFY(h.session().settings().SettingsDirty);
        check_shown(h, true, true);  // unchanged until the next tick
        QCOMPARE(h.find("PortBox")->toolTip(), QString::fromStdString(h.session().port_help()));
        h.tick();
        QVERIFY(h.fake().is_open());
        QCOMPARE(h.fake().last_path(), kelvo::com_device_path(3, h.folder()));
        check_shown(h, true, true);
        QVERIFY(h.find("PortBox")->toolTip().startsWith(QStringLiteral("COM3: ")));
    }

    void changing_the_board_leaves_the_port_open() {
        Harness h;
        h.make();
        auto* board = h.find<QComboBox>("BoardBox");
        auto* node = h.find<QLineEdit>("NodeAddrEdit");
        board->setCurrentIndex(2);
        QVERIFY(h.fake().is_open());
        QCOMPARE(h.session().settings().link.BoardIndex, 2);
        // Enabled and visible are separate here: row 2 enables the address edit although it is not
        // on show, and row 1 disables it again.
        QVERIFY(node->isEnabled());
        QVERIFY(!node->isVisible());
        board->setCurrentIndex(1);
        QVERIFY(!node->isEnabled());
        // Still the one open from start-up, after two board changes.
        QCOMPARE(h.fake().open_count(), 1);
    }

    void a_refused_permission_is_explained_on_the_unconnected_label() {
        Harness h;
        auto& form = h.make(false);
        h.fake().refuse_open(OpenError::PermissionDenied, "Permission denied");
        // No tick is needed: showing the window already makes the first attempt to open the port.
        form.show();
        const QString why = h.find("UnConnLabel")->toolTip();
        // The search is case-sensitive and the detail given to the fake begins with a capital P,
        // so a match cannot come from that detail repeated as it is.
        QVERIFY2(why.contains(QStringLiteral("permission denied")), qPrintable(why));
        QVERIFY2(why.contains(QStringLiteral("To fix: ")), qPrintable(why));
    }

    void initialize_is_off_on_the_can_board_and_says_why() {
        Harness h;
        h.make();
        auto* init = h.find<QPushButton>("InitBtn");
        QVERIFY(init->isEnabled());
        QCOMPARE(init->toolTip(), QString());
        // Row 2 is the CAN board. Only initializing is turned off; reading and writing stay
        // available while connected.
        h.find<QComboBox>("BoardBox")->setCurrentIndex(2);
        QVERIFY(!init->isEnabled());
        QVERIFY(h.find("ReadBtn")->isEnabled() && h.find("WriteBtn")->isEnabled());
        QVERIFY2(init->toolTip().contains(QStringLiteral("CAN")), qPrintable(init->toolTip()));
        // The explanation has to be written again in the new language although neither the board
        // nor the connection changed.
        h.find<QAction>("pChinese")->trigger();
        QVERIFY2(init->toolTip().contains(QStringLiteral("初始化")), qPrintable(init->toolTip()));
        // Leaving the CAN board must clear the tooltip as well as enable the button, or the old
        // reason would stay on a working button.
        h.find<QComboBox>("BoardBox")->setCurrentIndex(1);
        QVERIFY(init->isEnabled());
        QCOMPARE(init->toolTip(), QString());
    }

    void a_transfer_to_a_silent_adapter_fails_with_its_reason() {
        Harness h;
        h.make();  // connected, but nothing answers
        // The click runs the whole transfer before it returns, so the result can be checked on the
        // next line without waiting.
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].line, QStringLiteral("Read Config:Fault!"));
        QCOMPARE(h.results[0].caption, QStringLiteral("Warning"));
        // Image 0 goes with a failure, image 1 with a success.
        QCOMPARE(h.results[0].image, 0);
        QCOMPARE(h.results[0].reason,
                 QStringLiteral("the adapter does not answer: no reply to the status request"));
        // The wait cursor is gone again.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QTest::mouseClick(h.find("InitBtn"), Qt::LeftButton);
        QTest::mouseClick(h.find("WriteBtn"), Qt::LeftButton);
        // One result for each click: the failed read left the other two buttons usable, and
        // neither reported twice.
        QCOMPARE(h.results.size(), size_t(3));
        QCOMPARE(h.results[1].line, QStringLiteral("Initialize:Fault!"));
        QCOMPARE(h.results[2].line, QStringLiteral("Write Config:Fault!"));
    }
};

QTEST_MAIN(ConnectionTest)
#include "connection_test.moc"
