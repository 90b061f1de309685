// A servo file that comes from the desktop rather than the Open dialog: one
// given on the command line (MainWindow::open_servo_file, which main() calls)
// or dropped on the window from a file manager. Both open it as Open Config
// does and ask first about unsaved edits.

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "editor/codec.h"
#include "harness.h"
#include "session/last_folder.h"
#include "tests/support/temp_dir.h"
#include "ui/servo_file_drops.h"

using kelvo::test::Harness;
using kelvo::test::qpath;
using kelvo::test::shown;
using kelvo::test::type_into;
namespace fs = std::filesystem;

namespace {
// A gyro servo's block with a neutral of 700 µs, as a servo file made in
// another window.
fs::path gyro_file(Harness& h, const char* name) {
    Harness other;
    other.make();
    QTest::mouseClick(other.find("GyroSel"), Qt::LeftButton, {}, QPoint(8, 11));
    kelvo::Editor& ed = other.editor();
    kelvo::set_text(ed.neutral, "700");
    kelvo::ConfigBlock block{};
    kelvo::EncodeBlock(ed, block);
    fs::path file = h.folder() / name;
    kelvo::testing::put(file, block);
    return file;
}

std::unique_ptr<QMimeData> urls(const QList<QUrl>& list) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(list);
    return data;
}

// What the toolkit sends as a drag enters widget and is dropped there:
// whether the enter was taken, then the drop's, and the events between
// them are handled.
struct DragOutcome {
    bool entered = false;
    bool dropped = false;
};

DragOutcome drag_and_drop(QWidget* widget, const QMimeData* data) {
    DragOutcome outcome;
    const QPoint at(widget->width() / 2, widget->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    outcome.entered = enter.isAccepted();
    if (!outcome.entered) return outcome;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    outcome.dropped = drop.isAccepted();
    QCoreApplication::processEvents();
    return outcome;
}

}  // namespace

class OpeningFilesTest : public QObject {
    Q_OBJECT

private slots:
    void a_file_given_at_start_opens_as_open_config_would() {
        Harness h;
        h.make();
        const fs::path file = gyro_file(h, "bench.svo");
        QVERIFY(h.window().open_servo_file(qpath(file)));
        QVERIFY(h.editor().gyro_button.checked);
        QCOMPARE(h.find<QLineEdit>("NeuEdit")->text(), QStringLiteral("700"));
        QVERIFY(h.questions.empty());  // nothing to lose at start
        // The Open dialog starts with it next time, in its folder, and the
        // folder is kept for the next run.
        QTest::mouseClick(h.find("OpenBtn"), Qt::LeftButton);
        QCOMPARE(h.dialogs_shown.back().file_name, qpath(file));
        QCOMPARE(h.dialogs_shown.back().folder, shown(h.folder()));
        QCOMPARE(kelvo::read_last_folder(h.state_folder / kelvo::LastFolderFile), h.folder());
        QVERIFY(!h.session().unsaved_edits());
    }

    void a_file_that_is_no_servo_file_gets_open_configs_box_data() {
        QTest::addColumn<int>("size");  // -1: no such file
        QTest::addColumn<QString>("says");
        QTest::newRow("5 bytes") << 5
                                 << QStringLiteral(" holds 5 bytes; a servo file holds exactly 32 bytes");
        QTest::newRow("40 bytes") << 40
                                  << QStringLiteral(" holds 40 bytes; a servo file holds exactly 32 bytes");
        QTest::newRow("no file") << -1 << QStringLiteral(": No such file or directory");
    }

    void a_file_that_is_no_servo_file_gets_open_configs_box() {
        QFETCH(int, size);
        QFETCH(QString, says);
        Harness h;
        h.make();
        const fs::path file = h.folder() / "odd.svo";
        if (size >= 0) kelvo::testing::put(file, std::string(size_t(size), 'x'));
        const std::string neutral = h.editor().neutral.text;
        QVERIFY(!h.window().open_servo_file(qpath(file)));
        QCOMPARE(h.editor().neutral.text, neutral);
        // Word for word what Open Config says of the same file.
        QCOMPARE(h.errors.size(), size_t(1));
        h.choices.push_back(qpath(file));
        QTest::mouseClick(h.find("OpenBtn"), Qt::LeftButton);
        QCOMPARE(h.errors.size(), size_t(2));
        QCOMPARE(h.errors[0].title, h.errors[1].title);
        QCOMPARE(h.errors[0].text, h.errors[1].text);
        QVERIFY2(
            h.errors[0].text.startsWith(QStringLiteral("The servo file %1 was not opened.").arg(shown(file))),
            qPrintable(h.errors[0].text));
        QVERIFY2(h.errors[0].text.contains(shown(file) + says), qPrintable(h.errors[0].text));
    }

    void unsaved_edits_are_asked_about_first() {
        Harness h;
        h.make();
        const fs::path file = gyro_file(h, "bench.svo");
        auto* neutral = h.find<QLineEdit>("NeuEdit");
        type_into(neutral, QStringLiteral("1520"));  // still being typed: counts as an edit

        h.answer = false;
        QVERIFY(!h.window().open_servo_file(qpath(file)));
        QCOMPARE(h.questions.size(), size_t(1));
        QCOMPARE(h.questions[0],
                 QStringLiteral("The settings in the window have changed since they were last "
                                "read, opened, saved, written or initialised. Open %1 and "
                                "discard the changes?")
                     .arg(shown(file)));
        // Titled by what it asks, as every question is.
        QCOMPARE(h.question_titles[0], QStringLiteral("Open and discard the changes?"));
        QCOMPARE(neutral->text(), QStringLiteral("1520"));
        QVERIFY(!h.editor().gyro_button.checked);
        // The edits kept, nothing else changes either.
        QVERIFY(!fs::exists(h.state_folder / kelvo::LastFolderFile));

        h.answer = true;
        QVERIFY(h.window().open_servo_file(qpath(file)));
        QCOMPARE(h.questions.size(), size_t(2));
        QCOMPARE(neutral->text(), QStringLiteral("700"));
        QVERIFY(h.editor().gyro_button.checked);
    }

    void a_servo_file_dropped_on_the_window_or_a_field_opens() {
        Harness h;
        h.make();
        const fs::path file = gyro_file(h, "Bench.SVO");
        const auto data = urls({QUrl::fromLocalFile(qpath(file))});
        // On the work panel, which passes it to the window.
        DragOutcome on_panel = drag_and_drop(h.find("WorkPanel"), data.get());
        QVERIFY(on_panel.entered);
        QVERIFY(on_panel.dropped);
        QCOMPARE(h.find<QLineEdit>("NeuEdit")->text(), QStringLiteral("700"));

        QVERIFY(h.questions.empty());

        // On a field, over edits: asked first, then the file opens, and the
        // field shows the file's value rather than the file's name.
        QTest::mouseClick(h.find("ServoSel"), Qt::LeftButton, {}, QPoint(8, 11));
        QVERIFY(!h.editor().gyro_button.checked);
        auto* db = h.find<QLineEdit>("DBEdit");
        DragOutcome on_field = drag_and_drop(db, data.get());
        QVERIFY(on_field.entered);
        QVERIFY(on_field.dropped);
        QCOMPARE(h.questions.size(), size_t(1));
        QVERIFY(h.editor().gyro_button.checked);
        QCOMPARE(h.find<QLineEdit>("NeuEdit")->text(), QStringLiteral("700"));
        QCOMPARE(db->text(), QString::fromStdString(h.editor().dead_band.text));
        QVERIFY(h.errors.empty());
    }

    void other_drags_are_not_taken_data() {
        QTest::addColumn<QList<QUrl>>("list");
        QTest::newRow("a text file") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt"))};
        QTest::newRow("two servo files") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a.svo")),
                                                        QUrl::fromLocalFile(QStringLiteral("/tmp/b.svo"))};
        QTest::newRow("a web address") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.svo"))};
        QTest::newRow("a name that only ends in svo")
            << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/asvo"))};
    }

    void other_drags_are_not_taken() {
        QFETCH(QList<QUrl>, list);
        Harness h;
        h.make();
        const auto data = urls(list);
        QVERIFY(!drag_and_drop(h.find("WorkPanel"), data.get()).entered);
        QVERIFY(h.errors.empty());
        QVERIFY(h.dialogs_shown.empty());
    }

    void a_field_still_takes_dropped_text() {
        Harness h;
        h.make();
        auto* db = h.find<QLineEdit>("DBEdit");
        QMimeData text;
        text.setText(QStringLiteral("5.5"));
        QVERIFY(drag_and_drop(db, &text).entered);
    }

    void nothing_is_taken_while_the_window_is_busy() {
        QWidget window;
        auto* field = new QLineEdit(&window);
        bool ready = false;
        std::vector<QString> opened;
        kelvo::ui::accept_servo_file_drops(
            &window, [&] { return ready; }, [&](const QString& f) { opened.push_back(f); });
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.svo"))});
        QVERIFY(!drag_and_drop(&window, &data).entered);
        QVERIFY(!drag_and_drop(field, &data).entered);
        ready = true;
        QVERIFY(drag_and_drop(field, &data).dropped);
        QCOMPARE(opened, std::vector<QString>{QStringLiteral("/tmp/a.svo")});
    }
};

QTEST_MAIN(OpeningFilesTest)
#include "opening_files_test.moc"
