// Compare with servo in the window: the button follows the connection like
// Read, reads the servo on the worker thread, and lists what a Write of the
// window's values would change, in the window's language, without changing
// the servo or the editor.

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "harness.h"

using kelvo::test::Harness;
using kelvo::test::type_into;

namespace {

// Drives the window through a Harness with a simulated adapter behind it and presses the Compare
// button. A comparison that works is recorded in the harness's comparisons, a failed one in its
// results, so the tests check both lists. Where the servo is read, the adapter must be answering
// and a tick must have run before the click. Kept closes the list of lines in English, whether or
// not there are differences.
const QString Kept =
    QStringLiteral("The protection settings are not compared: a Write keeps the servo's own.");

}  // namespace

class CompareTest : public QObject {
    Q_OBJECT

private slots:
    void lists_what_a_write_would_change_and_changes_nothing() {
        Harness h;
        h.make();
        auto* compare = h.find<QPushButton>("CompareBtn");
        kelvo::testing::SimulatedAdapter& adapter = h.answer_as_adapter();
        h.tick();
        QVERIFY(compare->isEnabled());
        QCOMPARE(compare->isEnabled(), h.find("ReadBtn")->isEnabled());
        QCOMPARE(compare->text(), QStringLiteral("Compare with Servo"));
        // This is a copy, while adapter is a reference: the later comparison sets the block before
        // the click against the live one.
        const kelvo::ConfigBlock servo = adapter.servo;

        // The field still being edited counts, as it would for a Write.
        type_into(h.find<QLineEdit>("NeuEdit"), QStringLiteral("1520"));
        QTest::mouseClick(compare, Qt::LeftButton);
        QCOMPARE(h.comparisons.size(), size_t(1));
        QVERIFY(h.results.empty());
        const kelvo::test::ShownComparison& shown = h.comparisons[0];
        QCOMPARE(shown.caption, QStringLiteral("Compare with servo"));
        QCOMPARE(shown.heading, QStringLiteral("A Write would change these settings on the servo:"));
        // Only the neutral was edited, but a Write would also bind the unbound servo to this
        // adapter, 05, so that change is listed as well.
        QCOMPARE(shown.lines, QStringList({QStringLiteral("Neutral: 1500 -> 1520"),
                                           QStringLiteral("Adapter binding: unbound (00) -> 05"), Kept}));
        QCOMPARE(shown.button, QStringLiteral("OK"));
        QVERIFY2(adapter.servo == servo, "nothing was written");
        QVERIFY(adapter.of(0x21).empty());
        QCOMPARE(h.find<QLineEdit>("NeuEdit")->text(), QStringLiteral("1520"));

        // After the Write, there is nothing left to change.
        QTest::mouseClick(h.find("WriteBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        QTest::mouseClick(compare, Qt::LeftButton);
        QCOMPARE(h.comparisons.size(), size_t(2));
        QCOMPARE(h.comparisons[1].heading, QString());
        QCOMPARE(h.comparisons[1].lines,
                 QStringList({QStringLiteral("A Write would change nothing."), Kept}));
    }

    void sits_in_the_row_of_the_command_buttons() {
        Harness h;
        h.make();
        auto* compare = h.find<QPushButton>("CompareBtn");
        QWidget* init = h.find("InitBtn");
        QVERIFY(compare->isVisible());
        QCOMPARE(compare->y(), init->y());
        QVERIFY(compare->x() > init->geometry().right());
        // The button must also end inside the panel, or it would be cut off at the right edge.
        QVERIFY(compare->geometry().right() < h.find("WorkPanel")->width());
    }

    void speaks_the_windows_language() {
        Harness h;
        h.make();
        h.answer_as_adapter();
        h.tick();
        // Going to Chinese, back to English and to Chinese again shows that the caption follows
        // each switch in a window already open.
        h.find<QAction>("pChinese")->trigger();
        auto* compare = h.find<QPushButton>("CompareBtn");
        QCOMPARE(compare->text(), QStringLiteral("与舵机比较"));
        h.find<QAction>("pEnglish")->trigger();
        QCOMPARE(compare->text(), QStringLiteral("Compare with Servo"));
        h.find<QAction>("pChinese")->trigger();
        auto* check = qobject_cast<QCheckBox*>(h.view().widget("eedirCheck"));
        // On the box itself: the short caption leaves the middle empty.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        // Makes sure the click reached the editor; otherwise a missed checkbox would look like a
        // fault in the comparison.
        QVERIFY(h.editor().reversion.checked);
        QTest::mouseClick(compare, Qt::LeftButton);
        QCOMPARE(h.comparisons.size(), size_t(1));
        QCOMPARE(h.comparisons[0].caption, QStringLiteral("与舵机比较"));
        // value(0) gives an empty string for an empty list, so this check fails cleanly before
        // back(), which needs at least one line.
        QCOMPARE(h.comparisons[0].lines.value(0), QStringLiteral("反转：关 → 开"));
        QCOMPARE(h.comparisons[0].lines.back(),
                 QStringLiteral("保护设置不作比较：写配置保留舵机自己的保护设置。"));
        QCOMPARE(h.comparisons[0].button, QStringLiteral("确定"));
    }

    void a_servo_that_cannot_be_read_gives_the_result_dialog() {
        Harness h;
        h.make();
        kelvo::testing::SimulatedAdapter& adapter = h.answer_as_adapter();
        h.tick();
        // The adapter's own number is 05, as the binding line in the first test shows. A servo
        // bound to 07 belongs to another adapter, so the comparison ends in the result dialog with
        // that reason and no list is shown.
        kelvo::set_field(adapter.servo, kelvo::field::adapter_id, 0x07);
        QTest::mouseClick(h.find("CompareBtn"), Qt::LeftButton);
        QVERIFY(h.comparisons.empty());
        QCOMPARE(h.results.size(), size_t(1));
        // The result line begins with the button's caption, with a capital S, unlike the
        // comparison dialog's "Compare with servo".
        QCOMPARE(h.results[0].line, QStringLiteral("Compare with Servo:Fault!"));
        QVERIFY2(h.results[0].reason.contains(QStringLiteral("bound to adapter 07")),
                 qPrintable(h.results[0].reason));
    }
};

QTEST_MAIN(CompareTest)
#include "compare_test.moc"
