// What the window asks before it does something that cannot be taken back:
// Initialize, which replaces the servo's hidden protection settings too, and
// closing over edits that were never read, opened, saved, written or
// initialised.

#include <QAction>
#include <QLineEdit>
#include <QtTest>

#include "harness.h"

using kelvo::test::Harness;
using kelvo::test::type_into;

class QuestionsTest : public QObject {
    Q_OBJECT

private slots:
    void initialize_asks_first_and_no_sends_nothing() {
        Harness h;
        h.make();
        h.answer_as_adapter();
        h.answer = false;
        QTest::mouseClick(h.find("InitBtn"), Qt::LeftButton);
        QCOMPARE(h.questions.size(), size_t(1));
        QVERIFY2(h.questions[0].contains(QStringLiteral("protection settings")), qPrintable(h.questions[0]));
        QCOMPARE(h.question_titles[0],
                 QStringLiteral("Initialize the servo?"));  // what it asks, not "Warning"
        QVERIFY(h.fake().writes().empty());
        QVERIFY(h.results.empty());

        h.answer = true;
        QTest::mouseClick(h.find("InitBtn"), Qt::LeftButton);
        QCOMPARE(h.questions.size(), size_t(2));
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].line, QStringLiteral("Initialize:Succeed!"));

        // In Chinese, the question is Chinese.
        h.find<QAction>("pChinese")->trigger();
        h.answer = false;
        QTest::mouseClick(h.find("InitBtn"), Qt::LeftButton);
        QVERIFY2(h.questions.back().contains(QStringLiteral("保护设置")), qPrintable(h.questions.back()));
        QCOMPARE(h.question_titles.back(), QStringLiteral("初始化舵机？"));
    }

    void closing_over_unsaved_edits_asks() {
        Harness h;
        auto& window = h.make();
        h.close();  // nothing edited: no question
        QVERIFY(h.questions.empty());
        QVERIFY(!window.isVisible());

        Harness edited;
        auto& edited_window = edited.make();
        type_into(edited.find<QLineEdit>("NeuEdit"), QStringLiteral("1520"));
        edited.answer = false;
        edited.close();
        QCOMPARE(edited.questions.size(), size_t(1));
        QCOMPARE(edited.question_titles[0], QStringLiteral("Discard the changes?"));
        QVERIFY2(edited_window.isVisible(), "No keeps the window and the edits");
        QCOMPARE(edited.find<QLineEdit>("NeuEdit")->text(), QStringLiteral("1520"));
        QVERIFY(edited.fake().is_open());

        edited.answer = true;
        edited.close();
        QCOMPARE(edited.questions.size(), size_t(2));
        QVERIFY(!edited_window.isVisible());
        QVERIFY(!edited.fake().is_open());
    }

    void edits_saved_or_read_over_are_no_reason_to_ask() {
        Harness h;
        h.make();
        h.answer_as_adapter();
        type_into(h.find<QLineEdit>("NeuEdit"), QStringLiteral("1520"));
        // A Read replaces the edits with the servo's block: nothing unsaved.
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QCOMPARE(h.results.back().line, QStringLiteral("Read Config:Succeed!"));
        type_into(h.find<QLineEdit>("poslEdit"), QStringLiteral("77"));
        h.choices.push_back(QString::fromStdString((h.folder() / "kept.svo").string()));
        QTest::mouseClick(h.find("SaveBtn"), Qt::LeftButton);
        h.close();
        QVERIFY(h.questions.empty());
    }

    void a_signal_closes_without_asking() {
        Harness h;
        auto& window = h.make();
        type_into(h.find<QLineEdit>("NeuEdit"), QStringLiteral("1520"));
        window.close_without_asking();
        QVERIFY(h.questions.empty());
        QVERIFY(!window.isVisible());
        QVERIFY(!h.fake().is_open());
    }
};

QTEST_MAIN(QuestionsTest)
#include "questions_test.moc"
