// Start-up and close: the settings file read at show and written at close,
// the window's frame and the controls it must have.

#include <fcntl.h>
#include <unistd.h>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <cstdio>

#include "app/text_table.h"
#include "harness.h"

using kelvo::test::Harness;
using kelvo::test::text_of;

namespace {

// Ends every line with CR LF, the last one too: crlf({"h", "1"}) gives "h\r\n1\r\n". The
// comparisons with the written file are exact, so a missing final line end would fail them.
std::string crlf(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

}  // namespace

// The form reads its settings while it starts up, so a test that needs a certain file writes it
// before make. What the form writes can be read only after close.
class FormShowTest : public QObject {
    Q_OBJECT

private slots:
    void first_start_without_settings_file() {
        Harness h;
        auto& form = h.make();
        QVERIFY(form.form_shown());
        QCOMPARE(form.windowTitle(), QStringLiteral("Kelvo V1.09X"));
        // Without a file the language is 1, English. A file that is too short gives 0, Chinese, as
        // the first data row further down shows.
        QCOMPARE(form.settings().LanguageIndex, 1);
        QVERIFY(form.pEnglish->isChecked());
        QVERIFY(!form.pChinese->isChecked());
        QCOMPARE(text_of(form, "ReadBtn"), QStringLiteral("Read Config"));
        QCOMPARE(text_of(form, "OpenBtn"), QStringLiteral("Open Config"));
        QCOMPARE(form.PortBox->currentText(), QStringLiteral("COM1"));
        QCOMPARE(form.BoardBox->currentText(), QStringLiteral("PWM config"));
        QCOMPARE(form.NodeAddrEdit->text(), QStringLiteral("00"));
        QVERIFY(!form.NodeAddrEdit->isEnabled());
        // "00" differs from the designed "25": the settings count as changed.
        QVERIFY(form.settings().SettingsDirty);
        // A changed setting is only marked; the file first appears when the window closes.
        QVERIFY(!h.settings_exist());

        h.close();
        // The eight lines in order: header, two reserved lines, language, port row, board row,
        // node address and footer. The rows are stored counted from 0, so COM1 is "0".
        QCOMPARE(h.read_settings(),
                 crlf({"USB servo register file!", "", "", "1", "0", "0", "00", "Do'nt edit the file!"}));
        QCOMPARE(h.fake().is_open(), false);
    }

    void the_window_as_shown() {
        Harness h;
        auto& form = h.make();
        // 480 pixels tall with the frame, the client area the rest.
        QTRY_COMPARE(form.frameGeometry().height(), 480);
        QCOMPARE(form.width(), 660);
        // Equal minimum and maximum sizes keep the user from resizing the window.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(form.SuperPanel->isHidden());
        QVERIFY(!form.editor().SuperPanel_visible);
        // Kind 2 is neither of the two kinds an encoded block can hold, 0 and 1; the editor starts
        // with it before anything has been chosen or read.
        QCOMPARE(form.editor().ServoKind, 2);
        QCOMPARE(form.Timer1->interval(), 300);
        QVERIFY(form.Timer1->isActive());
        // The status labels sit on the status bar.
        QCOMPARE(form.UnConnLabel->parentWidget(), form.StatusBar1);
        QCOMPARE(form.ConpLabel->parentWidget(), form.StatusBar1);
        QCOMPARE(form.ConpLabel->text(), QStringLiteral("Norvat"));
        // Positions are relative to the parent, here the status bar and not the window.
        QCOMPARE(form.ConnLabel->x(), 30);
        QCOMPARE(form.ConpLabel->x(), 130);
        // Anchored to the work panel's bottom edge.
        const int panel = form.WorkPanel->height();
        // The height of the frame differs between platforms, so with 480 pixels in total the
        // client height is not a fixed number. The panel is therefore checked against the form's
        // height, and the buttons below against the panel's.
        QCOMPARE(panel, form.height() - 22 - 3 - 21);
        QCOMPARE(form.ReadBtn->geometry(), QRect(130, panel - 47, 80, 25));
        QCOMPARE(form.WriteBtn->geometry(), QRect(248, panel - 45, 80, 25));
        QCOMPARE(form.Bevel1->y(), panel - 61);
        // The adjacent literals join to "poshEdit". A larger y is further down, so spdEdit has to
        // lie below it.
        QVERIFY(form.view().widget("spdEdit")->y() > form.view()
                                                         .widget("posh"
                                                                 "Edit")
                                                         ->y());
        // The check box must end above the bevel, or it would run into the row of buttons.
        QVERIFY(form.view().widget("Soft_StartCheck")->geometry().bottom() < form.Bevel1->y());
        // The fake adapter opened at once: the three buttons are enabled.
        QVERIFY(form.ReadBtn->isEnabled() && form.WriteBtn->isEnabled() && form.InitBtn->isEnabled());
    }

    void every_control_is_a_widget_named_after_it() {
        Harness h;
        auto& form = h.make();
        // The list mixes widgets with actions, a menu, a timer and a dialog, so the search below
        // is for any QObject and not for widgets only.
        const char* frame[] = {"UsbForm",     "ToolBar1",     "OpenBtn",    "SaveBtn",    "ToolButton3",
                               "LanguageBtn", "ToolButton1",  "PopupMenu1", "pChinese",   "pEnglish",
                               "WorkPanel",   "PortLabel",    "PortBox",    "BoardLabel", "BoardBox",
                               "ReadBtn",     "WriteBtn",     "InitBtn",    "Bevel1",     "SuperPanel",
                               "AddrLabel",   "NodeAddrEdit", "Panel1",     "StatusBar1", "UnConnLabel",
                               "ConnLabel",   "ConpLabel",    "Timer1",     "MsgExForm"};
        for (const char* name : frame) {
            const QString n = QString::fromLatin1(name);
            // findChild looks only below the form and never returns the form itself, so "UsbForm"
            // is matched by the form's own objectName.
            QVERIFY2(form.objectName() == n || form.findChild<QObject*>(n) != nullptr, name);
        }
        auto& ed = form.editor();
        // The names come from the editor's own lists, so a control added there is checked here
        // without a change to this test.
        std::vector<const char*> names;
        for (auto* c : ed.edits) names.push_back(c->name);
        for (auto* c : ed.spinners) names.push_back(c->name);
        for (auto* c : ed.unit_labels) names.push_back(c->name);
        for (auto* c : ed.labels) names.push_back(c->name);
        for (auto* c : ed.lists) names.push_back(c->name);
        for (auto* c : ed.checks) names.push_back(c->name);
        for (auto* c : ed.radios) names.push_back(c->name);
        for (const char* name : names) {
            QWidget* w = form.view().widget(name);
            QVERIFY2(w != nullptr, name);
            // findChild would return one match and hide a duplicate name; counting the matches
            // shows it.
            QCOMPARE(form.findChildren<QWidget*>(QString::fromLatin1(name)).size(), 1);
            // Each editor control must be a direct child of one of the two panels, since its
            // position is relative to its parent.
            const bool on_super = w->parentWidget() == form.SuperPanel;
            QVERIFY2(on_super || w->parentWidget() == form.WorkPanel, name);
        }
        // Invisible by design, and covered by their visible edits.
        QVERIFY(form.view().widget("Edit1")->isHidden());
        QVERIFY(form.view().widget("Edit4")->isHidden());
        // Edit2 covers exactly the same rectangle as uncontimeEdit. Without a focus policy it
        // cannot be reached by Tab or by a click and take the typing meant for the other.
        QCOMPARE(form.view().widget("Edit2")->geometry(), form.view().widget("uncontimeEdit")->geometry());
        QCOMPARE(form.view().widget("Edit2")->focusPolicy(), Qt::NoFocus);
        // isHidden is true only for a widget that was hidden itself. isVisible would also be false
        // for a control whose panel is hidden, and could not tell the two apart.
        QVERIFY(form.view().widget("prot2_timeEdit")->isHidden());
        QVERIFY(form.view().widget("prot2enCheck")->isHidden());
        QVERIFY(!form.view().widget("prot1enCheck")->isHidden());  // hidden only with its panel
    }

    // The rows show how much of a file is taken for its length: nothing from 4 lines, the language
    // alone from 5 or 6, and everything from 8. The dirty flag follows the node address alone: it
    // is set when the edit ends up with something other than the designed "25", whatever the port
    // and board are.
    void files_of_5_6_and_8_lines_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("board");
        QTest::addColumn<QString>("node");
        QTest::addColumn<bool>("dirty");
        QTest::newRow("4 lines: nothing taken, Chinese")
            << QByteArray("h\r\n\r\n\r\n1\r\n") << 0 << 0 << 0 << "00" << true;
        // The fourth line sets the language, but the port line "3" is ignored and row 0 stays.
        QTest::newRow("5 lines") << QByteArray("h\r\nr1\r\nr2\r\n1\r\n3\r\n") << 1 << 0 << 0 << "00" << true;
        QTest::newRow("6 lines, English")
            << QByteArray("h\nr1\nr2\n1\n3\n2\n") << 1 << 0 << 0 << "00" << true;
        // All values are taken: Chinese, row 2 (COM3), row 1 and address 7F. The address differs
        // from "25", so the settings count as changed.
        QTest::newRow("8 lines") << QByteArray(crlf({"h", "", "", "0", "2", "1", "7F", "f"}).c_str()) << 0
                                 << 2 << 1 << "7F" << true;
        QTest::newRow("8 lines, designed node address")
            << QByteArray(crlf({"h", "", "", "1", "7", "2", "25", "f"}).c_str()) << 1 << 7 << 2 << "25"
            << false;
        // Only two hex digits fit the address: 1FF comes out as FF.
        QTest::newRow("1FF") << QByteArray(crlf({"h", "", "", "1", "0", "0", "1FF", "f"}).c_str()) << 1 << 0
                             << 0 << "FF" << true;
        // Text that is no hex number leaves the designed "25" in place, so nothing counts as
        // changed.
        QTest::newRow("letters") << QByteArray(crlf({"h", "", "", "1", "0", "0", "xyz", "f"}).c_str()) << 1
                                 << 0 << 0 << "25" << false;
    }

    void files_of_5_6_and_8_lines() {
        QFETCH(QByteArray, file);
        QFETCH(int, language);
        QFETCH(int, port);
        QFETCH(int, board);
        QFETCH(QString, node);
        QFETCH(bool, dirty);
        Harness h;
        h.write_settings(file.toStdString());
        auto& form = h.make();
        QCOMPARE(form.settings().LanguageIndex, language);
        // The expected caption is looked up in the text table, so the data rows need only the
        // language number.
        QCOMPARE(form.ReadBtn->text(), QString::fromStdString(kelvo::LookupText("ReadBtn", language)));
        QCOMPARE(form.PortBox->currentIndex(), port);
        QCOMPARE(form.BoardBox->currentIndex(), board);
        QCOMPARE(form.NodeAddrEdit->text(), node);
        // The address can be edited only with board row 2, the CAN board.
        QCOMPARE(form.NodeAddrEdit->isEnabled(), board == 2);
        QCOMPARE(form.settings().SettingsDirty, dirty);
        // Choosing the rows from code ran no change handler: the port stays
        // the one opened by the first poll.
        QCOMPARE(h.fake().open_count(), 1);
    }

    void unchanged_settings_are_not_rewritten() {
        Harness h;
        // The header and footer differ from the ones the program writes, so any rewrite would show
        // in the comparison. The address has to be "25", because another value would mark the
        // settings as changed.
        const std::string file = crlf({"my own header", "r1", "r2", "1", "0", "0", "25", "my own footer"});
        h.write_settings(file);
        h.make();
        h.close();
        QCOMPARE(h.read_settings(), file);
        QCOMPARE(h.fake().is_open(), false);
    }

    void reserved_lines_are_written_back_byte_for_byte() {
        Harness h;
        // The first reserved line is not valid UTF-8, so a round trip through a decoded string
        // would damage it. The address 7F marks the settings as changed and so forces the write;
        // only then does the program put in its own header and footer.
        h.write_settings(crlf({"h", "\xD6\xD0\xCE\xC4 gbk", "\xE4\xB8\xAD utf-8", "0", "1", "0", "7F", "f"}));
        h.make();
        h.close();
        QCOMPARE(h.read_settings(),
                 crlf({"USB servo register file!", "\xD6\xD0\xCE\xC4 gbk", "\xE4\xB8\xAD utf-8", "0", "1",
                       "0", "7F", "Do'nt edit the file!"}));
    }

    void stored_values_out_of_range() {
        Harness h;
        // Language 5, port row 12 and board row 7 all lie past the choices on offer.
        h.write_settings(crlf({"h", "", "", "5", "12", "7", "00", "f"}));
        auto& form = h.make();
        // Any language but Chinese reads English, and is kept as it is.
        QCOMPARE(form.ReadBtn->text(), QStringLiteral("Read Config"));
        QVERIFY(form.pEnglish->isChecked());
        // With no such row the boxes select nothing, but the stored numbers are kept: the port
        // path below is still worked out from 12, giving 13.
        QCOMPARE(form.PortBox->currentIndex(), -1);
        QCOMPARE(form.BoardBox->currentIndex(), -1);
        QCOMPARE(form.port().GetLinkMode(), 0);
        // The port number is still the row + 1.
        QCOMPARE(h.fake().last_path(), kelvo::com_device_path(13, h.folder()));
        // The length is passed separately because the bytes contain zeros, where a string function
        // would stop. The send must be refused while the board row gives link mode 0.
        QVERIFY(!form.port().LinkSend(reinterpret_cast<const uint8_t*>("\x22\x10\x00\x00"), 4));
        // A port change marks the settings changed, so the file is written.
        form.BoardBox->setCurrentIndex(1);
        h.close();
        // Only the board changed, from 7 to the chosen 1. The odd language 5 and port row 12 go
        // back to the file as they came.
        QCOMPARE(h.read_settings(),
                 crlf({"USB servo register file!", "", "", "5", "12", "1", "00", "Do'nt edit the file!"}));
    }

    void a_settings_file_that_cannot_be_read() {
        Harness h;
        // A folder under the file's name makes reading fail for every user, where removing the
        // read permission would not stop root.
        std::filesystem::create_directory(h.settings_file());
        auto& form = h.make();
        // Waits for the report, running the event loop, because the error need not have been
        // reported by the time make returns.
        QTRY_COMPARE(h.errors.size(), size_t(1));
        QVERIFY(h.errors[0].text.contains(QString::fromStdString(h.settings_file().string())));
        // The window is up and usable, in English.
        QVERIFY(form.isVisible());
        QCOMPARE(form.ReadBtn->text(), QStringLiteral("Read Config"));
        QVERIFY(form.ReadBtn->isEnabled());
        h.close();
        // Closing must leave the folder alone and not replace it with a new file.
        QVERIFY(std::filesystem::is_directory(h.settings_file()));
    }

    void a_settings_file_that_cannot_be_written_at_close() {
        Harness h;
        auto& form = h.make();
        // The write is attempted only if the settings are changed; otherwise closing would pass
        // without touching the path.
        QVERIFY(form.settings().SettingsDirty);
        QVERIFY(h.fake().is_open());
        // A folder takes the file's place before the window closes.
        std::filesystem::create_directory(h.settings_file());

        // Standard error goes to a file while the window closes.
        const std::string log = (h.folder() / "stderr.txt").string();
        // Anything still buffered belongs to the real standard error and must leave before the
        // descriptor is redirected.
        std::fflush(stderr);
        // Keeps a copy of the real standard error to put back afterwards. No check may stand
        // between here and the restoring dup2: a failing one would return from the test at once,
        // and its message and all later ones would go to the log.
        const int saved = ::dup(2);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
        h.close();
        // Pushes the message into the log while descriptor 2 still points there.
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);

        // The failed write must not keep the window open or the port held.
        QVERIFY(!form.isVisible());
        QVERIFY(!h.fake().is_open());
        QVERIFY(h.errors.empty());  // no dialog
        QFile said(QString::fromStdString(log));
        QVERIFY(said.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(said.readAll());
        QVERIFY2(text.contains(QStringLiteral("cannot write the settings file")), qPrintable(text));
        QVERIFY(text.contains(QString::fromStdString(h.settings_file().string())));
    }
};

QTEST_MAIN(FormShowTest)
#include "form_show_test.moc"
