// The result dialog: its texts and icon in both languages, the reason in
// its tooltip, and Enter closing it.

#include <QTimer>
#include <QtTest>

#include "app/ui/msg_ex_form.h"
#include "harness.h"

using kelvo::test::Harness;

class ResultDialogTest : public QObject {
    Q_OBJECT

private slots:
    void success_in_english() {
        Harness h;
        auto& form = h.make();
        form.ShowResult(form.ReadBtn->text(), 1);
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].caption, QStringLiteral("Infomation"));
        QCOMPARE(h.results[0].line, QStringLiteral("Read Config:Succeed!"));
        QCOMPARE(h.results[0].button, QStringLiteral("Ok"));
        QCOMPARE(h.results[0].image, 1);
        QCOMPARE(h.results[0].tooltip, QString());
    }

    void failure_in_chinese_with_its_reason() {
        Harness h;
        h.write_settings("h\r\n\r\n\r\n0\r\n");
        auto& form = h.make();
        form.ShowResult(form.WriteBtn->text(), 0, QStringLiteral("no reply to the status request"));
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].caption, QStringLiteral("警告"));
        QCOMPARE(h.results[0].line, QStringLiteral("写配置:出错！"));
        QCOMPARE(h.results[0].button, QStringLiteral("确定"));
        QCOMPARE(h.results[0].image, 0);
        QCOMPARE(h.results[0].tooltip, QStringLiteral("no reply to the status request"));
        QCOMPARE(form.result_dialog->toolTip(), QStringLiteral("no reply to the status request"));
    }

    void the_line_follows_the_language_in_use() {
        Harness h;
        auto& form = h.make();
        form.pChinese->trigger();
        form.ShowResult(form.InitBtn->text(), 1);
        QCOMPARE(h.results.back().line, QStringLiteral("初始化:成功！"));
        QCOMPARE(h.results.back().caption, QStringLiteral("提示"));
    }

    void design_of_the_dialog() {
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
        QCOMPARE(qAlpha(information.pixel(31, 0)), 0);
        // The warning triangle is yellow in its middle.
        const QColor middle = warning.pixelColor(16, 26);
        QVERIFY(middle.red() > 200 && middle.green() > 150 && middle.blue() < 100);
        // A long line leaves the size alone.
        dialog.SetResult(QString(80, QLatin1Char('x')), 1, 0);
        QCOMPARE(dialog.size(), QSize(298, 98));
    }

    void enter_closes_the_dialog() {
        Harness h;
        auto& form = h.make();
        form.result_shower = [](kelvo::ui::MsgExForm& d) { d.exec(); };
        bool was_visible = false;
        QTimer::singleShot(50, &form, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            was_visible = dialog != nullptr && dialog == form.result_dialog && dialog->isVisible();
            if (dialog != nullptr) QTest::keyClick(dialog, Qt::Key_Return);
        });
        // Fails with a hung test, not a wrong value, if Enter does nothing;
        // a second timer ends the dialog then.
        QTimer::singleShot(5000, form.result_dialog, [&] { form.result_dialog->reject(); });
        QElapsedTimer clock;
        clock.start();
        form.ShowResult(form.ReadBtn->text(), 1);
        QVERIFY(was_visible);
        QVERIFY(!form.result_dialog->isVisible());
        QCOMPARE(form.result_dialog->result(), int(QDialog::Accepted));
        QVERIFY(clock.elapsed() < 4000);
    }
};

QTEST_MAIN(ResultDialogTest)
#include "result_dialog_test.moc"
