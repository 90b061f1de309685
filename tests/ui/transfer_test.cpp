// Transfers on a slow adapter, through the real serial device and
// kelvo-adapter-sim: the window keeps painting, the progress dialog counts
// up, Cancel stops a Write only before its first byte, and a Write that
// fails half-way can be undone with its backup.

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <filesystem>

#include "editor/codec.h"
#include "files/servo_file.h"
#include "harness.h"
#include "tests/support/temp_dir.h"

using kelvo::test::Harness;
using kelvo::testing::file_text;
namespace fs = std::filesystem;

namespace {

// kelvo-adapter-sim as ports/COM1 of a harness's folder, its servo kept in
// servo.svo (saved when it stops).
class Simulator {
public:
    Simulator(Harness& h, const kelvo::ConfigBlock& servo) : h_(h) {
        block_ = h.folder() / "servo.svo";
        QVERIFY(kelvo::replace_servo_file(block_.string(), servo).ok);
    }
    ~Simulator() { stop(); }

    bool start(const QStringList& faults = {}) {
        const QString program = QStringLiteral(KELVO_BIN_DIR "/kelvo-adapter-sim");
        const fs::path link = h_.folder() / "ports" / "COM1";
        process_.setProgram(program);
        process_.setArguments(QStringList{QStringLiteral("--link"), QString::fromStdString(link.string()),
                                          QStringLiteral("--block"), QString::fromStdString(block_.string()),
                                          QStringLiteral("--save")} +
                              faults);
        process_.start();
        if (!process_.waitForStarted(10000)) return false;
        for (int i = 0; i < 200 && !fs::is_symlink(fs::symlink_status(link)); ++i) QTest::qWait(25);
        return fs::is_symlink(fs::symlink_status(link));
    }
    // Stops it as a pulled cable would, keeping the servo's block.
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        process_.waitForFinished(10000);
    }
    std::string servo() const { return file_text(block_); }

private:
    Harness& h_;
    fs::path block_;
    QProcess process_;
};

// A servo with other values than the editor's defaults.
kelvo::ConfigBlock bench_block() {
    kelvo::Editor bench;
    kelvo::set_text(bench.left_angle, "200");
    kelvo::set_text(bench.neutral, "1520");
    kelvo::ConfigBlock block{};
    kelvo::EncodeBlock(bench, block);
    return block;
}

bool connect_window(Harness& h) {
    h.make(true, /*posix_device=*/true);
    for (int i = 0; i < 200 && !h.find("ConnLabel")->isVisible(); ++i) QTest::qWait(25);
    return h.find("ConnLabel")->isVisible();
}

// What the progress dialog showed, sampled while a transfer runs.
struct Samples {
    std::vector<QString> texts;  // the label while the dialog was visible
    int hidden_before_shown = 0;
    int paints = 0;  // paint events the window's fields got meanwhile
};

class PaintCounter : public QObject {
public:
    explicit PaintCounter(int& count) : count_(count) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count_;
        return false;
    }

private:
    int& count_;
};

// The highest byte number in "Writing byte N of 31" texts, -1 for none.
int highest_written(const std::vector<QString>& texts) {
    int top = -1;
    const QRegularExpression writing(QStringLiteral("^Writing byte (\\d+) of 31"));
    for (const QString& t : texts)
        if (auto m = writing.match(t); m.hasMatch()) top = std::max(top, m.captured(1).toInt());
    return top;
}

}  // namespace

class TransferTest : public QObject {
    Q_OBJECT

private slots:
    void a_slow_write_paints_and_counts_up() {
        Harness h;
        Simulator sim(h, bench_block());
        QVERIFY(sim.start({QStringLiteral("--fault"), QStringLiteral("late:90")}));
        QVERIFY(connect_window(h));

        Samples samples;
        PaintCounter counter(samples.paints);
        QWidget* field = h.find("NeuEdit");
        field->installEventFilter(&counter);
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            auto* progress = h.window().findChild<QDialog*>(QStringLiteral("ProgressForm"));
            if (progress != nullptr && progress->isVisible())
                samples.texts.push_back(
                    progress->findChild<QLabel*>(QStringLiteral("ProgressLabel"))->text());
            else if (samples.texts.empty())
                ++samples.hidden_before_shown;
            field->update();  // asks for a paint, which only a live event loop delivers
        });
        sampler.start(100);
        const int paints_before = samples.paints;
        QTest::mouseClick(h.find("WriteBtn"), Qt::LeftButton);
        sampler.stop();

        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].line, QStringLiteral("Write Config:Succeed!"));
        QVERIFY2(samples.paints - paints_before > 10, "the window painted while the Write ran");
        QVERIFY(samples.hidden_before_shown >= 1);  // the dialog waits a moment before it shows
        QVERIFY(!samples.texts.empty());
        // It said what it did, and the byte count went up.
        bool reading = false;
        for (const QString& t : samples.texts)
            reading = reading || t.startsWith(QStringLiteral("Reading byte"));
        QVERIFY(reading);
        QVERIFY(highest_written(samples.texts) > 5);
        auto* progress = h.window().findChild<QDialog*>(QStringLiteral("ProgressForm"));
        QVERIFY(progress == nullptr || !progress->isVisible());
    }

    void cancel_before_the_first_byte_leaves_the_servo_alone() {
        Harness h;
        const kelvo::ConfigBlock servo = bench_block();
        Simulator sim(h, servo);
        QVERIFY(sim.start({QStringLiteral("--fault"), QStringLiteral("late:90")}));
        QVERIFY(connect_window(h));
        kelvo::set_text(h.editor().left_angle, "10");  // something a Write would change
        h.view().refresh();

        // Cancel as soon as the dialog shows the read that comes before the
        // first byte is written. The timer lives in this scope, so that it
        // can never fire into a later test.
        bool clicked = false;
        QString clicked_at;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* progress = h.window().findChild<QDialog*>(QStringLiteral("ProgressForm"));
            if (progress == nullptr || !progress->isVisible()) return;
            clicked_at = progress->findChild<QLabel*>(QStringLiteral("ProgressLabel"))->text();
            if (!clicked_at.startsWith(QStringLiteral("Reading byte"))) return;
            poll.stop();
            auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("CancelBtn"));
            QVERIFY(cancel->isEnabled());
            QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
            QTest::mouseClick(cancel, Qt::LeftButton);
            clicked = true;
        });
        poll.start(50);
        QTest::mouseClick(h.find("WriteBtn"), Qt::LeftButton);
        poll.stop();
        QVERIFY2(clicked, qPrintable(clicked_at));
        QCOMPARE(h.results.size(), size_t(1));
        // A cancel is no fault: it is told as such, with the information icon.
        QCOMPARE(h.results[0].line, QStringLiteral("Write Config:Cancelled"));
        QCOMPARE(h.results[0].caption, QStringLiteral("Information"));
        QCOMPARE(h.results[0].image, 1);
        QCOMPARE(h.results[0].reason,
                 QStringLiteral("Stopped on request before the next message: nothing more was sent."));
        QCOMPARE(h.editor().left_angle.text, std::string("10"));  // the editor is unchanged
        sim.stop();
        QCOMPARE(sim.servo(), std::string(servo.begin(), servo.end()));
    }

    void cancel_during_the_byte_writes_is_refused() {
        Harness h;
        Simulator sim(h, bench_block());
        QVERIFY(sim.start({QStringLiteral("--fault"), QStringLiteral("late:90")}));
        QVERIFY(connect_window(h));
        kelvo::set_text(h.editor().left_angle, "10");
        h.view().refresh();

        QString button_text;
        bool button_enabled = true;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* progress = h.window().findChild<QDialog*>(QStringLiteral("ProgressForm"));
            if (progress == nullptr || !progress->isVisible()) return;
            const QString text = progress->findChild<QLabel*>(QStringLiteral("ProgressLabel"))->text();
            if (highest_written({text}) < 3) return;
            auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("CancelBtn"));
            button_text = cancel->text();
            button_enabled = cancel->isEnabled();
            QTest::mouseClick(cancel, Qt::LeftButton);  // a disabled button takes no click
            poll.stop();
        });
        poll.start(100);
        QTest::mouseClick(h.find("WriteBtn"), Qt::LeftButton);
        QCOMPARE(button_text, QStringLiteral("Finishing the write…"));
        QVERIFY(!button_enabled);
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].line, QStringLiteral("Write Config:Succeed!"));
        sim.stop();
        kelvo::ConfigBlock stored{};
        std::copy_n(sim.servo().begin(), 32, stored.begin());
        QCOMPARE(kelvo::get_field(stored, kelvo::field::left_angle), 10u);
    }

    // The close box once the progress dialog is up: no modal window stands
    // between it and the main window (the window system drops a close
    // request to a window a modal one blocks), while the window still takes
    // no input; closing waits for the transfer, shows its result, then
    // closes.
    void closing_during_a_transfer_waits_for_it() {
        Harness h;
        Simulator sim(h, bench_block());
        QVERIFY(sim.start({QStringLiteral("--fault"), QStringLiteral("late:90")}));
        QVERIFY(connect_window(h));
        bool visible_after_close = false;
        bool progress_shown = false;
        bool blocked_by_a_modal = true;
        QString neutral_after_typing;
        QTimer later;  // lives in this scope, so it never fires into a later test
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, [&] {
            auto* progress = h.window().findChild<QDialog*>(QStringLiteral("ProgressForm"));
            progress_shown = progress != nullptr && progress->isVisible();
            blocked_by_a_modal =
                QGuiApplication::modalWindow() != nullptr || QApplication::activeModalWidget() != nullptr;
            auto* neutral = h.find<QLineEdit>("NeuEdit");
            QTest::mouseClick(neutral, Qt::LeftButton);
            QTest::keyClicks(neutral, QStringLiteral("99"));
            neutral_after_typing = neutral->text();
            h.window().close();  // the close box, while the Read runs
            visible_after_close = h.window().isVisible();
        });
        later.start(800);
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QVERIFY(progress_shown);
        QVERIFY2(!blocked_by_a_modal, "the progress dialog keeps the close box from the window");
        QCOMPARE(neutral_after_typing, QStringLiteral("1500"));  // held back during the transfer
        QVERIFY(visible_after_close);
        QCOMPARE(h.results.size(), size_t(1));
        QVERIFY2(h.results[0].line == QStringLiteral("Read Config:Succeed!"),
                 qPrintable(h.results[0].line + QStringLiteral(" ") + h.results[0].reason));
        QTRY_VERIFY(!h.window().isVisible());
        QVERIFY(h.session().finished());
    }

    void a_signal_during_a_transfer_closes_once_it_has_ended() {
        Harness h;
        Simulator sim(h, bench_block());
        QVERIFY(sim.start({QStringLiteral("--fault"), QStringLiteral("late:90")}));
        QVERIFY(connect_window(h));
        QTimer later;  // lives in this scope, so it never fires into a later test
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, [&] {
            h.window().close_without_asking();
            // The program closing its windows, as it does when it quits,
            // does not cancel the transfer either.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("ProgressForm")) w->close();
        });
        later.start(800);
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QVERIFY(h.results.empty());  // no dialog waits for an answer
        QTRY_VERIFY(!h.window().isVisible());
        QVERIFY(h.session().finished());
        // The Read ran to its end: the editor shows the servo.
        QCOMPARE(h.editor().left_angle.text, std::string("200"));
    }

    // The close box, then a signal to end the program, during one transfer:
    // the signal's close is the one that waits, so the window closes as the
    // transfer ends, with no result dialog and no question.
    void a_signal_after_the_close_box_closes_without_a_dialog() {
        Harness h;
        Simulator sim(h, bench_block());
        QVERIFY(sim.start({QStringLiteral("--fault"), QStringLiteral("late:90")}));
        QVERIFY(connect_window(h));
        QTimer later;  // lives in this scope, so it never fires into a later test
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, [&] {
            h.window().close();
            h.window().close_without_asking();
        });
        later.start(800);
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QVERIFY(h.results.empty());
        QVERIFY(h.questions.empty());
        QTRY_VERIFY(!h.window().isVisible());
        QVERIFY(h.session().finished());
        QCOMPARE(h.editor().left_angle.text, std::string("200"));
    }

    void a_write_pulled_half_way_is_restored_from_its_backup() {
        Harness h;
        const kelvo::ConfigBlock servo = bench_block();
        Simulator sim(h, servo);
        QVERIFY(sim.start({QStringLiteral("--fault"), QStringLiteral("late:20")}));
        QVERIFY(connect_window(h));
        kelvo::set_text(h.editor().left_angle, "10");
        kelvo::set_text(h.editor().neutral, "1400");
        h.view().refresh();

        // The adapter is pulled once a few bytes are written...
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* progress = h.window().findChild<QDialog*>(QStringLiteral("ProgressForm"));
            if (progress == nullptr || !progress->isVisible()) return;
            if (highest_written({progress->findChild<QLabel*>(QStringLiteral("ProgressLabel"))->text()}) < 12)
                return;
            poll.stop();
            sim.stop();
        });
        poll.start(20);
        // ... and plugged in again while the failed Write's dialog shows: its
        // Restore waits for the adapter, and is pressed once it is back.
        std::string half_written;
        bool restore_enabled_unplugged = true;
        QString restore_tooltip_unplugged;
        h.on_result = [&](const kelvo::test::ShownResult& shown) {
            if (!shown.restore_offered || !half_written.empty()) return;
            half_written = sim.servo();
            restore_enabled_unplugged = shown.restore_enabled;
            restore_tooltip_unplugged = shown.restore_tooltip;
            QVERIFY(h.find("UnConnLabel")->isVisible());
            QVERIFY(sim.start());
            QTRY_VERIFY(h.find("ConnLabel")->isVisible());
            h.press_restore = true;
        };
        QTest::mouseClick(h.find("WriteBtn"), Qt::LeftButton);

        QCOMPARE(h.results.size(), size_t(2));
        QCOMPARE(h.results[0].line, QStringLiteral("Write Config:Fault!"));
        QVERIFY(h.results[0].restore_offered);
        QVERIFY2(!restore_enabled_unplugged, "Restore waits while the adapter is gone");
        QCOMPARE(restore_tooltip_unplugged,
                 QStringLiteral("Restore needs the adapter: it is not connected."));
        QVERIFY2(h.results[0].reason.contains(QStringLiteral("were written")),
                 qPrintable(h.results[0].reason));
        const fs::path backup = h.session().last_backup().file;
        QVERIFY2(kelvo::test::names_path(h.results[0], backup), qPrintable(h.results[0].reason));
        // The Restore says it is one and names the backup, having asked
        // before it replaced the window's edits.
        QVERIFY2(h.results[1].line == QStringLiteral("Restore:Succeed!"),
                 qPrintable(h.results[1].line + QStringLiteral(" ") + h.results[1].reason));
        QVERIFY2(kelvo::test::names_path(h.results[1], backup), qPrintable(h.results[1].reason));
        QCOMPARE(h.questions.size(), size_t(1));
        QVERIFY2(h.questions[0].startsWith(QStringLiteral("Restore puts")), qPrintable(h.questions[0]));
        QVERIFY(h.find("RestorePanel")->isHidden());                       // the offer is taken up
        QVERIFY(half_written != std::string(servo.begin(), servo.end()));  // the Write did reach it

        // The backup is the servo's block from before the Write, and the
        // servo holds it again, byte for byte (byte 0 never travels), bound
        // to this adapter as the Write would have left it.
        const std::string kept = file_text(backup);
        QCOMPARE(kept.size(), size_t(32));
        QCOMPARE(kept.substr(1), std::string(servo.begin() + 1, servo.end()));
        sim.stop();
        kelvo::ConfigBlock bound = servo;
        bound[29] = 0x05;
        QCOMPARE(sim.servo().substr(1), std::string(bound.begin() + 1, bound.end()));
        QCOMPARE(h.editor().neutral.text, std::string("1520"));  // the window shows the restored block
    }
};

QTEST_MAIN(TransferTest)
#include "transfer_test.moc"
