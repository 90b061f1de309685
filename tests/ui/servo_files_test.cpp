// Open and Save through the tool bar, with stand-ins for the file dialogs.

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <filesystem>

#include "editor/codec.h"
#include "harness.h"
#include "tests/support/temp_dir.h"

using kelvo::test::Harness;
using kelvo::test::type_and_leave;
using kelvo::testing::file_text;
using kelvo::testing::put;

namespace {

QString text(Harness& h, const char* name) { return h.find<QLineEdit>(name)->text(); }

// QTest delivers the click synchronously to the middle of the widget, so callers check the outcome
// on the next line. Any path the dialog should return has to be queued before this call.
void click(Harness& h, const char* button) { QTest::mouseClick(h.find(button), Qt::LeftButton); }

// Every edit's text, to compare an editor before and after.
std::vector<std::string> texts(const kelvo::Editor& ed) {
    // The strings are copied, so a snapshot keeps its values when the editor changes later. Their
    // order is that of ed.edits, which lets a test pick out one field by index.
    std::vector<std::string> all;
    for (const kelvo::Edit* e : ed.edits) all.push_back(e->text);
    return all;
}

}  // namespace

// QtTest runs each private slot as a test, and a slot whose name ends in _data fills the table for
// the test of the same name. Each test makes its own Harness, so none depends on the order of the
// slots.
class ServoFilesTest : public QObject {
    Q_OBJECT

private slots:
    void the_dialogs_as_designed() {
        Harness h;
        h.make();
        click(h, "OpenBtn");
        click(h, "SaveBtn");
        // Cancelled showings are recorded too. Open was clicked first, so it is entry 0 and Save
        // is entry 1.
        QCOMPARE(h.dialogs_shown.size(), size_t(2));
        const auto& open = h.dialogs_shown[0];
        QCOMPARE(open.name, QStringLiteral("OpenDialog1"));
        QVERIFY(!open.save);
        QCOMPARE(open.filter, QStringLiteral("Servo files(*.svo)"));
        QCOMPARE(open.default_suffix, QStringLiteral("svo"));
        QCOMPARE(open.file_name, QString());  // no name of a file that is not there
        const auto& save = h.dialogs_shown[1];
        QCOMPARE(save.name, QStringLiteral("SaveDialog1"));
        QVERIFY(save.save);
        QCOMPARE(save.filter, QStringLiteral("Servo files(*.svo)"));
        QCOMPARE(save.file_name, QStringLiteral("servo.svo"));
        // Cancelled both times: nothing written, nothing shown.
        QVERIFY(h.errors.empty());
        QVERIFY(h.results.empty());

        // In Chinese both list servo files in Chinese.
        h.find<QAction>("pChinese")->trigger();
        click(h, "OpenBtn");
        click(h, "SaveBtn");
        QCOMPARE(h.dialogs_shown.size(), size_t(4));
        // The list was not cleared after the first pair, so the two showings in Chinese are
        // entries 2 and 3.
        for (size_t i : {size_t(2), size_t(3)})
            QCOMPARE(h.dialogs_shown[i].filter, QStringLiteral("舵机文件(*.svo)"));
    }

    // The real file dialogs as the window asks for them: Open starts with an
    // empty name and its button takes a file once one is picked; Save offers
    // servo.svo, ready to press.
    void the_real_dialogs_start_with_their_names() {
        Harness h;
        auto& window = h.make();
        // The dialogs below run nested event loops, in which the window's polling timer would go
        // on firing.
        h.find<QTimer>("Timer1")->stop();
        const std::filesystem::path bench = h.folder() / "bench.svo";
        // Open's button is expected to come alive for a name that exists, so the file has to be on
        // disk before the dialog looks for it.
        put(bench, kelvo::ReferenceBlock);
        click(h, "OpenBtn");
        click(h, "SaveBtn");
        QCOMPARE(h.dialogs_shown.size(), size_t(2));
        // The flags start false, so a check that gives up early inside the timer callback also
        // fails afterwards: Save needs accept_enabled, and Open needs accept_enabled_once_picked.
        struct Seen {
            QString name;
            bool accept_enabled = false;
            bool accept_enabled_once_picked = false;
        };
        // Taken by value, because the folder is changed for the real dialog while the recorded
        // request stays as it was.
        for (kelvo::ui::ServoFileDialog dialog : h.dialogs_shown) {
            dialog.folder = QString::fromStdString(h.folder().string());
            Seen seen;
            // Scheduled before the dialog runs, because run_servo_file_dialog blocks until the
            // dialog closes; the callback fires inside the dialog's own event loop. Capturing
            // locals by reference works because they outlive that call. A failing QVERIFY in here
            // returns from the callback, not from the test.
            QTimer::singleShot(100, &window, [&] {
                auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(d != nullptr);
                // fileNameEdit and buttonBox are the object names inside Qt's own widget dialog; a
                // native platform dialog has no such children.
                auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                auto* buttons = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                QVERIFY(name != nullptr);
                QVERIFY(buttons != nullptr);
                QPushButton* accept =
                    buttons->button(dialog.save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
                QVERIFY(accept != nullptr);
                // The name and the button's state are read before any typing, since they are what
                // the user first sees.
                seen.name = name->text();
                seen.accept_enabled = accept->isEnabled();
                name->setFocus();
                // Selecting everything makes the typing replace the offered name. Otherwise Save's
                // servo.svo would stay in the field and mix with bench.svo.
                name->selectAll();
                QTest::keyClicks(name, QStringLiteral("bench.svo"));
                seen.accept_enabled_once_picked = accept->isEnabled();
                // Ends the dialog's event loop so that the blocked call returns. A rejected dialog
                // yields the empty string compared below.
                d->reject();
            });
            QCOMPARE(kelvo::ui::run_servo_file_dialog(&window, dialog), QString());
            if (dialog.save) {
                QCOMPARE(seen.name, QStringLiteral("servo.svo"));
                QVERIFY(seen.accept_enabled);
            } else {
                QCOMPARE(seen.name, QString());
                QVERIFY(!seen.accept_enabled);
                QVERIFY(seen.accept_enabled_once_picked);
            }
        }
    }

    void save_then_open_for_both_kinds_data() {
        QTest::addColumn<bool>("gyro");
        QTest::newRow("ordinary") << false;
        QTest::newRow("gyro") << true;
    }

    void save_then_open_for_both_kinds() {
        QFETCH(bool, gyro);
        Harness h;
        h.make();
        // Clicks 8 pixels from the left edge and 11 down, instead of the middle that mouseClick
        // takes by default.
        if (gyro) QTest::mouseClick(h.find("GyroSel"), Qt::LeftButton, {}, QPoint(8, 11));
        auto& ed = h.editor();
        kelvo::set_text(ed.neutral, gyro ? "760" : "1520");
        kelvo::set_text(ed.left_angle, "99");
        ed.stretch.index = 5;
        ed.soft_start.checked = true;
        // The values above were set on the model directly, without going through the widgets, so
        // the view is refreshed before the window is used.
        h.view().refresh();
        const std::vector<std::string> saved_texts = texts(ed);
        const QString file = QString::fromStdString((h.folder() / "bench.svo").string());

        h.choices.push_back(file);
        click(h, "SaveBtn");
        QVERIFY(h.errors.empty());
        const std::string bytes = file_text(file.toStdString());
        // The file is the bare block, with no header or trailer around its 32 bytes.
        QCOMPARE(bytes.size(), size_t(32));
        kelvo::ConfigBlock encoded{};
        kelvo::EncodeBlock(ed, encoded);
        // The editor is encoded after the save, so this also shows that saving left it at values
        // that give the same bytes.
        QCOMPARE(bytes, std::string(encoded.begin(), encoded.end()));
        // The next showing starts with the name chosen.
        click(h, "SaveBtn");
        QCOMPARE(h.dialogs_shown.back().file_name, file);

        // Back to the defaults in a new window, then open the file.
        Harness h2;
        h2.make();
        h2.choices.push_back(file);
        click(h2, "OpenBtn");
        // The same values, within the codec's rounding: the editor encodes
        // to the very block it was opened from.
        kelvo::ConfigBlock reopened{};
        kelvo::EncodeBlock(h2.editor(), reopened);
        QCOMPARE(std::string(reopened.begin(), reopened.end()), bytes);
        // Index 6 is the neutral's place in ed.edits; reordering that list means changing this
        // number.
        QCOMPARE(h2.editor().neutral.text, saved_texts[6]);
        QCOMPARE(h2.editor().gyro_button.checked, gyro);
        QCOMPARE(h2.editor().stretch.index, 5);
        QVERIFY(h2.editor().soft_start.checked);
        // The widgets show what the model holds.
        QCOMPARE(text(h2, "NeuEdit"), QString::fromStdString(gyro ? "760" : "1520"));
        QCOMPARE(text(h2, "poslEdit"), QStringLiteral("99"));
        // Nothing is queued this time; the showing is wanted for its starting name, which Open
        // must remember as Save does.
        click(h2, "OpenBtn");
        QCOMPARE(h2.dialogs_shown.back().file_name, file);
    }

    void a_forty_byte_file() {
        Harness h;
        h.make();
        const auto path = h.folder() / "forty.svo";
        kelvo::ConfigBlock defaults{};
        kelvo::EncodeBlock(h.editor(), defaults);
        std::string forty(defaults.begin(), defaults.end());
        // Makes the first 32 bytes differ from the defaults, so reading them and ignoring the rest
        // would show up as a changed left angle.
        forty[17] = char(200);  // a left angle of 200
        // Eight more characters bring the 32 bytes to the 40 named in the error.
        forty += "TRAILING";
        put(path, forty);
        const QString name = QString::fromStdString(path.string());
        const std::vector<std::string> before = texts(h.editor());
        h.choices.push_back(name);
        click(h, "OpenBtn");
        QCOMPARE(h.errors.size(), size_t(1));
        QVERIFY2(h.errors[0].text.contains(
                     name + QStringLiteral(" holds 40 bytes; a servo file holds exactly 32 bytes")),
                 qPrintable(h.errors[0].text));
        QCOMPARE(texts(h.editor()), before);

        // Saving over it leaves a servo file that opens again.
        kelvo::set_text(h.editor().right_angle, "7");
        h.choices.push_back(name);
        click(h, "SaveBtn");
        // Still the one error from the refused Open: the save added none.
        QCOMPARE(h.errors.size(), size_t(1));
        const std::string after = file_text(path);
        kelvo::ConfigBlock now{};
        kelvo::EncodeBlock(h.editor(), now);
        // Comparing whole strings also proves that the file shrank to 32 bytes and lost the
        // trailing text.
        QCOMPARE(after, std::string(now.begin(), now.end()));
        h.choices.push_back(name);
        click(h, "OpenBtn");
        QCOMPARE(h.errors.size(), size_t(1));
    }

    void a_file_that_is_no_servo_file_is_reported_and_changes_nothing_data() {
        QTest::addColumn<int>("size");  // -1: a folder, -2: no file
        QTest::addColumn<QString>("says");
        // Each text is what follows the path in the message. The sizes 31 and 33 sit on either
        // side of the one accepted length.
        QTest::newRow("empty") << 0 << QStringLiteral(" holds 0 bytes; a servo file holds exactly 32 bytes");
        QTest::newRow("31 bytes") << 31
                                  << QStringLiteral(" holds 31 bytes; a servo file holds exactly 32 bytes");
        QTest::newRow("33 bytes") << 33
                                  << QStringLiteral(" holds 33 bytes; a servo file holds exactly 32 bytes");
        // 5 << 20 is 5 * 1048576 = 5242880, the number the message has to show.
        QTest::newRow("5 MB") << (5 << 20)
                              << QStringLiteral(" holds 5242880 bytes; a servo file holds exactly 32 bytes");
        // The last two rows expect the system's own error texts instead of a size.
        QTest::newRow("a folder") << -1 << QStringLiteral(": Is a directory");
        QTest::newRow("no file") << -2 << QStringLiteral(": No such file or directory");
    }

    void a_file_that_is_no_servo_file_is_reported_and_changes_nothing() {
        QFETCH(int, size);
        QFETCH(QString, says);
        Harness h;
        h.make();
        const auto path = h.folder() / "bench.svo";
        if (size >= 0) {
            // Text where the block's bytes would be: values far out of range
            // if it were taken.
            put(path, std::string(size_t(std::min(size, 40)), 'x'));
            // At most 40 bytes are written as text and the resize makes up the rest. For 5 MB, 40
            // characters grow to 5242880 bytes, the added ones zero; for 0, 31 and 33 the length
            // is already right.
            std::filesystem::resize_file(path, uintmax_t(size));
        } else if (size == -1) {
            std::filesystem::create_directory(path);
        }
        kelvo::set_text(h.editor().neutral, "1520");
        h.view().refresh();
        // Taken after the neutral is set, so the comparison covers a value put there by the test
        // as well as the defaults.
        const std::vector<std::string> before = texts(h.editor());
        const QString name = QString::fromStdString(path.string());
        h.choices.push_back(name);
        click(h, "OpenBtn");
        QCOMPARE(texts(h.editor()), before);
        QCOMPARE(text(h, "NeuEdit"), QStringLiteral("1520"));
        QCOMPARE(h.errors.size(), size_t(1));
        QCOMPARE(h.errors[0].title, QStringLiteral("Error"));
        QCOMPARE(h.errors[0].kind, kelvo::BoxKind::Error);
        QVERIFY2(h.errors[0].text.startsWith(QStringLiteral("The servo file %1 was not opened.").arg(name)),
                 qPrintable(h.errors[0].text));
        // The path appears twice: in the opening sentence checked above, and again directly before
        // the reason.
        QVERIFY2(h.errors[0].text.contains(name + says), qPrintable(h.errors[0].text));
        QVERIFY(h.results.empty());
    }

    // After a Save the window shows what the file holds: the device's steps
    // become visible, and the pulse limits the encoder moved to neutral.
    void a_save_shows_what_was_stored() {
        Harness h;
        h.make();
        // 6.1 falls between two values the block can hold, and the save brings the field back as
        // 6.0.
        type_and_leave(h.find<QLineEdit>("DBEdit"), QStringLiteral("6.1"));
        type_and_leave(h.find<QLineEdit>("SRUEdit"), QStringLiteral("1550"));
        // The neutral, now above the upper limit: shown red.
        type_and_leave(h.find<QLineEdit>("NeuEdit"), QStringLiteral("1600"));
        // 1600 is above the upper limit of 1550. The save raises that limit to 1600, which is why
        // the red mark is gone afterwards.
        QVERIFY(h.editor().pulse_upper.red);
        const QString file = QString::fromStdString((h.folder() / "stored.svo").string());
        h.choices.push_back(file);
        click(h, "SaveBtn");
        QCOMPARE(text(h, "DBEdit"), QStringLiteral("6.0"));
        QCOMPARE(text(h, "SRUEdit"), QStringLiteral("1600"));
        QVERIFY(!h.editor().pulse_upper.red);

        QTest::mouseClick(h.find("GyroSel"), Qt::LeftButton, {}, QPoint(8, 11));
        type_and_leave(h.find<QLineEdit>("BTEdit"), QStringLiteral("615"));
        h.choices.push_back(file);
        click(h, "SaveBtn");
        QCOMPARE(text(h, "BTEdit"), QStringLiteral("612"));
        // Saved again unchanged, the file is the same.
        const std::string first = file_text(file.toStdString());
        h.choices.push_back(file);
        click(h, "SaveBtn");
        QCOMPARE(file_text(file.toStdString()), first);
    }

    void a_failed_save_is_reported_naming_the_file() {
        Harness h;
        h.make();
        // On Linux /dev/full can be opened but fails every write as if the disk were full, so the
        // error arises while writing.
        h.choices.push_back(QStringLiteral("/dev/full"));
        click(h, "SaveBtn");
        QCOMPARE(h.errors.size(), size_t(1));
        QCOMPARE(h.errors[0].title, QStringLiteral("Error"));
        QCOMPARE(h.errors[0].kind, kelvo::BoxKind::Error);
        QVERIFY2(h.errors[0].text.contains(QStringLiteral("/dev/full")), qPrintable(h.errors[0].text));

        const QString folder = QString::fromStdString((h.folder() / "a-folder.svo").string());
        // A folder under the chosen name fails differently: it cannot be opened for writing at
        // all.
        std::filesystem::create_directory(folder.toStdString());
        h.choices.push_back(folder);
        click(h, "SaveBtn");
        QCOMPARE(h.errors.size(), size_t(2));
        QVERIFY(h.errors[1].text.contains(folder));
        QVERIFY(h.results.empty());
    }

    // A read-only servo file is not saved over, as editors refuse it: an
    // error box says so and the file keeps what it held.
    void a_read_only_file_is_not_saved_over() {
        Harness h;
        h.make();
        const std::filesystem::path file = h.folder() / "locked.svo";
        // The file has the right length for a servo file, so its size cannot be the reason for the
        // refusal.
        put(file, std::string(32, '\x11'));
        // 0444 leaves read permission for everyone and write permission for no one.
        std::filesystem::permissions(file, std::filesystem::perms(0444));
        h.choices.push_back(QString::fromStdString(file.string()));
        click(h, "SaveBtn");
        QCOMPARE(h.errors.size(), size_t(1));
        QCOMPARE(h.errors[0].title, QStringLiteral("Error"));
        QCOMPARE(h.errors[0].kind, kelvo::BoxKind::Error);
        QVERIFY2(h.errors[0].text.endsWith(QString::fromStdString(file.string()) + " is read-only"),
                 qPrintable(h.errors[0].text));
        // Checks the contents as well as the message, since an error box alone would not show that
        // the file was left untouched.
        QCOMPARE(file_text(file), std::string(32, '\x11'));
    }
};

// Supplies a main that creates the QApplication the widgets need and then runs the slots. The moc
// file is included below because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(ServoFilesTest)
#include "servo_files_test.moc"
