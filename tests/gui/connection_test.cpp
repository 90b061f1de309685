// The connection labels, the command buttons and the port help as the poll
// finds the port open or closed.

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include "harness.h"

using kelvo::OpenError;
using kelvo::test::Harness;

namespace {

void check_shown(kelvo::ui::UsbForm& form, bool connected, bool buttons) {
    QCOMPARE(form.ConnLabel->isVisible(), connected);
    QCOMPARE(form.UnConnLabel->isVisible(), !connected);
    QCOMPARE(form.ReadBtn->isEnabled(), buttons);
    QCOMPARE(form.WriteBtn->isEnabled(), buttons);
    QCOMPARE(form.InitBtn->isEnabled(), buttons);
}

}  // namespace

class ConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void the_labels_and_buttons_follow_the_poll() {
        Harness h;
        auto& form = h.make(false);
        form.Timer1->stop();
        h.fake().refuse_open(OpenError::NoSuchDevice, "no adapter");
        form.show();
        // Not connected, but the show handler enabled the buttons.
        check_shown(form, false, true);
        QVERIFY(form.UnConnLabel->toolTip().contains(QStringLiteral("no such device")));

        form.Timer1Timer();  // still closed: nothing changes
        check_shown(form, false, true);

        h.fake().plug_in();
        form.Timer1Timer();
        check_shown(form, true, true);
        QCOMPARE(form.UnConnLabel->toolTip(), QString());
        QVERIFY(form.ConnLabel->toolTip().contains(QStringLiteral("COM1")));

        form.Timer1Timer();  // open: the port is not touched again
        QCOMPARE(h.fake().open_count(), 1);

        // The adapter goes away: the poll closes the port and says so.
        h.fake().unplug();
        form.Timer1Timer();
        check_shown(form, false, false);
    }

    void the_timer_polls_on_its_own() {
        Harness h;
        auto& form = h.make(false);
        h.fake().refuse_open(OpenError::Busy, "held by another program");
        form.show();
        QVERIFY(form.UnConnLabel->isVisible());
        h.fake().plug_in();
        QTRY_VERIFY_WITH_TIMEOUT(form.ConnLabel->isVisible(), 5000);
        QVERIFY(!form.UnConnLabel->isVisible());
    }

    void choosing_another_port_closes_the_open_one() {
        Harness h;
        auto& form = h.make();
        form.Timer1->stop();
        QVERIFY(h.fake().is_open());
        form.PortBox->setCurrentIndex(2);
        QVERIFY(!h.fake().is_open());
        QVERIFY(!form.port().LinkConfirmed);
        QCOMPARE(form.settings().PortIndex, 2);
        QVERIFY(form.settings().SettingsDirty);
        check_shown(form, true, true);  // unchanged until the next tick
        form.Timer1Timer();
        QVERIFY(h.fake().is_open());
        const std::string com3 = kelvo::com_device_path(3, h.folder());
        QCOMPARE(h.fake().last_path(), com3);
        check_shown(form, true, true);
        QVERIFY(form.PortBox->toolTip().startsWith(QStringLiteral("COM3: ") + QString::fromStdString(com3)));
    }

    void changing_the_board_leaves_the_port_open() {
        Harness h;
        auto& form = h.make();
        form.Timer1->stop();
        form.BoardBox->setCurrentIndex(2);
        QVERIFY(h.fake().is_open());
        QCOMPARE(form.settings().BoardIndex, 2);
        QVERIFY(form.NodeAddrEdit->isEnabled());
        QVERIFY(!form.NodeAddrEdit->isVisible());
        form.BoardBox->setCurrentIndex(1);
        QVERIFY(!form.NodeAddrEdit->isEnabled());
        QCOMPARE(h.fake().open_count(), 1);
    }

    void the_port_help_names_the_device() {
        Harness h;
        const auto ports = h.folder() / "ports";
        std::filesystem::create_directories(ports);
        std::filesystem::create_symlink("/dev/pts/99", ports / "COM1");
        auto& form = h.make(false);
        h.fake().refuse_open(OpenError::PermissionDenied, "Permission denied");
        form.show();
        const QString where = form.PortBox->toolTip();
        QVERIFY2(where.contains(QString::fromStdString((ports / "COM1").string())), qPrintable(where));
        QVERIFY(where.contains(QStringLiteral("/dev/pts/99")));
        const QString why = form.UnConnLabel->toolTip();
        QVERIFY2(why.contains(QStringLiteral("permission denied")), qPrintable(why));
        QVERIFY(why.contains(QStringLiteral("dialout")));
        QVERIFY(why.contains(QStringLiteral("usermod")));
    }

    void a_transfer_on_a_closed_port_fails_with_its_reason() {
        Harness h;
        auto& form = h.make(false);
        form.Timer1->stop();
        h.fake().refuse_open(OpenError::NoSuchDevice);
        form.show();
        QTest::mouseClick(form.ReadBtn, Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].line, QStringLiteral("Read Config:Fault!"));
        QCOMPARE(h.results[0].caption, QStringLiteral("Warning"));
        QCOMPARE(h.results[0].image, 0);
        QVERIFY(!h.results[0].tooltip.isEmpty());
        // The wait cursor is gone again.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        form.InitBtnClick();
        form.WriteBtnClick();
        QCOMPARE(h.results.size(), size_t(3));
        QCOMPARE(h.results[1].line, QStringLiteral("Initialize:Fault!"));
        QCOMPARE(h.results[2].line, QStringLiteral("Write Config:Fault!"));
    }
};

QTEST_MAIN(ConnectionTest)
#include "connection_test.moc"
