// Values as a user meets them in the window, with real clicks and keys, and
// checked in the servo file saved: the kind switch and back, a value read
// from a servo and left alone, a text that is no number, numbers of any
// size, and the ranges the labels show while a value is typed.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "editor/codec.h"
#include "editor/config_block.h"
#include "editor/editor.h"
#include "files/servo_file.h"
#include "harness.h"
#include "tests/support/temp_dir.h"

using kelvo::test::Harness;
using kelvo::test::type_and_leave;
using kelvo::test::type_into;
namespace fs = std::filesystem;

namespace {

QLineEdit* edit(Harness& h, const char* name) { return h.find<QLineEdit>(name); }

void tab(QLineEdit* field) { QTest::keyClick(field, Qt::Key_Tab); }

void click(Harness& h, const char* name) { QTest::mouseClick(h.find(name), Qt::LeftButton); }

// A kind button takes a click on its round mark, at its left end.
void click_kind(Harness& h, const char* name) {
    QWidget* button = h.find(name);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// Saves through Save Config and returns the file's block.
kelvo::ConfigBlock save(Harness& h, const char* name) {
    const fs::path file = h.folder() / name;
    h.choices.push_back(QString::fromStdString(file.string()));
    click(h, "SaveBtn");
    kelvo::ConfigBlock block{};
    const std::string bytes = kelvo::testing::file_text(file);
    if (bytes.size() != block.size()) qFatal("the saved file holds %d bytes", int(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return block;
}

void open(Harness& h, const kelvo::ConfigBlock& block, const char* name) {
    const fs::path file = h.folder() / name;
    QVERIFY(kelvo::replace_servo_file(file.string(), block).ok);
    h.choices.push_back(QString::fromStdString(file.string()));
    click(h, "OpenBtn");
}

// The range a label shows between its parentheses, as two numbers.
std::pair<double, double> label_range(Harness& h, const char* label) {
    const QString text = h.find<QLabel>(label)->text();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\(([0-9.]+)-([0-9.]+)\\)")).match(text);
    if (!m.hasMatch()) qFatal("%s shows no range: %s", label, qPrintable(text));
    return {m.captured(1).toDouble(), m.captured(2).toDouble()};
}

}  // namespace

class ValuesTest : public QObject {
    Q_OBJECT

    Harness* h_ = nullptr;

private slots:
    void init() {
        h_ = new Harness;
        auto& window = h_->make();
        h_->find<QTimer>("Timer1")->stop();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    void cleanup() {
        delete h_;
        h_ = nullptr;
    }

    // Servo, Gyro, Servo: the dead band comes back as it was, and each kind
    // saves it in its own code (ordinary: (130 - tenths) / 2; gyro: 65 -
    // tenths).
    void a_switch_and_back_keeps_the_dead_band_data() {
        QTest::addColumn<QString>("ordinary");
        QTest::addColumn<QString>("gyro");
        QTest::addColumn<uint>("ordinary_code");
        QTest::addColumn<uint>("gyro_code");
        QTest::newRow("12.8") << QStringLiteral("12.8") << QStringLiteral("6.4") << 1u << 1u;
        QTest::newRow("0.6") << QStringLiteral("0.6") << QStringLiteral("0.3") << 62u << 62u;
        QTest::newRow("1.2") << QStringLiteral("1.2") << QStringLiteral("0.6") << 59u << 59u;
        QTest::newRow("6.4") << QStringLiteral("6.4") << QStringLiteral("3.2") << 33u << 33u;
    }
    void a_switch_and_back_keeps_the_dead_band() {
        QFETCH(QString, ordinary);
        QFETCH(QString, gyro);
        QFETCH(uint, ordinary_code);
        QFETCH(uint, gyro_code);
        Harness& h = *h_;
        QLineEdit* db = edit(h, "DBEdit");
        type_and_leave(db, ordinary);
        QCOMPARE(db->text(), ordinary);

        click_kind(h, "GyroSel");
        QCOMPARE(db->text(), gyro);
        const kelvo::ConfigBlock as_gyro = save(h, "gyro.svo");
        QCOMPARE(kelvo::get_field(as_gyro, kelvo::field::servo_kind), 1u);
        QCOMPARE(kelvo::get_field(as_gyro, kelvo::field::dead_band), gyro_code);

        click_kind(h, "ServoSel");
        QCOMPARE(db->text(), ordinary);
        const kelvo::ConfigBlock back = save(h, "back.svo");
        QCOMPARE(kelvo::get_field(back, kelvo::field::servo_kind), 0u);
        QCOMPARE(kelvo::get_field(back, kelvo::field::dead_band), ordinary_code);
    }

    // Servo, Gyro, Servo with odd values the user never touched in between:
    // every one comes back exactly, the gyro showing its nearest step
    // meanwhile; also with a Save in the gyro kind in between, whose file
    // holds the gyro's steps.
    void odd_values_come_back_from_the_gyro_kind_data() {
        QTest::addColumn<bool>("save_in_between");
        QTest::newRow("straight back") << false;
        QTest::newRow("saved in the gyro kind") << true;
    }
    void odd_values_come_back_from_the_gyro_kind() {
        QFETCH(bool, save_in_between);
        Harness& h = *h_;
        const struct {
            const char* field;
            QString ordinary;
            QString gyro;  // the gyro's nearest step
        } values[][3] = {
            {{"unconposEdit", QStringLiteral("777"), QStringLiteral("388")},
             {"NeuEdit", QStringLiteral("1501"), QStringLiteral("750")},
             {"SRLEdit", QStringLiteral("1001"), QStringLiteral("500")}},
            {{"unconposEdit", QStringLiteral("777"), QStringLiteral("388")},
             {"NeuEdit", QStringLiteral("1555"), QStringLiteral("778")},
             {"SRLEdit", QStringLiteral("1001"), QStringLiteral("500")}},
        };
        for (const auto& round : values) {
            for (const auto& v : round) {
                type_into(edit(h, v.field), v.ordinary);
                tab(edit(h, v.field));
                QCOMPARE(edit(h, v.field)->text(), v.ordinary);
            }
            click_kind(h, "GyroSel");
            for (const auto& v : round) QCOMPARE(edit(h, v.field)->text(), v.gyro);
            if (save_in_between) {
                const kelvo::ConfigBlock saved = save(h, "gyro.svo");
                // What a gyro servo with those steps typed in holds.
                kelvo::Editor typed;
                kelvo::click(typed.gyro_button);
                for (const auto& v : round)
                    kelvo::paste_text(typed, *kelvo::find_edit(typed, v.field), v.gyro.toStdString(), true);
                kelvo::ConfigBlock steps{};
                kelvo::EncodeBlock(typed, steps);
                for (const kelvo::FieldDef* f : {&kelvo::field::servo_kind, &kelvo::field::uncontrolled_pos,
                                                 &kelvo::field::neutral, &kelvo::field::pulse_lower})
                    QCOMPARE(kelvo::get_field(saved, *f), kelvo::get_field(steps, *f));
                for (const auto& v : round) QCOMPARE(edit(h, v.field)->text(), v.gyro);
            }
            click_kind(h, "ServoSel");
            for (const auto& v : round) QCOMPARE(edit(h, v.field)->text(), v.ordinary);
        }
    }

    // After a switch every field holds a value inside the range its label
    // shows, and the file holds what is shown.
    void after_a_switch_every_field_is_inside_its_label() {
        Harness& h = *h_;
        // Each kind-dependent field at the top of the ordinary range.
        const struct {
            const char* edit;
            const char* label;
            const char* typed;
        } fields[] = {
            {"DBEdit", "DBLabel", "13"},
            {"BTEdit", "BTLabel", "3000"},
            {"NeuEdit", "NeuLabel", "1640"},
            {"SRUEdit", "SRULabel", "2500"},
            {"SRLEdit", "SRLLabel", "1640"},
            {"unconposEdit", "unconposLabel", "2500"},
            {"uncontimeEdit", "uncontimeLabel", "9.8"},
        };
        for (const auto& f : fields) {
            type_and_leave(edit(h, f.edit), QString::fromLatin1(f.typed));
        }
        click_kind(h, "GyroSel");
        for (const auto& f : fields) {
            const auto [low, high] = label_range(h, f.label);
            const double value = edit(h, f.edit)->text().toDouble();
            QVERIFY2(value >= low && value <= high,
                     qPrintable(QStringLiteral("%1 shows %2 beside %3")
                                    .arg(QLatin1String(f.edit), edit(h, f.edit)->text(),
                                         h.find<QLabel>(f.label)->text())));
        }
        QCOMPARE(edit(h, "uncontimeEdit")->text(), QStringLiteral("6.5"));
        // 6.5 s in the gyro's 50 ms codes.
        const kelvo::ConfigBlock saved = save(h, "gyro.svo");
        QCOMPARE(kelvo::get_field(saved, kelvo::field::uncontrolled_time), 130u);
        // Opened again, it shows what it showed.
        std::vector<QString> shown;
        for (const auto& f : fields) shown.push_back(edit(h, f.edit)->text());
        open(h, saved, "gyro.svo");
        for (size_t i = 0; i < std::size(fields); ++i) QCOMPARE(edit(h, fields[i].edit)->text(), shown[i]);
    }

    // A boost read from a servo off the editor's step keeps its code when the
    // field is left, or its value typed again; a changed value takes the step.
    void a_boost_read_from_a_servo_keeps_its_code() {
        Harness& h = *h_;
        kelvo::ConfigBlock servo = kelvo::ReferenceBlock;
        kelvo::set_field(servo, kelvo::field::boost, 3);  // 3 x 12.5 + 50 = 87.5: 88 µs
        open(h, servo, "servo.svo");
        QLineEdit* boost = edit(h, "BTEdit");
        QCOMPARE(boost->text(), QStringLiteral("88"));

        QTest::mouseClick(boost, Qt::LeftButton);
        tab(boost);
        QCOMPARE(boost->text(), QStringLiteral("88"));
        type_and_leave(boost, QStringLiteral("88"));
        QCOMPARE(boost->text(), QStringLiteral("88"));
        QCOMPARE(kelvo::get_field(save(h, "same.svo"), kelvo::field::boost), 3u);

        type_and_leave(boost, QStringLiteral("89"));
        QCOMPARE(boost->text(), QStringLiteral("80"));  // the user's change takes the 10 µs step
    }

    // A protection time that shows "0" and gets text that is no number gives
    // back 0, and saves as 0. The field is on the extended panel, which the
    // window hides; the test shows it to reach the field.
    void a_text_that_is_no_number_gives_back_what_the_field_held() {
        Harness& h = *h_;
        h.editor().extended_panel_visible = true;
        h.view().refresh();
        QLineEdit* time = edit(h, "prot1_timeEdit");
        QVERIFY(time->isVisible());
        QCOMPARE(time->text(), QStringLiteral("0"));
        type_and_leave(time, QStringLiteral("abc"));
        QCOMPARE(time->text(), QStringLiteral("0"));
        QCOMPARE(kelvo::get_field(save(h, "zero.svo"), kelvo::field::prot1_time), 0u);
        QCOMPARE(time->text(), QStringLiteral("0"));  // and shows it again after the save
    }

    // While the neutral is typed the pulse limits' labels keep the ranges
    // of the committed neutral; numbers of any size and numbers with spaces
    // are the numbers they are.
    void labels_follow_committed_values_and_numbers_are_numbers() {
        Harness& h = *h_;
        QLineEdit* neutral = edit(h, "NeuEdit");
        QLabel* upper = h.find<QLabel>("SRULabel");
        QLabel* lower = h.find<QLabel>("SRLLabel");
        QTest::mouseClick(neutral, Qt::LeftButton);
        neutral->selectAll();
        for (const QChar c : QStringLiteral("99999")) {
            QTest::keyClicks(neutral, QString(c));
            QCOMPARE(upper->text(), QStringLiteral("Pulse Upper(1500-2500):"));
            QCOMPARE(lower->text(), QStringLiteral("Pulse Lower(500-1500):"));
        }
        neutral->selectAll();
        for (const QChar c : QStringLiteral("-5")) {
            QTest::keyClicks(neutral, QString(c));
            QCOMPARE(lower->text(), QStringLiteral("Pulse Lower(500-1500):"));
        }
        tab(neutral);
        QCOMPARE(neutral->text(), QStringLiteral("1360"));  // below the range: its bottom
        QCOMPARE(upper->text(), QStringLiteral("Pulse Upper(1360-2500):"));

        const struct {
            const char* typed;
            const char* shown;
        } numbers[] = {{"2147483647", "1640"},
                       {"2147483648", "1640"},
                       {"99999999999999999999", "1640"},
                       {" 1450 ", "1450"}};
        for (const auto& n : numbers) {
            type_and_leave(neutral, QString::fromLatin1(n.typed));
            QCOMPARE(neutral->text(), QString::fromLatin1(n.shown));
        }
        QCOMPARE(upper->text(), QStringLiteral("Pulse Upper(1450-2500):"));
        // The neutral code is 5 x 1450 - 4044.
        QCOMPARE(kelvo::get_field(save(h, "neutral.svo"), kelvo::field::neutral), 3206u);
    }
};

QTEST_MAIN(ValuesTest)
#include "values_test.moc"
