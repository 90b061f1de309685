// What the window asks before it does something that cannot be taken back:
// Initialize, which replaces the servo's hidden protection settings too, and
// closing, opening a file or reading the servo over edits that were never
// read, opened, saved, written or initialised.

#include <QAction>
#include <QLineEdit>
#include <QtTest>
#include <fstream>

#include "editor/config_block.h"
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
        // The simulated adapter was set to answer before the click, so an empty list of writes
        // comes from the No and not from a dead link.
        QVERIFY(h.fake().writes().empty());
        QVERIFY(h.results.empty());

        h.answer = true;
        QTest::mouseClick(h.find("InitBtn"), Qt::LeftButton);
        QCOMPARE(h.questions.size(), size_t(2));
        // Two questions but one result: the refused click added none.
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

        // A second window is needed because the first one is closed by now.
        Harness edited;
        auto& edited_window = edited.make();
        type_into(edited.find<QLineEdit>("NeuEdit"), QStringLiteral("1520"));
        edited.answer = false;
        edited.close();
        QCOMPARE(edited.questions.size(), size_t(1));
        QCOMPARE(edited.question_titles[0], QStringLiteral("Discard the changes?"));
        QVERIFY2(edited_window.isVisible(), "No keeps the window and the edits");
        QCOMPARE(edited.find<QLineEdit>("NeuEdit")->text(), QStringLiteral("1520"));
        // A refused close must leave the connection open too, not only the window; the Yes below
        // ends both.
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
        // A Read replaces the edits with the servo's block (once the user
        // said so): nothing unsaved.
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QCOMPARE(h.question_titles, std::vector<QString>{QStringLiteral("Read and discard the changes?")});
        QCOMPARE(h.results.back().line, QStringLiteral("Read Config:Succeed!"));
        type_into(h.find<QLineEdit>("poslEdit"), QStringLiteral("77"));
        h.choices.push_back(QString::fromStdString((h.folder() / "kept.svo").string()));
        QTest::mouseClick(h.find("SaveBtn"), Qt::LeftButton);
        h.close();
        QCOMPARE(h.questions.size(), size_t(1));
    }

    // Open Config and Read Config replace the editor's values as a dropped
    // file does: over edits never saved, written or read they ask first,
    // naming what they ask; No keeps the edits and reads or opens nothing.
    // Without edits neither asks.
    void open_and_read_ask_before_replacing_edits_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("asks");
        QTest::newRow("Open Config") << QStringLiteral("OpenBtn")
                                     << QStringLiteral("Open and discard the changes?")
                                     << QStringLiteral("Open %1 and discard the changes?");
        QTest::newRow("Read Config") << QStringLiteral("ReadBtn")
                                     << QStringLiteral("Read and discard the changes?")
                                     << QStringLiteral("Read the servo's settings and discard the changes?");
    }

    void open_and_read_ask_before_replacing_edits() {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, asks);
        Harness h;
        h.make();
        auto& adapter = h.answer_as_adapter();
        // A file and a servo both holding a neutral of 1600.
        kelvo::set_field(adapter.servo, kelvo::field::neutral, 5 * 1600 - 4044);
        const QString file = QString::fromStdString((h.folder() / "bench.svo").string());
        {
            std::ofstream out(file.toStdString(), std::ios::binary);
            out.write(reinterpret_cast<const char*>(adapter.servo.data()), 32);
        }
        const QByteArray name = button.toLatin1();
        const auto press = [&] {
            if (button == QStringLiteral("OpenBtn")) h.choices.push_back(file);
            QTest::mouseClick(h.find(name.constData()), Qt::LeftButton);
        };
        auto* neutral = h.find<QLineEdit>("NeuEdit");
        neutral->setFocus(Qt::MouseFocusReason);
        neutral->selectAll();
        QTest::keyClicks(neutral, QStringLiteral("1520"));  // still being typed: an edit all the same

        h.answer = false;
        press();
        QCOMPARE(h.questions.size(), size_t(1));
        QCOMPARE(h.question_titles[0], title);
        QVERIFY2(h.questions[0].endsWith(asks.contains(QLatin1String("%1")) ? asks.arg(file) : asks),
                 qPrintable(h.questions[0]));
        QCOMPARE(neutral->text(), QStringLiteral("1520"));
        QVERIFY(h.results.empty());
        QVERIFY2(adapter.requests.empty(), "No reads nothing from the servo");

        h.answer = true;
        press();
        QCOMPARE(h.questions.size(), size_t(2));
        QCOMPARE(neutral->text(), QStringLiteral("1600"));

        // Nothing unsaved now: no question.
        press();
        QCOMPARE(h.questions.size(), size_t(2));
        QCOMPARE(neutral->text(), QStringLiteral("1600"));

        // In Chinese, the question is Chinese.
        h.find<QAction>("pChinese")->trigger();
        type_into(neutral, QStringLiteral("1510"));
        h.answer = false;
        press();
        QCOMPARE(h.questions.size(), size_t(3));
        QVERIFY2(h.question_titles.back().endsWith(QStringLiteral("并放弃修改？")),
                 qPrintable(h.question_titles.back()));
        QCOMPARE(neutral->text(), QStringLiteral("1510"));
    }

    // The edit is the same one that brings up the question in closing_over_unsaved_edits_asks, so
    // only the way of closing differs. The port must still be closed.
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
