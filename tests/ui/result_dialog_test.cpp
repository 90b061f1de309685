// The result dialog at the end of a transfer: its texts and icon in both
// languages, the reason of a failure under its line, its size, and Enter
// closing it.

#include <QAction>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "harness.h"
#include "ui/result_dialog.h"

using kelvo::OpenError;
using kelvo::test::Harness;
using kelvo::ui::ResultDialog;
using Answer = kelvo::testing::SimulatedAdapter::Answer;

namespace {

const QSize Designed(298, 98);

// The reason shows in full under the line, and the button under it, all
// inside the dialog.
void check_reason_fits(ResultDialog& dialog) {
    QLabel* reason = dialog.reason_label;
    QVERIFY(!reason->isHidden());
    QVERIFY(reason->wordWrap());
    const QRect inside = dialog.rect();
    QVERIFY(inside.contains(dialog.line_label->geometry()));
    QVERIFY(inside.contains(reason->geometry()));
    QVERIFY(inside.contains(dialog.ok_button->geometry()));
    QVERIFY(reason->y() >= dialog.line_label->geometry().bottom());
    QVERIFY(dialog.ok_button->y() > reason->geometry().bottom());
    QCOMPARE(reason->x(), dialog.line_label->x());
    // Nothing clipped: the text needs no more room than the label has.
    QVERIFY2(reason->heightForWidth(reason->width()) <= reason->height(),
             qPrintable(QStringLiteral("%1 high for %2").arg(reason->height()).arg(reason->width())));
    QVERIFY(reason->minimumSizeHint().width() <= reason->width());
    QVERIFY(dialog.width() >= Designed.width() && dialog.width() <= ResultDialog::MaxWidth);
    QVERIFY(dialog.height() > Designed.height());
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
}

void check_designed(ResultDialog& dialog) {
    QCOMPARE(dialog.size(), Designed);
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(dialog.reason_label->isHidden());
    QCOMPARE(dialog.ok_button->geometry(), QRect(120, 56, 81, 25));
}

}  // namespace

class ResultDialogTest : public QObject {
    Q_OBJECT

private slots:
    void success_in_english() {
        Harness h;
        h.make();
        h.answer_as_adapter();
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].caption, QStringLiteral("Information"));
        QCOMPARE(h.results[0].line, QStringLiteral("Read Config:Succeed!"));
        QCOMPARE(h.results[0].button, QStringLiteral("OK"));
        QCOMPARE(h.results[0].image, 1);
        QCOMPARE(h.results[0].reason, QString());
        QCOMPARE(h.results[0].size, Designed);
    }

    // Every dialog spells its OK button one way, the way Qt's own boxes do:
    // the result dialog, the comparison, and the standard boxes, in either
    // language.
    void one_spelling_of_ok_in_every_dialog() {
        Harness h;
        h.make();
        h.answer_as_adapter();
        for (const char* language : {"pEnglish", "pChinese"}) {
            h.find<QAction>(language)->trigger();
            const QString standard =
                QDialogButtonBox(QDialogButtonBox::Ok).button(QDialogButtonBox::Ok)->text();
            QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
            QTest::mouseClick(h.find("CompareBtn"), Qt::LeftButton);
            QCOMPARE(h.results.back().button, standard);
            QCOMPARE(h.comparisons.back().button, standard);
        }
    }

    void failure_in_chinese_with_its_reason() {
        Harness h;
        h.write_settings("h\r\n\r\n\r\n0\r\n0\r\n0\r\n25\r\nf\r\n");
        h.make();
        // The adapter answers nothing.
        QTest::mouseClick(h.find("WriteBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].caption, QStringLiteral("警告"));
        QCOMPARE(h.results[0].line, QStringLiteral("写配置:出错！"));
        QCOMPARE(h.results[0].button, QStringLiteral("确定"));
        QCOMPARE(h.results[0].image, 0);
        QCOMPARE(h.results[0].reason, QStringLiteral("适配器无应答：状态查询没有回应；未写入任何内容"));
        auto* dialog = h.find<ResultDialog>("MsgExForm");
        check_reason_fits(*dialog);
        QCOMPARE(dialog->toolTip(), QString());
        QCOMPARE(dialog->line_label->toolTip(), QString());
    }

    // A backup in a folder with a long path: the dialog names it whole when
    // it fits and elided in the middle when it is wider than the dialog's
    // widest line, with the whole path in the tooltip and read out to
    // assistive technology; after a failed Write and after the Restore.
    void a_long_backup_path_is_elided_in_the_middle() {
        Harness h;
        QString deep = QStringLiteral("backups");
        for (int i = 0; i < 6; ++i) deep += QStringLiteral("/a-folder-with-a-long-name-%1").arg(i);
        h.backups_folder = h.folder() / deep.toStdString();
        h.make();
        kelvo::testing::SimulatedAdapter& adapter = h.answer_as_adapter();
        adapter.answer = [](int, const kelvo::testing::Bytes& m) {
            return m[1] == 0x21 && m[2] == 14 ? Answer::Silent : Answer::Normal;
        };
        QTest::mouseClick(h.find("WriteBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        QVERIFY(h.results[0].restore_offered);
        const QString backup = QString::fromStdString(h.session().last_backup().file.string());
        auto* dialog = h.find<ResultDialog>("MsgExForm");
        const auto check_names_backup = [&] {
            check_reason_fits(*dialog);
            QVERIFY2(!dialog->reason_label->text().contains(backup),
                     qPrintable(dialog->reason_label->text()));
            QVERIFY2(dialog->reason_label->text().contains(QChar(0x2026)),
                     qPrintable(dialog->reason_label->text()));
            QVERIFY2(dialog->reason_label->text().contains(
                         QString::fromStdString(h.session().last_backup().file.filename().string()).right(8)),
                     qPrintable(dialog->reason_label->text()));
            QCOMPARE(dialog->reason_label->toolTip(), backup);
            QVERIFY2(dialog->accessibleDescription().contains(backup),
                     qPrintable(dialog->accessibleDescription()));
        };
        check_names_backup();

        adapter.answer = nullptr;
        h.answer = true;
        QTest::mouseClick(h.find("NoticeRestoreBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(2));
        QCOMPARE(h.results[1].line, QStringLiteral("Restore:Succeed!"));
        check_names_backup();

        // The next result names no path: no tooltip is left over.
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QCOMPARE(dialog->reason_label->toolTip(), QString());
    }

    void a_write_stopped_part_way_says_so_and_the_next_success_is_as_designed() {
        Harness h;
        h.write_settings("h\r\n\r\n\r\n0\r\n0\r\n0\r\n25\r\nf\r\n");
        h.make();
        kelvo::testing::SimulatedAdapter& adapter = h.answer_as_adapter();
        adapter.answer = [](int, const kelvo::testing::Bytes& m) {
            return m[1] == 0x21 && m[2] == 14 ? Answer::Silent : Answer::Normal;
        };
        QTest::mouseClick(h.find("WriteBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].line, QStringLiteral("写配置:出错！"));
        const QString reason = h.results[0].reason;
        QVERIFY2(reason.startsWith(QStringLiteral("写入配置失败")), qPrintable(reason));
        QVERIFY2(reason.contains(QStringLiteral("已写入第 1–13 字节（共 31 字节）")), qPrintable(reason));
        auto* dialog = h.find<ResultDialog>("MsgExForm");
        check_reason_fits(*dialog);
        QCOMPARE(h.results[0].size, dialog->size());
        QVERIFY2(dialog->reason_label->height() > 2 * dialog->reason_label->fontMetrics().height(),
                 "a reason this long takes more than one line");

        // The same dialog shows the next result, a success, as designed.
        adapter.answer = nullptr;
        QTest::mouseClick(h.find("WriteBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(2));
        QCOMPARE(h.results[1].line, QStringLiteral("写配置:成功！"));
        QCOMPARE(h.results[1].reason, QString());
        QCOMPARE(h.results[1].size, Designed);
        check_designed(*dialog);
    }

    void the_line_follows_the_language_in_use() {
        Harness h;
        h.make();
        h.answer_as_adapter();
        h.find<QAction>("pChinese")->trigger();
        QTest::mouseClick(h.find("InitBtn"), Qt::LeftButton);
        QCOMPARE(h.results.back().line, QStringLiteral("初始化:成功！"));
        QCOMPARE(h.results.back().caption, QStringLiteral("提示"));
    }

    void design_of_the_dialog() {
        kelvo::ui::ResultDialog dialog;
        QCOMPARE(dialog.size(), QSize(298, 98));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QVERIFY(dialog.isModal());
        QVERIFY(dialog.ok_button->isDefault());
        QCOMPARE(dialog.ok_button->geometry(), QRect(120, 56, 81, 25));
        QCOMPARE(dialog.icon_label->geometry(), QRect(24, 16, 32, 32));
        QCOMPARE(dialog.line_label->pos(), QPoint(72, 24));
        // The two images differ and have transparent corners.
        const QImage warning = dialog.icons[0].toImage();
        const QImage information = dialog.icons[1].toImage();
        QCOMPARE(warning.size(), QSize(32, 32));
        QVERIFY(warning != information);
        QCOMPARE(qAlpha(warning.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(information.pixel(31, 0)), 0);
        // The warning triangle is yellow in its middle.
        const QColor middle = warning.pixelColor(16, 26);
        QVERIFY(middle.red() > 200 && middle.green() > 150 && middle.blue() < 100);
        // A long line leaves the size alone.
        dialog.set_result(QString(80, QLatin1Char('x')), 1, 0);
        check_designed(dialog);

        // A short reason widens the dialog only as far as it needs, on one
        // line; a long one takes the widest dialog and more lines.
        const kelvo::TransferFailure closed{
            kelvo::FailedStep::Probe, {kelvo::FailureCode::PortNotOpen, kelvo::Exchange::Status}, {}};
        dialog.set_result(QStringLiteral("Read Config"), 1, 0, closed);
        check_reason_fits(dialog);
        const QFontMetrics metrics = dialog.reason_label->fontMetrics();
        QCOMPARE(dialog.reason_label->height(),
                 dialog.reason_label->heightForWidth(dialog.reason_label->width()));
        QVERIFY(dialog.reason_label->height() < 2 * metrics.height());
        QVERIFY(dialog.width() < ResultDialog::MaxWidth);
        const kelvo::TransferFailure half_way{kelvo::FailedStep::WriteBlock,
                                              {kelvo::FailureCode::NoReply, kelvo::Exchange::WriteByte, 14},
                                              {kelvo::WriteOutcome::Part, 13, 31, 0}};
        dialog.set_result(QStringLiteral("Write Config"), 1, 0, half_way);
        check_reason_fits(dialog);
        QCOMPARE(dialog.width(), ResultDialog::MaxWidth);
        QVERIFY(dialog.reason_label->height() >= 2 * metrics.height());
        QCOMPARE(dialog.ok_button->size(), QSize(81, 25));

        // A success after it is as designed again.
        dialog.set_result(QStringLiteral("Write Config"), 1, 1, half_way);
        check_designed(dialog);
    }

    void enter_closes_the_dialog() {
        Harness h;
        h.run_result_dialog = true;
        auto& window = h.make();  // connected, but nothing answers
        auto* result_dialog = h.find<kelvo::ui::ResultDialog>("MsgExForm");
        bool was_visible = false;
        // Once the failed Read's result dialog is up, Enter is pressed in it.
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, &window, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog != result_dialog || !dialog->isVisible()) return;
            was_visible = true;
            press.stop();
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        press.start(50);
        // Fails with a hung test, not a wrong value, if Enter does nothing;
        // a second timer ends the dialog then.
        QTimer::singleShot(5000, result_dialog, [&] { result_dialog->reject(); });
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        QVERIFY(was_visible);
        QVERIFY(!result_dialog->isVisible());
        QCOMPARE(result_dialog->result(), int(QDialog::Accepted));
        QVERIFY(clock.elapsed() < 4000);
    }
};

QTEST_MAIN(ResultDialogTest)
#include "result_dialog_test.moc"
