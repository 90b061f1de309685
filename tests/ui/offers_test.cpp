// What the window offers and asks around a Write, as a user meets it with
// real clicks: the Restore of a Write's backup, which waits for the adapter
// and stays offered until it succeeds, is dismissed, or a later Write or
// Initialize through the same adapter succeeds; a Restore that says
// it is one; a Write that cannot keep its backup, which asks first; the
// settings file shared by two windows; and the titles of the questions.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <filesystem>

#include "editor/config_block.h"
#include "harness.h"
#include "session/settings_file.h"
#include "tests/support/temp_dir.h"
#include "ui/restore_notice.h"

using kelvo::test::Harness;
using kelvo::test::type_and_leave;
namespace fs = std::filesystem;

namespace {

void click(Harness& h, const char* name) { QTest::mouseClick(h.find(name), Qt::LeftButton); }

// The adapter stops answering when the Write reaches byte 21, as if pulled
// out there, and the fake device goes away with it.
void pull_at_byte_21(Harness& h, kelvo::testing::SimulatedAdapter& adapter) {
    adapter.answer = [&h](int, const kelvo::testing::Bytes& m) {
        if (m.size() > 2 && m[1] == 0x21 && m[2] == 21) {
            h.fake().unplug();
            return kelvo::testing::SimulatedAdapter::Answer::Silent;
        }
        return kelvo::testing::SimulatedAdapter::Answer::Normal;
    };
}

// Whether the notice shows its whole sentence in the room it has, overlaps
// no other control of the work panel, and stays on the panel.
void check_notice_fits(Harness& h, const char* language) {
    QWidget* notice = h.find("RestorePanel");
    auto* label = h.find<QLabel>("RestoreLabel");
    const QByteArray what = QByteArray("the notice in ") + language;
    QVERIFY2(notice->isVisible(), what.constData());
    QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
             qPrintable(QStringLiteral("%1: %2 high for %3 wide, needs %4")
                            .arg(QLatin1String(what))
                            .arg(label->height())
                            .arg(label->width())
                            .arg(label->heightForWidth(label->width()))));
    QWidget* panel = notice->parentWidget();
    QVERIFY2(panel->rect().contains(notice->geometry()), what.constData());
    for (QWidget* other : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == notice || !other->isVisible() || other->objectName().isEmpty()) continue;
        QVERIFY2(!other->geometry().intersects(notice->geometry()),
                 qPrintable(QStringLiteral("%1 overlaps %2").arg(QLatin1String(what), other->objectName())));
    }
}

// Waits for the connection poll to show the connection as wanted.
bool shows_connected(Harness& h, bool connected) {
    const char* label = connected ? "ConnLabel" : "UnConnLabel";
    for (int i = 0; i < 40 && !h.find(label)->isVisible(); ++i) QTest::qWait(50);
    return h.find(label)->isVisible();
}

}  // namespace

class OffersTest : public QObject {
    Q_OBJECT

private slots:
    // A Write cut at byte 21 offers Restore, which waits while the adapter is
    // gone; the offer stays in the window, naming the backup, until a
    // Restore succeeds. A failed Restore says so and offers it again; the
    // Restore that replaces edits asks first.
    void the_restore_waits_for_the_adapter_and_stays_offered() {
        Harness h;
        auto& window = h.make();
        QApplication::setActiveWindow(&window);
        auto& adapter = h.answer_as_adapter();
        QVERIFY(shows_connected(h, true));
        const kelvo::ConfigBlock before = adapter.servo;
        type_and_leave(h.find<QLineEdit>("NeuEdit"), QStringLiteral("1600"));
        pull_at_byte_21(h, adapter);

        click(h, "WriteBtn");
        QCOMPARE(h.results.size(), size_t(1));
        const kelvo::test::ShownResult& failed = h.results[0];
        QCOMPARE(failed.line, QStringLiteral("Write Config:Fault!"));
        QVERIFY(failed.restore_offered);
        QVERIFY2(!failed.restore_enabled, "the adapter is gone");
        QCOMPARE(failed.restore_tooltip, QStringLiteral("Restore needs the adapter: it is not connected."));
        QVERIFY(h.find("UnConnLabel")->isVisible());
        const fs::path backup = h.session().last_backup().file;
        QVERIFY(fs::exists(backup));
        QVERIFY(adapter.servo != before);  // half written

        // The dialog is gone; the offer is not.
        QWidget* notice = h.find("RestorePanel");
        auto* restore = h.find<QAbstractButton>("NoticeRestoreBtn");
        QVERIFY(notice->isVisible());
        QVERIFY2(h.find<QLabel>("RestoreLabel")
                     ->text()
                     .contains(QString::fromStdString(backup.filename().string())),
                 qPrintable(h.find<QLabel>("RestoreLabel")->text()));
        QVERIFY(!restore->isEnabled());
        QCOMPARE(restore->toolTip(), QStringLiteral("Restore needs the adapter: it is not connected."));

        // The adapter is back, and still does not answer: the Restore fails,
        // says so, and is offered again.
        adapter.answer = [](int, const kelvo::testing::Bytes&) {
            return kelvo::testing::SimulatedAdapter::Answer::Silent;
        };
        h.fake().plug_in();
        QVERIFY(shows_connected(h, true));
        QVERIFY(restore->isEnabled());
        click(h, "NoticeRestoreBtn");
        QCOMPARE(h.questions.size(), size_t(1));  // the edits would be replaced
        QCOMPARE(h.question_titles.back(), QStringLiteral("Replace the window's settings?"));
        QCOMPARE(h.results.size(), size_t(2));
        QCOMPARE(h.results[1].line, QStringLiteral("Restore:Fault!"));
        QVERIFY(h.results[1].restore_offered);
        QVERIFY2(kelvo::test::names_path(h.results[1], backup), qPrintable(h.results[1].reason));
        QVERIFY(notice->isVisible());

        // No to the question sends nothing.
        adapter.answer = nullptr;
        adapter.requests.clear();
        h.answer = false;
        click(h, "NoticeRestoreBtn");
        QCOMPARE(h.questions.size(), size_t(2));
        QVERIFY(adapter.requests.empty());
        QCOMPARE(h.results.size(), size_t(2));

        h.answer = true;
        click(h, "NoticeRestoreBtn");
        QCOMPARE(h.results.size(), size_t(3));
        QCOMPARE(h.results[2].line, QStringLiteral("Restore:Succeed!"));
        QCOMPARE(h.results[2].caption, QStringLiteral("Information"));
        QVERIFY2(kelvo::test::names_path(h.results[2], backup), qPrintable(h.results[2].reason));
        QVERIFY(!h.results[2].restore_offered);
        QVERIFY(notice->isHidden());
        // Byte 0 never travels; the servo is bound to this adapter now.
        kelvo::ConfigBlock bound = before;
        bound[29] = adapter.adapter_id;
        QVERIFY(std::equal(bound.begin() + 1, bound.end(), adapter.servo.begin() + 1));
        QCOMPARE(h.find<QLineEdit>("NeuEdit")->text(), QStringLiteral("1500"));  // the window shows it

        // Nothing is left to offer when the window closes.
        h.questions.clear();
        h.close();
        QVERIFY(h.questions.empty());
    }

    // The notice shows its whole sentence, the backup's name in full, in
    // both languages, growing within the band it has without covering a
    // control. A name too long even for that is elided in the middle, the
    // whole path in the tooltip and read out to assistive technology.
    void the_notice_shows_the_whole_name_or_elides_it_in_the_middle() {
        Harness h;
        auto& window = h.make();
        QApplication::setActiveWindow(&window);
        auto& adapter = h.answer_as_adapter();
        QVERIFY(shows_connected(h, true));
        type_and_leave(h.find<QLineEdit>("NeuEdit"), QStringLiteral("1600"));
        pull_at_byte_21(h, adapter);
        click(h, "WriteBtn");
        const fs::path backup = h.session().last_backup().file;
        auto* label = h.find<QLabel>("RestoreLabel");
        const QString name = QString::fromStdString(backup.filename().string());
        check_notice_fits(h, "English");
        QVERIFY2(label->text().contains(name), qPrintable(label->text()));
        QCOMPARE(label->toolTip(), QString::fromStdString(backup.string()));
        h.find<QAction>("pChinese")->trigger();
        check_notice_fits(h, "Chinese");
        QVERIFY2(label->text().contains(name), qPrintable(label->text()));

        h.find<QAction>("pEnglish")->trigger();
        auto* notice = dynamic_cast<kelvo::ui::RestoreNotice*>(h.find("RestorePanel"));
        QVERIFY(notice != nullptr);
        const fs::path long_name =
            h.folder() / ("a-backup-with-a-name-far-longer-than-any-the-window-makes-for-itself-" +
                          std::string(40, 'x') + "-the-end.svo");
        notice->show_backup(long_name, kelvo::LanguageEnglish, true);
        check_notice_fits(h, "English, a long name");
        QVERIFY2(label->text().contains(QChar(0x2026)), qPrintable(label->text()));
        QVERIFY2(label->text().contains(QStringLiteral("the-end.svo")), qPrintable(label->text()));
        QVERIFY2(label->text().contains(QStringLiteral("a-backup-with")), qPrintable(label->text()));
        QCOMPARE(label->toolTip(), QString::fromStdString(long_name.string()));
        QVERIFY2(
            notice->accessibleDescription().contains(QString::fromStdString(long_name.filename().string())),
            qPrintable(notice->accessibleDescription()));
    }

    // Dismissing the offer, and closing over it, ask first.
    void the_offer_goes_only_when_the_user_says_so() {
        Harness h;
        auto& window = h.make();
        QApplication::setActiveWindow(&window);
        auto& adapter = h.answer_as_adapter();
        QVERIFY(shows_connected(h, true));
        type_and_leave(h.find<QLineEdit>("NeuEdit"), QStringLiteral("1600"));
        pull_at_byte_21(h, adapter);
        click(h, "WriteBtn");
        QWidget* notice = h.find("RestorePanel");
        QVERIFY(notice->isVisible());

        h.answer = false;
        click(h, "NoticeDismissBtn");
        QCOMPARE(h.question_titles.back(), QStringLiteral("Stop offering the restore?"));
        QVERIFY(notice->isVisible());
        h.close();
        QCOMPARE(h.question_titles.back(), QStringLiteral("Close without restoring?"));
        QVERIFY(window.isVisible());

        // In Chinese the offer speaks Chinese.
        h.find<QAction>("pChinese")->trigger();
        QVERIFY2(h.find<QLabel>("RestoreLabel")->text().contains(QStringLiteral("写入前的设置")),
                 qPrintable(h.find<QLabel>("RestoreLabel")->text()));
        QCOMPARE(h.find<QAbstractButton>("NoticeRestoreBtn")->text(), QStringLiteral("恢复"));

        h.answer = true;
        click(h, "NoticeDismissBtn");
        QVERIFY(notice->isHidden());
        QVERIFY2(fs::exists(h.session().last_backup().file), "the backup file stays");
    }

    // A later Write or Initialize that succeeds through the same adapter
    // leaves the servo whole: the notice goes, closing no longer asks about
    // the backup, and Restore is no longer offered. One through another
    // adapter (another servo) leaves the offer as it was.
    void a_later_success_on_the_same_servo_ends_the_offer_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("other_adapter");
        QTest::addColumn<bool>("ends");
        QTest::newRow("Write") << QStringLiteral("WriteBtn") << false << true;
        QTest::newRow("Initialize") << QStringLiteral("InitBtn") << false << true;
        QTest::newRow("Write through another adapter") << QStringLiteral("WriteBtn") << true << false;
    }

    void a_later_success_on_the_same_servo_ends_the_offer() {
        QFETCH(QString, button);
        QFETCH(bool, other_adapter);
        QFETCH(bool, ends);
        Harness h;
        auto& window = h.make();
        QApplication::setActiveWindow(&window);
        auto& adapter = h.answer_as_adapter();
        QVERIFY(shows_connected(h, true));
        type_and_leave(h.find<QLineEdit>("NeuEdit"), QStringLiteral("1600"));
        pull_at_byte_21(h, adapter);
        click(h, "WriteBtn");
        QWidget* notice = h.find("RestorePanel");
        QVERIFY(notice->isVisible());

        adapter.answer = nullptr;
        if (other_adapter) {
            // Another adapter with an unbound servo on it.
            adapter.adapter_id = 0x07;
            kelvo::set_field(adapter.servo, kelvo::field::adapter_id, 0);
        }
        h.fake().plug_in();
        QVERIFY(shows_connected(h, true));
        const QByteArray name = button.toLatin1();
        click(h, name.constData());
        QVERIFY2(h.results.back().line.endsWith(QStringLiteral("Succeed!")),
                 qPrintable(h.results.back().line));
        QVERIFY(!h.results.back().restore_offered);
        QCOMPARE(notice->isHidden(), ends);

        h.question_titles.clear();
        h.close();
        const bool asked = std::count(h.question_titles.begin(), h.question_titles.end(),
                                      QStringLiteral("Close without restoring?")) > 0;
        QCOMPARE(asked, !ends);
        QVERIFY(!window.isVisible());
    }

    // A Write that cannot keep the servo's block as a backup asks first, No
    // being the answer that writes nothing; in both languages.
    void a_write_without_a_backup_asks_first() {
        Harness h;
        kelvo::testing::put(h.folder() / "backups", "a file where the backups folder goes");
        h.make();
        auto& adapter = h.answer_as_adapter();
        QVERIFY(shows_connected(h, true));
        const kelvo::ConfigBlock before = adapter.servo;
        type_and_leave(h.find<QLineEdit>("NeuEdit"), QStringLiteral("1600"));

        h.answer = false;
        click(h, "WriteBtn");
        QCOMPARE(h.questions.size(), size_t(1));
        const QString& question = h.questions[0];
        QVERIFY2(
            question.startsWith(QStringLiteral("The servo's current settings cannot be kept as a backup: ")),
            qPrintable(question));
        QVERIFY2(question.contains(QString::fromStdString((h.folder() / "backups").string())),
                 qPrintable(question));
        QVERIFY2(question.endsWith(QStringLiteral(". Write anyway?")), qPrintable(question));
        QCOMPARE(h.question_titles[0], QStringLiteral("Write without a backup?"));
        QVERIFY(h.results.empty());
        QVERIFY(adapter.of(0x21).empty());  // not one byte written
        QCOMPARE(adapter.servo, before);

        h.answer = true;
        click(h, "WriteBtn");
        QCOMPARE(h.questions.size(), size_t(2));
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].line, QStringLiteral("Write Config:Succeed!"));
        QVERIFY(h.errors.empty());  // nothing more to say: the user chose it
        QVERIFY(adapter.servo != before);

        h.find<QAction>("pChinese")->trigger();
        h.answer = false;
        click(h, "WriteBtn");
        QVERIFY2(h.questions.back().contains(QStringLiteral("无法保存为备份")),
                 qPrintable(h.questions.back()));
        QCOMPARE(h.question_titles.back(), QStringLiteral("不保留备份而写入？"));
    }

    // Window A sets RS485 and closes; window B, untouched, closes after it:
    // each writes only what it changed, over the file as it is then.
    void two_windows_keep_each_others_settings() {
        Harness a;
        Harness b;
        b.settings_path = a.settings_file();
        auto& first = a.make();
        b.make();
        QApplication::setActiveWindow(&first);
        auto* board = a.find<QComboBox>("BoardBox");
        board->setFocus(Qt::TabFocusReason);
        QTest::keyClick(board, Qt::Key_Down);
        QCOMPARE(board->currentIndex(), 1);
        a.close();
        kelvo::AppSettings written;
        QVERIFY(kelvo::LoadSettings(written, a.settings_file()).existed);
        QCOMPARE(written.link.board_row, 1);

        b.close();
        QVERIFY(kelvo::LoadSettings(written, a.settings_file()).existed);
        QCOMPARE(written.link.board_row, 1);
        QCOMPARE(written.language, kelvo::LanguageEnglish);
    }
};

QTEST_MAIN(OffersTest)
#include "offers_test.moc"
