// The Presets menu as a user meets it, from the keyboard: Alt+P drops it
// down, the arrows and Enter choose; Save as Preset asks for a name in its
// own dialog, refuses names that are no file names and asks before it
// replaces a preset; choosing a preset opens it as Open Config opens a file,
// asking first about unsaved edits; the shipped presets follow the user's,
// marked, and are neither replaced nor lost; Open Presets Folder shows the
// user's folder.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "editor/codec.h"
#include "harness.h"
#include "tests/support/temp_dir.h"

using kelvo::test::activate;
using kelvo::test::Harness;
using kelvo::testing::file_text;
namespace fs = std::filesystem;

namespace {

std::string editor_block(Harness& h) {
    kelvo::ConfigBlock block{};
    kelvo::EncodeBlock(h.editor(), block);
    return std::string(block.begin(), block.end());
}

// Types text into the window's field name as a user does, and leaves it.
void type_into(Harness& h, const char* name, const QString& text) {
    auto* field = h.find<QLineEdit>(name);
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// The Presets menu's items as it shows them now, separators as "-".
QStringList shown_items(QMenu* menu) {
    QStringList items;
    for (QAction* a : menu->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return items;
}

// Drops the Presets menu down with Alt+P, walks down to the item caption
// with the arrow keys and presses Enter; while the menu is up, seen gets
// its items. False when no item has the caption.
bool choose_with_keys(Harness& h, const QString& caption, QStringList* seen = nullptr) {
    // The keys reach the window that is active: after a dialog, the window
    // is again.
    activate(h.window());
    auto* menu = h.find<QMenu>("PopupMenu3");
    bool found = false;
    QTimer::singleShot(0, menu, [&] {
        if (QApplication::activePopupWidget() != menu) {
            qWarning("the Presets menu did not drop down");
            return;
        }
        if (seen) *seen = shown_items(menu);
        for (int i = 0; i < menu->actions().size() + 1; ++i) {
            if (menu->activeAction() && menu->activeAction()->text() == caption) {
                found = true;
                break;
            }
            QTest::keyClick(menu, Qt::Key_Down);
        }
        QTest::keyClick(menu, found ? Qt::Key_Return : Qt::Key_Escape);
    });
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &h.window(), Qt::Key_P,
                    Qt::AltModifier);
    return found;
}

void write_preset(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace

class PresetsTest : public QObject {
    Q_OBJECT

private slots:
    void a_preset_saved_from_the_keyboard_opens_again_after_a_question() {
        Harness h;
        h.real_name_dialog = true;
        auto& window = h.make();
        activate(window);
        type_into(h, "BTEdit", QStringLiteral("1500"));
        const std::string saved_block = editor_block(h);

        // Save as Preset's own dialog, typed into.
        QString asked_title;
        QTimer::singleShot(50, &window, [&] {
            auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (d == nullptr) return;
            asked_title = d->windowTitle();
            auto* field = d->findChild<QLineEdit*>();
            QTest::keyClicks(field, QStringLiteral("bench 1500"));
            QTest::keyClick(field, Qt::Key_Return);
        });
        QVERIFY(choose_with_keys(h, QStringLiteral("Save as Preset…")));
        QCOMPARE(asked_title, QStringLiteral("Save as Preset"));
        const fs::path file = h.presets.user / "bench 1500.svo";
        QCOMPARE(file_text(file), saved_block);
        QVERIFY(h.questions.empty());
        QVERIFY(h.errors.empty());
        QVERIFY2(!h.session().unsaved_edits(), "the edits are kept in the preset");

        // An edit, then the preset: asked first, and No keeps the edit.
        type_into(h, "BTEdit", QStringLiteral("800"));
        h.answer = false;
        QStringList items;
        QVERIFY(choose_with_keys(h, QStringLiteral("bench 1500"), &items));
        QCOMPARE(items.front(), QStringLiteral("bench 1500"));
        QCOMPARE(h.questions.size(), size_t(1));
        QVERIFY2(h.questions[0].contains(QDir::toNativeSeparators(QString::fromStdString(file.string()))),
                 qPrintable(h.questions[0]));
        QCOMPARE(h.find<QLineEdit>("BTEdit")->text(), QStringLiteral("800"));
        // Yes opens it.
        h.answer = true;
        QVERIFY(choose_with_keys(h, QStringLiteral("bench 1500")));
        QCOMPARE(h.questions.size(), size_t(2));
        QCOMPARE(h.find<QLineEdit>("BTEdit")->text(), QStringLiteral("1500"));
        QCOMPARE(editor_block(h), saved_block);
        QVERIFY(h.errors.empty());
        // A preset is no recent file, and leaves the file dialogs' folder.
        QVERIFY(h.session().recent_files().files().empty());
        QVERIFY(h.session().last_folder().folder().empty());
    }

    // Each name the user gives is tried in turn: one that is no file name
    // is said so, an existing preset is replaced only after Yes.
    void names_that_are_no_file_names_are_refused_and_a_preset_is_replaced_only_when_asked() {
        Harness h;
        auto& window = h.make();
        activate(window);
        const fs::path file = h.presets.user / "bench.svo";
        write_preset(file, std::string(32, '\x11'));
        type_into(h, "DBEdit", QStringLiteral("7"));
        h.names = {QStringLiteral("../escape"), QStringLiteral("a:b"), QStringLiteral("bench"),
                   QStringLiteral("bench.svo")};
        h.on_question = [&](const QString&) { return h.questions.size() > 1; };  // No, then Yes
        QVERIFY(choose_with_keys(h, QStringLiteral("Save as Preset…")));
        // Asked again after each refusal, starting with the name refused.
        QCOMPARE(h.names_asked, (std::vector<QString>{QString(), QStringLiteral("../escape"),
                                                      QStringLiteral("a:b"), QStringLiteral("bench")}));
        QCOMPARE(h.errors.size(), size_t(2));
        QVERIFY2(h.errors[0].text.contains(QStringLiteral("which would name a folder")),
                 qPrintable(h.errors[0].text));
        QVERIFY2(h.errors[1].text.contains(QStringLiteral("a file name on Windows cannot hold")),
                 qPrintable(h.errors[1].text));
        QCOMPARE(h.questions.size(), size_t(2));
        QCOMPARE(h.question_titles[0], QStringLiteral("Replace the preset?"));
        QVERIFY(h.questions[0].contains(QStringLiteral("\"bench\"")));
        QCOMPARE(file_text(file), editor_block(h));
        QVERIFY(!fs::exists(h.presets.user.parent_path() / "escape.svo"));
        QCOMPARE(std::distance(fs::directory_iterator(h.presets.user), fs::directory_iterator()), 1);
    }

    void shipped_presets_follow_the_users_marked_and_are_not_replaced() {
        Harness h;
        // A gyro servo's block, as a shipped preset holds one.
        kelvo::Editor gyro;
        kelvo::click(gyro.gyro_button);
        kelvo::ConfigBlock block{};
        kelvo::EncodeBlock(gyro, block);
        const std::string shipped(block.begin(), block.end());
        write_preset(h.presets.shipped / "servo-defaults.svo", shipped);
        write_preset(h.presets.user / "zz bench.svo", std::string(32, '\x33'));
        write_preset(h.presets.user / "Alpha.svo", std::string(32, '\x44'));
        auto& window = h.make();
        activate(window);
        QStringList items;
        QVERIFY(choose_with_keys(h, QStringLiteral("servo-defaults (shipped)"), &items));
        QCOMPARE(items, (QStringList{"Alpha", "zz bench", "-", "servo-defaults (shipped)", "-",
                                     "Save as Preset…", "Open Presets Folder"}));
        QVERIFY(h.errors.empty());
        QCOMPARE(editor_block(h), shipped);
        QVERIFY(h.find<QAbstractButton>("GyroSel")->isChecked());

        // A shipped preset's name is refused, and asked for again.
        h.names = {QStringLiteral("Servo-Defaults")};
        QVERIFY(choose_with_keys(h, QStringLiteral("Save as Preset…")));
        QCOMPARE(h.names_asked.size(), size_t(2));
        QCOMPARE(h.errors.size(), size_t(1));
        QVERIFY2(h.errors[0].text.contains(QStringLiteral("shipped with Kelvo")),
                 qPrintable(h.errors[0].text));
        QCOMPARE(file_text(h.presets.shipped / "servo-defaults.svo"), shipped);
        QVERIFY(!fs::exists(h.presets.user / "Servo-Defaults.svo"));

        // In Chinese, with none of the user's own: the shipped ones are
        // marked in Chinese, under a line that says so.
        fs::remove_all(h.presets.user);
        h.find<QAction>("pChinese")->trigger();
        QVERIFY(!choose_with_keys(h, QStringLiteral("nothing"), &items));
        QCOMPARE(items, (QStringList{"（还没有自己的预设）", "-", "servo-defaults（自带）", "-",
                                     "保存为预设…", "打开预设文件夹"}));
        QCOMPARE(h.find("PresetsBtn")->toolTip(), QStringLiteral("预设 (Alt+P)"));
    }

    void the_presets_folder_is_made_and_shown() {
        Harness h;
        auto& window = h.make();
        activate(window);
        QVERIFY(!fs::exists(h.presets.user));
        QVERIFY(choose_with_keys(h, QStringLiteral("Open Presets Folder")));
        QVERIFY(fs::is_directory(h.presets.user));
        QCOMPARE(h.folders_opened, (std::vector<QString>{QString::fromStdString(h.presets.user.string())}));
        h.folders_open = false;
        QVERIFY(choose_with_keys(h, QStringLiteral("Open Presets Folder")));
        QCOMPARE(h.errors.size(), size_t(1));
        QVERIFY(h.errors[0].text.contains(QString::fromStdString(h.presets.user.string())));
    }

    // A preset whose file is no servo file is said so, and the editor is
    // left as it was.
    void a_preset_that_is_no_servo_file_is_reported() {
        Harness h;
        write_preset(h.presets.user / "short.svo", "12345");
        auto& window = h.make();
        activate(window);
        const std::string before = editor_block(h);
        QVERIFY(choose_with_keys(h, QStringLiteral("short")));
        QCOMPARE(h.errors.size(), size_t(1));
        QVERIFY2(h.errors[0].text.startsWith(QStringLiteral("The preset short was not opened.")),
                 qPrintable(h.errors[0].text));
        QVERIFY(h.errors[0].text.contains(QStringLiteral("holds 5 bytes")));
        QCOMPARE(editor_block(h), before);
    }
};

QTEST_MAIN(PresetsTest)
#include "presets_test.moc"
