// Open Config's drop-down: the servo files opened or saved last, newest
// first, chosen from the keyboard (Ctrl+Shift+O, the arrows, Enter) as from
// the mouse; a file that has gone is said so and dropped; two windows keep
// each other's files; the button's click still opens the Open dialog.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <filesystem>

#include "harness.h"
#include "session/recent_files.h"

using kelvo::test::activate;
using kelvo::test::Harness;
using kelvo::test::qpath;
using kelvo::test::shown;
namespace fs = std::filesystem;

namespace {

// Saves the window's block as file through Save Config (Ctrl+S).
void save_as(Harness& h, const fs::path& file) {
    activate(h.window());
    h.choices.push_back(qpath(file));
    QTest::keyClick(&h.window(), Qt::Key_S, Qt::ControlModifier);
}

// Drops the list down with Ctrl+Shift+O; seen gets its items; with choose,
// the arrows go down to the item naming file and Enter chooses it.
// Whether such an item was there.
bool recent_with_keys(Harness& h, QStringList& seen, const fs::path& choose = {}) {
    activate(h.window());
    auto* menu = h.find<QMenu>("PopupMenu5");
    bool found = false;
    QTimer::singleShot(0, menu, [&] {
        if (QApplication::activePopupWidget() != menu) {
            qWarning("the recent files did not drop down");
            return;
        }
        for (QAction* a : menu->actions()) seen << a->text();
        for (int i = 0; !choose.empty() && i <= menu->actions().size(); ++i) {
            if (menu->activeAction() && menu->activeAction()->toolTip() == shown(choose)) {
                found = true;
                break;
            }
            QTest::keyClick(menu, Qt::Key_Down);
        }
        QTest::keyClick(menu, found ? Qt::Key_Return : Qt::Key_Escape);
    });
    QTest::keyClick(&h.window(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    return found;
}

}  // namespace

class RecentFilesTest : public QObject {
    Q_OBJECT

private slots:
    void files_saved_and_opened_are_offered_newest_first_and_open_again() {
        Harness h;
        h.make();
        QStringList seen;
        recent_with_keys(h, seen);
        QCOMPARE(seen, QStringList{QStringLiteral("(no recent files)")});

        const fs::path a = h.folder() / "a.svo";
        const fs::path b = h.folder() / "b & c.svo";
        auto* bt = h.find<QLineEdit>("BTEdit");
        kelvo::set_text(h.editor().boost, "1500");
        h.view().refresh();
        save_as(h, a);
        kelvo::set_text(h.editor().boost, "800");
        h.view().refresh();
        save_as(h, b);
        QCOMPARE(h.dialogs_shown.size(), size_t(2));

        seen.clear();
        QVERIFY(recent_with_keys(h, seen, a));
        // Numbered for the keyboard, the newest first, an & shown as it is.
        QCOMPARE(seen, (QStringList{"&1  " + shown(b).replace("&", "&&"), "&2  " + shown(a)}));
        QCOMPARE(bt->text(), QStringLiteral("1500"));
        QVERIFY2(h.questions.empty(), "nothing was left unsaved");
        // No dialog: the file was chosen from the list.
        QCOMPARE(h.dialogs_shown.size(), size_t(2));
        // Opened, it is the newest now, and the Open dialog starts with it.
        QCOMPARE(h.session().recent_files().files(), (std::vector<fs::path>{a, b}));

        // Edits left unsaved are asked about first, as for a dropped file.
        kelvo::set_text(h.editor().boost, "2000");
        h.view().refresh();
        h.answer = false;
        seen.clear();
        QVERIFY(recent_with_keys(h, seen, b));
        QCOMPARE(h.questions.size(), size_t(1));
        QCOMPARE(bt->text(), QStringLiteral("2000"));

        // The button's click still opens the Open dialog.
        QTest::mouseClick(h.find<QToolButton>("OpenBtn"), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(h.dialogs_shown.size(), size_t(3));
        QCOMPARE(h.dialogs_shown.back().name, QStringLiteral("OpenDialog1"));
    }

    void a_file_that_has_gone_is_said_so_and_dropped() {
        Harness h;
        h.make();
        const fs::path a = h.folder() / "a.svo";
        const fs::path gone = h.folder() / "gone.svo";
        save_as(h, a);
        save_as(h, gone);
        fs::remove(gone);
        kelvo::set_text(h.editor().boost, "2000");  // an edit: no question is asked for a file not there
        h.view().refresh();
        QStringList seen;
        QVERIFY(recent_with_keys(h, seen, gone));
        QCOMPARE(h.errors.size(), size_t(1));
        QCOMPARE(h.errors[0].text, "The servo file " + qpath(gone.lexically_normal()) +
                                       " is no longer there; it is taken off the recent files.");
        QVERIFY(h.questions.empty());
        QCOMPARE(h.find<QLineEdit>("BTEdit")->text(), QStringLiteral("2000"));
        seen.clear();
        recent_with_keys(h, seen);
        QCOMPARE(seen, QStringList{"&1  " + shown(a)});
        QCOMPARE(kelvo::read_recent_files(h.state_folder / kelvo::RecentFilesFile),
                 (std::vector<fs::path>{a}));
    }

    // Two windows at once over one state folder: each sees the other's
    // files, and neither loses them.
    void two_windows_keep_each_others_files() {
        Harness first;
        Harness second;
        second.state_folder = first.state_folder;
        first.make();
        second.make();
        const fs::path mine = first.folder() / "mine.svo";
        const fs::path theirs = second.folder() / "theirs.svo";
        save_as(first, mine);
        save_as(second, theirs);
        QStringList seen;
        recent_with_keys(first, seen);
        QCOMPARE(seen, (QStringList{"&1  " + shown(theirs), "&2  " + shown(mine)}));
        first.close();
        second.close();
        QCOMPARE(kelvo::read_recent_files(first.state_folder / kelvo::RecentFilesFile),
                 (std::vector<fs::path>{theirs, mine}));
    }
};

QTEST_MAIN(RecentFilesTest)
#include "recent_files_test.moc"
