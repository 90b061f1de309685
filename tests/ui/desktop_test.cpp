// The window as a desktop program: keys that reach Open, Save and the
// language menu, Enter on a command button, Tab through the window as it
// reads, the wheel over a list, the frame's buttons, the file dialogs'
// folder kept between runs, and Qt's own texts in Chinese with the window.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <filesystem>

#include "harness.h"
#include "session/last_folder.h"
#include "tests/support/temp_dir.h"
#include "ui/result_dialog.h"

using kelvo::test::activate;
using kelvo::test::Harness;
using kelvo::test::qpath;
using kelvo::test::shown;
using kelvo::test::type_into;
namespace fs = std::filesystem;

namespace {
// A turn of the wheel over widget, one notch towards the user (the next row
// of a list).
void wheel_down(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// The texts of Qt's own standard buttons, as any dialog shows them now.
QString standard_cancel() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

bool has_chinese(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    return false;
}

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void keys_reach_open_save_and_the_language_menu() {
        Harness h;
        auto& window = h.make();
        h.find<QTimer>("Timer1")->stop();
        activate(window);
        // A field being edited keeps the focus: the keys press the tool
        // buttons as a click would.
        auto* db = h.find<QLineEdit>("DBEdit");
        type_into(db, QStringLiteral("7"));

        const fs::path saved = h.folder() / "keys.svo";
        h.choices.push_back(qpath(saved));
        QTest::keyClick(db, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(h.dialogs_shown.size(), size_t(1));
        QCOMPARE(h.dialogs_shown[0].name, QStringLiteral("SaveDialog1"));
        QCOMPARE(fs::file_size(saved), std::uintmax_t(32));
        QCOMPARE(h.editor().dead_band.text, std::string("7.0"));  // Save committed the field

        QTest::keyClick(db, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(h.dialogs_shown.size(), size_t(2));
        QCOMPARE(h.dialogs_shown[1].name, QStringLiteral("OpenDialog1"));
        QCOMPARE(QApplication::focusWidget(), db);

        // Alt+L drops the menu down; the arrows and Enter choose in it.
        auto* menu = h.find<QMenu>("PopupMenu1");
        bool shown = false;
        QTimer::singleShot(0, menu, [&] {
            shown = QApplication::activePopupWidget() == menu;
            for (int i = 0; i < 4 && menu->activeAction() != h.find<QAction>("pChinese"); ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::keyClick(db, Qt::Key_L, Qt::AltModifier);
        QVERIFY(shown);
        QCOMPARE(h.session().settings().language, 0);
        QCOMPARE(kelvo::test::text_of(window, "OpenBtn"), QStringLiteral("打开配置"));
        // The tooltips name the keys, in the language in use.
        QCOMPARE(h.find("OpenBtn")->toolTip(), QStringLiteral("打开配置 (Ctrl+O)"));
        QCOMPARE(h.find("LanguageBtn")->toolTip(), QStringLiteral("语言/Language (Alt+L)"));
    }

    void enter_presses_the_focused_command_button() {
        Harness h;
        auto& window = h.make();
        activate(window);
        h.answer_as_adapter();
        // Enter in a field commits it and presses nothing.
        auto* md = h.find<QLineEdit>("MDEdit");
        md->setFocus(Qt::TabFocusReason);
        QTest::keyClick(md, Qt::Key_Return);
        QVERIFY(h.results.empty());

        auto* read = h.find<QPushButton>("ReadBtn");
        QVERIFY(read->isEnabled());
        read->setFocus(Qt::TabFocusReason);
        QTest::keyClick(read, Qt::Key_Return);
        QCOMPARE(h.results.size(), size_t(1));
        QCOMPARE(h.results[0].line, QStringLiteral("Read Config:Succeed!"));
        QTest::keyClick(read, Qt::Key_Enter);  // the keypad's
        QCOMPARE(h.results.size(), size_t(2));
    }

    void tab_goes_through_the_window_as_it_reads() {
        Harness h;
        auto& window = h.make();
        h.find<QTimer>("Timer1")->stop();
        activate(window);
        // The top row, the kind buttons above the fields, the left column,
        // the right column, the speed row and the check boxes under them,
        // then the command buttons.
        const QStringList expected = {
            "PortBox",    "BoardBox",     "ServoSel",      "GyroSel",         "DBEdit",  "MDEdit",
            "BTEdit",     "STBox",        "RSTBox",        "poslEdit",        "SRUEdit", "NeuEdit",
            "SRLEdit",    "unconposEdit", "uncontimeEdit", "poshEdit",        "spdEdit", "unconenCheck",
            "eedirCheck", "k20_selCheck", "spd_selCheck",  "Soft_StartCheck", "ReadBtn", "WriteBtn",
            "InitBtn",    "CompareBtn"};
        h.find("PortBox")->setFocus(Qt::TabFocusReason);
        QStringList order;
        for (int i = 0; i < 60; ++i) {
            QWidget* now = QApplication::focusWidget();
            QVERIFY(now != nullptr);
            if (!order.isEmpty() && now->objectName() == order.front()) break;
            order << now->objectName();
            QTest::keyClick(now, Qt::Key_Tab);
        }
        QCOMPARE(order, expected);
        // Shift+Tab goes back the same way.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("CompareBtn"));
    }

    void the_wheel_changes_only_the_list_with_the_focus() {
        Harness h;
        auto& window = h.make();
        h.find<QTimer>("Timer1")->stop();
        activate(window);
        auto* stretch = h.find<QComboBox>("STBox");
        auto* port = h.find<QComboBox>("PortBox");
        auto* db = h.find<QLineEdit>("DBEdit");
        db->setFocus(Qt::MouseFocusReason);
        const int stretch_row = stretch->currentIndex();
        wheel_down(stretch);
        wheel_down(port);
        QCOMPARE(stretch->currentIndex(), stretch_row);
        QCOMPARE(h.editor().stretch.index, stretch_row);
        QCOMPARE(h.session().settings().link.port_row, 0);
        QCOMPARE(QApplication::focusWidget(), db);  // the field being edited keeps the focus

        // Gone into by Tab or a click, the list follows the wheel.
        stretch->setFocus(Qt::TabFocusReason);
        wheel_down(stretch);
        QCOMPARE(stretch->currentIndex(), stretch_row + 1);
        QCOMPARE(h.editor().stretch.index, stretch_row + 1);
        port->setFocus(Qt::TabFocusReason);
        wheel_down(port);
        QCOMPARE(h.session().settings().link.port_row, 1);
    }

    void the_frames_buttons() {
        Harness h;
        auto& window = h.make();
        // The fixed-size window has a minimise box and no maximise box.
        QVERIFY(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(window.minimumSize(), window.maximumSize());
        // The result dialog has neither.
        auto* dialog = window.findChild<kelvo::ui::ResultDialog*>();
        QVERIFY(dialog != nullptr);
        QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    }

    void the_dialogs_start_in_the_folder_used_last() {
        {
            Harness h;
            h.make();
            h.find<QTimer>("Timer1")->stop();
            const fs::path bench = h.folder() / "bench";
            fs::create_directories(bench);
            const fs::path state = h.state_folder;
            h.choices.push_back(qpath(bench / "a.svo"));
            QTest::mouseClick(h.find("SaveBtn"), Qt::LeftButton);
            QCOMPARE(h.dialogs_shown[0].folder, QString());  // nothing kept yet: the dialog's default
            // Open starts where Save was, with its own initial name.
            QTest::mouseClick(h.find("OpenBtn"), Qt::LeftButton);
            QCOMPARE(h.dialogs_shown[1].folder, shown(bench));
            QCOMPARE(h.dialogs_shown[1].file_name, QString());
            h.close();
            QCOMPARE(kelvo::read_last_folder(state / kelvo::LastFolderFile), bench);
            QVERIFY(h.read_settings().find(bench.string()) == std::string::npos);

            // The next run starts there, for either dialog.
            Harness next;
            next.state_folder = state;
            next.make();
            QTest::mouseClick(next.find("OpenBtn"), Qt::LeftButton);
            QTest::mouseClick(next.find("SaveBtn"), Qt::LeftButton);
            QCOMPARE(next.dialogs_shown.size(), size_t(2));
            QCOMPARE(next.dialogs_shown[0].folder, shown(bench));
            QCOMPARE(next.dialogs_shown[1].folder, shown(bench));
        }
    }

    void a_state_folder_that_cannot_be_written_stops_nothing() {
        Harness h;
        kelvo::testing::put(h.folder() / "blocked", "a file where a folder should be");
        h.state_folder = h.folder() / "blocked" / "kelvo";
        h.make();
        h.find<QTimer>("Timer1")->stop();
        const fs::path file = h.folder() / "servo.svo";
        h.choices.push_back(qpath(file));
        QTest::mouseClick(h.find("SaveBtn"), Qt::LeftButton);
        QCOMPARE(fs::file_size(file), std::uintmax_t(32));
        h.choices.push_back(qpath(file));
        QTest::mouseClick(h.find("OpenBtn"), Qt::LeftButton);
        QVERIFY(h.errors.empty());
        // The folder is still kept for the rest of the run.
        QCOMPARE(h.dialogs_shown[1].folder, shown(h.folder()));
    }

    // The real file dialog, in both languages, starting in the folder given.
    void the_file_dialog_speaks_the_windows_language() {
        Harness h;
        auto& window = h.make();
        h.find<QTimer>("Timer1")->stop();
        const QString english_cancel = standard_cancel();
        const QLocale english_locale;
        h.find<QAction>("pChinese")->trigger();
        QCOMPARE(standard_cancel(), QStringLiteral("取消"));
        // The dialogs' sizes and dates too.
        QCOMPARE(QLocale().language(), QLocale::Chinese);

        kelvo::ui::ServoFileDialog open;
        open.name = QStringLiteral("OpenDialog1");
        open.file_name = QStringLiteral("ervo.svo");
        open.folder = qpath(h.folder());
        const auto look = [&](bool chinese) {
            QString seen;
            QTimer::singleShot(50, &window, [&] {
                auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(d != nullptr);
                QCOMPARE(QDir(d->directory()).absolutePath(), QDir(open.folder).absolutePath());
                auto* label = d->findChild<QLabel*>(QStringLiteral("fileNameLabel"));
                QVERIFY(label != nullptr);
                seen = label->text();
                QCOMPARE(has_chinese(seen), chinese);
                d->reject();
            });
            QCOMPARE(kelvo::ui::run_servo_file_dialog(&window, open), QString());
            QVERIFY(!seen.isEmpty());
        };
        look(true);
        h.find<QAction>("pEnglish")->trigger();
        QCOMPARE(standard_cancel(), english_cancel);
        QCOMPARE(QLocale(), english_locale);
        look(false);
    }

    void without_qt_translations_the_window_still_speaks_chinese() {
        Harness h;
        QTemporaryDir empty;
        h.qt_translations = empty.path();
        auto& window = h.make();
        const QString english_cancel = standard_cancel();
        h.find<QAction>("pChinese")->trigger();
        QCOMPARE(kelvo::test::text_of(window, "ReadBtn"), QStringLiteral("读配置"));
        QCOMPARE(standard_cancel(), english_cancel);
        h.find<QAction>("pEnglish")->trigger();
        QCOMPARE(kelvo::test::text_of(window, "ReadBtn"), QStringLiteral("Read Config"));
    }

    // The error boxes and tooltips beyond the text table follow the
    // language.
    void added_texts_follow_the_language() {
        Harness h;
        h.make();
        const fs::path small = h.folder() / "small.svo";
        kelvo::testing::put(small, "12345");
        h.find<QAction>("pChinese")->trigger();
        h.choices.push_back(qpath(small));
        QTest::mouseClick(h.find("OpenBtn"), Qt::LeftButton);
        QCOMPARE(h.errors.size(), size_t(1));
        QCOMPARE(h.errors[0].title, QStringLiteral("错误"));
        QCOMPARE(h.errors[0].kind, kelvo::BoxKind::Error);
        QCOMPARE(h.errors[0].text,
                 QStringLiteral("未能打开舵机文件 %1。\n\n%1 有 5 字节；舵机文件正好是 32 字节")
                     .arg(shown(small)));

        h.choices.push_back(qpath(h.folder() / "no" / "such" / "x.svo"));
        QTest::mouseClick(h.find("SaveBtn"), Qt::LeftButton);
        QCOMPARE(h.errors.size(), size_t(2));
        QVERIFY2(h.errors[1].text.startsWith(QStringLiteral("未能保存舵机文件")),
                 qPrintable(h.errors[1].text));
        QVERIFY2(h.errors[1].text.endsWith(QStringLiteral("：没有那个文件或目录")),
                 qPrintable(h.errors[1].text));

        // The port tooltips change with the language, without waiting for
        // the next poll.
        h.fake().refuse_open(kelvo::OpenError::Busy, "held");
        h.find<QComboBox>("PortBox")->setCurrentIndex(1);
        h.tick();
        QVERIFY2(h.find("UnConnLabel")->toolTip().endsWith(QStringLiteral("：端口正被其他程序占用")),
                 qPrintable(h.find("UnConnLabel")->toolTip()));
        h.find<QAction>("pEnglish")->trigger();
        QVERIFY2(h.find("UnConnLabel")->toolTip().contains(QStringLiteral(": busy")),
                 qPrintable(h.find("UnConnLabel")->toolTip()));
    }

    void the_keys_wait_while_a_transfer_runs() {
        Harness h;
        auto& window = h.make();
        activate(window);
        // An adapter that never answers: Read runs for its attempts.
        h.answer_as_adapter().answer = [](int, const kelvo::testing::Bytes&) {
            return kelvo::testing::FakeAdapter::Answer::Silent;
        };
        QTimer::singleShot(100, &window, [&] {
            QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
            QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        });
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        QVERIFY(h.dialogs_shown.empty());
        // Afterwards they work again (the progress dialog had the keys last).
        activate(window);
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(h.dialogs_shown.size(), size_t(1));
    }
};

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
