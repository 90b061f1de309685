// The CAN node address in the window: beside the board box for the CAN board
// only, typed as a user types it, kept in the settings file, and carried by
// the CAN envelope of the next transfer through the simulated adapter.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "harness.h"
#include "tests/support/temp_dir.h"

using kelvo::test::Harness;
using kelvo::testing::crlf;

namespace {

// A settings file with the board row and node address given.
std::string settings_with(const char* board, const char* node) {
    return crlf({"USB servo register file!", "", "", "1", "0", board, node, "Do'nt edit the file!"});
}

// Clicks into the field, selects its text and types over it.
void type_over(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClicks(field, text);
}

}  // namespace

class NodeAddressTest : public QObject {
    Q_OBJECT

private slots:
    // The field and its caption show for the CAN board only: as stored at
    // start and as the board box is changed.
    void shown_beside_the_board_box_for_the_can_board_only_data() {
        QTest::addColumn<QByteArray>("board");
        QTest::addColumn<bool>("shown");
        QTest::newRow("PWM") << QByteArray("0") << false;
        QTest::newRow("RS485") << QByteArray("1") << false;
        QTest::newRow("CAN") << QByteArray("2") << true;
        QTest::newRow("no such board") << QByteArray("7") << false;
    }

    void shown_beside_the_board_box_for_the_can_board_only() {
        QFETCH(QByteArray, board);
        QFETCH(bool, shown);
        Harness h;
        h.write_settings(settings_with(board.constData(), "25"));
        h.make();
        auto* field = h.find<QLineEdit>("NodeAddrEdit");
        auto* caption = h.find<QLabel>("AddrLabel");
        QCOMPARE(field->isVisible(), shown);
        QCOMPARE(caption->isVisible(), shown);
        QCOMPARE(field->isEnabled(), shown);
        // On the work panel's top row, between the port box and the board
        // caption, and on no other control.
        QCOMPARE(field->parentWidget(), h.find("WorkPanel"));
        QCOMPARE(field->y(), h.find("BoardBox")->y());
        QVERIFY(field->geometry().right() < h.find("BoardLabel")->x());
        QVERIFY(caption->geometry().right() < field->x());
        QVERIFY(caption->x() > h.find("PortBox")->geometry().right());

        // Tab goes from the board box to the field when it is shown.
        if (shown) {
            QApplication::setActiveWindow(&h.window());
            QVERIFY(QTest::qWaitForWindowActive(&h.window()));
            h.find("BoardBox")->setFocus(Qt::TabFocusReason);
            QTest::keyClick(h.find("BoardBox"), Qt::Key_Tab);
            QVERIFY(field->hasFocus());
        }

        // The board box chosen with the keyboard, row by row.
        auto* boards = h.find<QComboBox>("BoardBox");
        boards->setFocus(Qt::TabFocusReason);
        for (int row = 0; row < boards->count(); ++row) {
            boards->setCurrentIndex(row == 0 ? 1 : row - 1);
            QTest::keyClick(boards, row == 0 ? Qt::Key_Up : Qt::Key_Down);
            QCOMPARE(boards->currentIndex(), row);
            QCOMPARE(field->isVisible(), row == 2);
            QCOMPARE(caption->isVisible(), row == 2);
        }
    }

    // What the user types: upper case, at most four characters, read as
    // hexadecimal with the last two digits used; leaving the field shows
    // the address in use. The tooltip gives the form in the window's
    // language, and the settings file keeps the address.
    void typed_read_as_hexadecimal_and_kept_in_the_settings_file() {
        Harness h;
        h.write_settings(settings_with("2", "25"));
        h.make();
        QApplication::setActiveWindow(&h.window());
        QVERIFY(QTest::qWaitForWindowActive(&h.window()));
        auto* field = h.find<QLineEdit>("NodeAddrEdit");
        QVERIFY(!h.session().settings().changed);

        struct Case {
            const char* typed;
            const char* shown;      // while typing
            int address;            // in the settings at once
            const char* left_with;  // after Tab
        };
        const Case cases[] = {
            {"3c", "3C", 0x3C, "3C"},       {"1ff", "1FF", 0xFF, "FF"}, {"7", "7", 0x07, "07"},
            {"123456", "1234", 0x34, "34"}, {"g", "G", 0x34, "34"},  // no number: the address stays
            {"", "", 0x34, "34"},
        };
        for (const Case& c : cases) {
            type_over(field, QString::fromLatin1(c.typed));
            if (*c.typed == '\0') QTest::keyClick(field, Qt::Key_Delete);
            QCOMPARE(field->text(), QString::fromLatin1(c.shown));
            QCOMPARE(int(h.session().settings().link.node_address), c.address);
            QTest::keyClick(field, Qt::Key_Tab);
            QVERIFY(!field->hasFocus());
            QCOMPARE(field->text(), QString::fromLatin1(c.left_with));
        }
        QVERIFY(h.session().settings().changed);

        QVERIFY2(field->toolTip().contains(QStringLiteral("00 to FF")), qPrintable(field->toolTip()));
        h.find<QAction>("pChinese")->trigger();
        QVERIFY2(field->toolTip().contains(QStringLiteral("十六进制")), qPrintable(field->toolTip()));

        h.close();
        QCOMPARE(h.read_settings(),
                 crlf({"USB servo register file!", "", "", "0", "0", "2", "34", "Do'nt edit the file!"}));
    }

    // On the CAN board the envelope of every frame carries the node address
    // in its identifier word: the stored one, and after the user typed
    // another, the new one from the next transfer on.
    void the_can_envelope_carries_the_address_typed() {
        const QString sim = QStringLiteral(KELVO_BIN_DIR "/kelvo-adapter-sim");
        if (!QFileInfo::exists(sim)) QSKIP("kelvo-adapter-sim is not built");
        Harness h;
        h.write_settings(settings_with("2", "25"));
        const auto link = h.folder() / "ports" / "COM1";
        QProcess adapter;
        adapter.setProgram(sim);
        adapter.setArguments(
            {QStringLiteral("--link"), QString::fromStdString(link.string()), QStringLiteral("--log")});
        adapter.start();
        QVERIFY2(adapter.waitForStarted(10000), qPrintable(adapter.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(adapter.canReadLine(), 10000);

        h.make(true, /*posix_device=*/true);
        QApplication::setActiveWindow(&h.window());
        QVERIFY(QTest::qWaitForWindowActive(&h.window()));
        QTRY_VERIFY_WITH_TIMEOUT(h.find("ConnLabel")->isVisible(), 10000);

        // The identifier words of the requests the adapter received, in
        // their order.
        const QRegularExpression request(QStringLiteral("RX FE AC 02 [0-9A-F]{2} ([0-9A-F]{2}) 00 00 80 "));
        QString log;
        const auto identifiers = [&] {
            log += QString::fromUtf8(adapter.readAllStandardError());
            QStringList words;
            for (auto m = request.globalMatch(log); m.hasNext();) words << m.next().captured(1);
            return words;
        };

        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].line, QStringLiteral("Read Config:Succeed!"));

        auto* field = h.find<QLineEdit>("NodeAddrEdit");
        type_over(field, QStringLiteral("3c"));
        QTest::keyClick(field, Qt::Key_Tab);
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(2));
        QCOMPARE(h.results[1].line, QStringLiteral("Read Config:Succeed!"));

        // Both Reads send the same requests: those of the first carry the
        // stored 25, those of the second the 3C typed.
        QTRY_COMPARE(identifiers().count(QStringLiteral("3C")), identifiers().count(QStringLiteral("25")));
        const QStringList words = identifiers();
        const qsizetype half = words.size() / 2;
        QVERIFY(half > 30);
        QCOMPARE(words.mid(0, half), QStringList(half, QStringLiteral("25")));
        QCOMPARE(words.mid(half), QStringList(half, QStringLiteral("3C")));

        adapter.terminate();
        QVERIFY(adapter.waitForFinished(10000));
        h.close();
        QVERIFY(h.read_settings().find("\r\n3C\r\n") != std::string::npos);
    }
};

QTEST_MAIN(NodeAddressTest)
#include "node_address_test.moc"
