// The whole road through the real serial device: kelvo-adapter-sim on a
// pseudo-terminal linked as ports/COM1, the window's poll opening it, and
// the command buttons pressed as a user would, up to the result dialog.

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <filesystem>

#include "editor/codec.h"
#include "files/servo_file.h"
#include "harness.h"

using kelvo::test::Harness;

class AdapterSimTest : public QObject {
    Q_OBJECT

private slots:
    // The order matters: the servo file must exist before the simulator starts with it, and the
    // link must stand before the window looks for its port.
    void read_write_and_initialize_through_the_simulator() {
        const QString sim = QStringLiteral(KELVO_BIN_DIR "/kelvo-adapter-sim");
        if (!QFileInfo::exists(sim)) QSKIP("kelvo-adapter-sim is not built");

        Harness h;
        // The simulated servo holds other values than the editor's defaults,
        // so a Read shows in the window.
        const auto servo = h.folder() / "servo.svo";
        {
            // A separate editor encodes the values into a block, which is saved as the file the
            // simulator loads through --block.
            kelvo::Editor bench;
            kelvo::set_text(bench.left_angle, "200");
            kelvo::set_text(bench.neutral, "1520");
            kelvo::ConfigBlock block{};
            kelvo::EncodeBlock(bench, block);
            QVERIFY(kelvo::replace_servo_file(servo.string(), block).ok);
        }
        const auto link = h.folder() / "ports" / "COM1";
        QProcess adapter;
        adapter.setProgram(sim);
        adapter.setArguments({QStringLiteral("--link"), QString::fromStdString(link.string()),
                              QStringLiteral("--block"), QString::fromStdString(servo.string())});
        // Keeps error output out of the stream whose first line is read below as the terminal's
        // path.
        adapter.setProcessChannelMode(QProcess::SeparateChannels);
        adapter.start();
        QVERIFY2(adapter.waitForStarted(10000), qPrintable(adapter.errorString()));
        // Looks at the link itself and not at the device behind it.
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::is_symlink(std::filesystem::symlink_status(link)), 10000);
        // Waits for a whole line, as reading earlier could return part of the path.
        QTRY_VERIFY_WITH_TIMEOUT(adapter.canReadLine(), 10000);
        const QString pty = QString::fromUtf8(adapter.readLine()).trimmed();
        QCOMPARE(QString::fromStdString(std::filesystem::read_symlink(link).string()), pty);

        h.make(true, /*posix_device=*/true);
        // Nothing here opens the port: the window's own poll has to find the link and connect.
        QTRY_VERIFY_WITH_TIMEOUT(h.find("ConnLabel")->isVisible(), 10000);
        QVERIFY(!h.find("UnConnLabel")->isVisible());
        QVERIFY(h.find("PortBox")->toolTip().contains(pty));

        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        // The count is checked without waiting, so the transfer and its result must be complete
        // when the click returns.
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].line, QStringLiteral("Read Config:Succeed!"));
        QCOMPARE(h.results[0].caption, QStringLiteral("Information"));
        QCOMPARE(h.results[0].image, 1);
        QCOMPARE(h.results[0].reason, QString());
        // 200 and 1520 come from the servo file, so they prove the block crossed the terminal and
        // was decoded.
        QCOMPARE(h.find<QLineEdit>("poslEdit")->text(), QStringLiteral("200"));
        QCOMPARE(h.find<QLineEdit>("NeuEdit")->text(), QStringLiteral("1520"));

        QTest::mouseClick(h.find("WriteBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(2));
        QCOMPARE(h.results[1].line, QStringLiteral("Write Config:Succeed!"));

        // The switch affects the next result, so the last transfer is reported in Chinese.
        h.find<QAction>("pChinese")->trigger();
        QTest::mouseClick(h.find("InitBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(3));
        QCOMPARE(h.results[2].line, QStringLiteral("初始化:成功！"));

        // The simulator ends and takes its link with it.
        adapter.terminate();
        // The process must have ended before the link is checked, since it removes the link on its
        // way out.
        QVERIFY(adapter.waitForFinished(10000));
        // Asks about the link itself: a check that followed it would also report nothing for a
        // link left dangling.
        QVERIFY(!std::filesystem::exists(std::filesystem::symlink_status(link)));
        h.close();
    }
};

QTEST_MAIN(AdapterSimTest)
#include "adapter_sim_test.moc"
