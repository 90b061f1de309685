// What the window's dialogs give assistive technology to read as they
// appear: the result dialog its line and reason, Compare with servo what a
// Write would change, the progress dialog what the transfer is doing, in the
// window's language. (tests/ui/accessibility_test.py reads the main window
// and the dialogs through a real AT-SPI client.)

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "harness.h"
#include "ui/progress_dialog.h"

using kelvo::test::Harness;
using kelvo::test::type_into;

namespace {

QString accessible(QObject* object, QAccessible::Text text) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face != nullptr ? face->text(text) : QStringLiteral("<no interface>");
}

}  // namespace

class AccessibleDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void the_result_dialog_says_its_line_and_reason() {
        Harness h;
        h.make();  // connected, but nothing answers
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        auto* dialog = h.find("MsgExForm");
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(dialog);
        QCOMPARE(face->role(), QAccessible::Dialog);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Warning"));
        QCOMPARE(face->text(QAccessible::Description), h.results[0].line + "\n" + h.results[0].reason);
        QVERIFY(h.results[0].reason.startsWith(QStringLiteral("the adapter does not answer")));

        // A success has no reason, and says so in Chinese after the switch.
        h.answer_as_adapter();
        h.find<QAction>("pChinese")->trigger();
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(2));
        QCOMPARE(accessible(dialog, QAccessible::Description), QStringLiteral("读配置:成功！"));
        QCOMPARE(accessible(dialog, QAccessible::Name), QStringLiteral("提示"));
    }

    void compare_with_servo_says_what_a_write_would_change() {
        Harness h;
        h.make();
        h.answer_as_adapter();
        type_into(h.find<QLineEdit>("NeuEdit"), QStringLiteral("1520"));
        QTest::mouseClick(h.find("CompareBtn"), Qt::LeftButton);
        QCOMPARE(h.comparisons.size(), size_t(1));
        const QString said = accessible(h.find("CompareForm"), QAccessible::Description);
        QCOMPARE(said, (QStringList{h.comparisons[0].heading} + h.comparisons[0].lines).join('\n'));
        QVERIFY2(said.contains(QStringLiteral("Neutral: 1500 -> 1520")), qPrintable(said));

        // Nothing to change: no heading, the lines alone.
        QTest::mouseClick(h.find("WriteBtn"), Qt::LeftButton);
        QTest::mouseClick(h.find("CompareBtn"), Qt::LeftButton);
        QCOMPARE(h.comparisons.size(), size_t(2));
        QVERIFY(h.comparisons[1].heading.isEmpty());
        QCOMPARE(accessible(h.find("CompareForm"), QAccessible::Description),
                 h.comparisons[1].lines.join('\n'));
    }

    void the_progress_dialog_says_what_the_transfer_is_doing() {
        struct Case {
            int language;
            int index;
            int attempt;
            const char* said;
        };
        const Case cases[] = {
            {1, 7, 1, "Reading byte 7 of 31"},
            {1, 9, 2, "Reading byte 9 of 31, attempt 2 of 3"},
            {0, 7, 1, "正在读取第 7 字节（共 31 字节）"},
        };
        for (const Case& c : cases) {
            kelvo::TransferControl control;
            kelvo::ui::ProgressDialog dialog(control, c.language);
            control.enter(kelvo::TransferStage::ReadingBlock, 31, c.attempt, 3);
            control.at(c.index);
            dialog.refresh();
            QCOMPARE(accessible(&dialog, QAccessible::Description), QString::fromUtf8(c.said));
            QCOMPARE(accessible(dialog.progress_bar, QAccessible::Name), QString::fromUtf8(c.said));
        }
    }
};

QTEST_MAIN(AccessibleDialogsTest)
#include "accessible_dialogs_test.moc"
