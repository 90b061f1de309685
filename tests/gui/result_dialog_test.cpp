// The result dialog at the end of a transfer: its texts and icon in both
// languages, the reason in its tooltip, and Enter closing it.

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include "app/ui/msg_ex_form.h"
#include "harness.h"

using kelvo::OpenError;
using kelvo::test::Harness;

// Most tests read what the harness recorded from the dialog in place of showing it; the last one
// lets the real dialog run.
class ResultDialogTest : public QObject {
    Q_OBJECT

private slots:
    void success_in_english() {
        Harness h;
        h.make();
        // Without this the fake stays silent, and the transfer would end as a failure.
        h.answer_as_adapter();
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].caption, QStringLiteral("Infomation"));
        QCOMPARE(h.results[0].line, QStringLiteral("Read Config:Succeed!"));
        QCOMPARE(h.results[0].button, QStringLiteral("Ok"));
        QCOMPARE(h.results[0].image, 1);
        // A success has no reason to give, so the tooltip is empty.
        QCOMPARE(h.results[0].tooltip, QString());
    }

    void failure_in_chinese_with_its_reason() {
        Harness h;
        // Four lines are too few for any value to be taken, which leaves the language at Chinese.
        h.write_settings("h\r\n\r\n\r\n0\r\n");
        h.make();
        // The adapter answers nothing.
        QTest::mouseClick(h.find("WriteBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].caption, QStringLiteral("警告"));
        QCOMPARE(h.results[0].line, QStringLiteral("写配置:出错！"));
        QCOMPARE(h.results[0].button, QStringLiteral("确定"));
        QCOMPARE(h.results[0].image, 0);
        // The reason stays English while the caption, line and button are Chinese. For a write it
        // also says that the device was not changed.
        const QString reason = QStringLiteral(
            "the adapter does not answer: no reply to the status request; nothing was written");
        QCOMPARE(h.results[0].tooltip, reason);
        // The dialog keeps the reason as its own tooltip too, not only on the label that the
        // harness recorded.
        QCOMPARE(h.find<kelvo::ui::MsgExForm>("MsgExForm")->toolTip(), reason);
    }

    void the_line_follows_the_language_in_use() {
        Harness h;
        h.make();
        h.answer_as_adapter();
        // The language changes before the transfer, so the line, made of the command's name and
        // the outcome, has to use the language in use at that moment.
        h.find<QAction>("pChinese")->trigger();
        QTest::mouseClick(h.find("InitBtn"), Qt::LeftButton);
        QCOMPARE(h.results.back().line, QStringLiteral("初始化:成功！"));
        QCOMPARE(h.results.back().caption, QStringLiteral("提示"));
    }

    void design_of_the_dialog() {
        // The dialog is built on its own here, without a main window, since only its design is
        // checked.
        kelvo::ui::MsgExForm dialog;
        QCOMPARE(dialog.size(), QSize(298, 98));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QVERIFY(dialog.isModal());
        QVERIFY(dialog.OkBtn->isDefault());
        QCOMPARE(dialog.OkBtn->geometry(), QRect(120, 56, 81, 25));
        QCOMPARE(dialog.Image1->geometry(), QRect(24, 16, 32, 32));
        QCOMPARE(dialog.MsgLabel->pos(), QPoint(72, 24));
        // The two images differ and have transparent corners.
        const QImage warning = dialog.ImageList1[0].toImage();
        const QImage information = dialog.ImageList1[1].toImage();
        QCOMPARE(warning.size(), QSize(32, 32));
        QVERIFY(warning != information);
        QCOMPARE(qAlpha(warning.pixel(0, 0)), 0);
        // The images are 32 pixels wide, so column 31 is the last and this is the top right
        // corner.
        QCOMPARE(qAlpha(information.pixel(31, 0)), 0);
        // The warning triangle is yellow in its middle.
        const QColor middle = warning.pixelColor(16, 26);
        // Yellow is much red and green with little blue; the wide limits leave room for shading.
        QVERIFY(middle.red() > 200 && middle.green() > 150 && middle.blue() < 100);
        // A long line leaves the size alone.
        dialog.SetResult(QString(80, QLatin1Char('x')), 1, 0);
        QCOMPARE(dialog.size(), QSize(298, 98));
    }

    void enter_closes_the_dialog() {
        Harness h;
        // Makes the harness run the dialog for real, so the click further down does not return
        // until the dialog is closed.
        h.run_result_dialog = true;
        auto& form = h.make(false);
        h.fake().refuse_open(OpenError::NoSuchDevice);
        form.show();
        auto* result_dialog = h.find<kelvo::ui::MsgExForm>("MsgExForm");
        bool was_visible = false;
        // The timer has to be started before the click, because the test is held up in the
        // dialog's own event loop after it. That loop still fires timers.
        QTimer::singleShot(50, &form, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            // The finding is stored and checked after the click: a failing QVERIFY in here would
            // leave only the lambda, and Enter would never be pressed.
            was_visible = dialog != nullptr && dialog == result_dialog && dialog->isVisible();
            if (dialog != nullptr) QTest::keyClick(dialog, Qt::Key_Return);
        });
        // Fails with a hung test, not a wrong value, if Enter does nothing;
        // a second timer ends the dialog then.
        QTimer::singleShot(5000, result_dialog, [&] { result_dialog->reject(); });
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        QVERIFY(was_visible);
        QVERIFY(!result_dialog->isVisible());
        // Accepted means that Enter closed the dialog; the second timer would have left Rejected.
        QCOMPARE(result_dialog->result(), int(QDialog::Accepted));
        // 4000 ms lies below the 5000 ms of the second timer, so a dialog closed by that timer
        // fails here too.
        QVERIFY(clock.elapsed() < 4000);
    }
};

QTEST_MAIN(ResultDialogTest)
#include "result_dialog_test.moc"
