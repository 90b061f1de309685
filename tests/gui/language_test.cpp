// The language switch through the menu: captions of the frame and of the
// editor, range labels, the check mark and the dirty flag.

#include <QComboBox>
#include <QLabel>
#include <QtTest>

#include "harness.h"

using kelvo::test::Harness;
using kelvo::test::text_of;

namespace {

// One control with its expected caption in each language. The texts are UTF-8, hence fromUtf8 in
// the comparisons.
struct Caption {
    const char* name;
    const char* chinese;
    const char* english;
};

// Frame and editor captions that follow the language.
const Caption Followers[] = {
    {"OpenBtn", "打开配置", "Open Config"},
    {"SaveBtn", "保存配置", "Save Config"},
    {"LanguageBtn", "语言/Language", "Language"},
    {"pChinese", "简体中文", "Chinese/简体中文"},
    {"pEnglish", "英语/English", "English"},
    {"ReadBtn", "读配置", "Read Config"},
    {"WriteBtn", "写配置", "Write Config"},
    {"InitBtn", "初始化", "Initialize"},
    {"ConnLabel", "设备已连接", "Connected"},
    {"UnConnLabel", "设备未连接", "Unconnect"},
    {"ConpLabel", "Norvat", "Norvat"},
    {"ServoSel", "普通舵机", "Servo"},
    {"GyroSel", "锁尾舵机", "Gyro Servo"},
    {"DBLabel", "死区(0.4-13)：", "Dead Band(0.4-13):"},
    {"BTLabel", "步长(50-3000)：", "Boost(50-3000):"},
    {"SRULabel", "脉冲上限(1500-2500)：", "Pulse Upper(1500-2500):"},
    {"SRLLabel", "脉冲下限(500-1500)：", "Pulse Lower(500-1500):"},
    {"NeuLabel", "中点(1360-1640)：", "Neutral(1360-1640):"},
    {"MDLabel", "占空比(0-98)：", "Max. Duty(0-98):"},
    {"STLabel", "增益：", "Stretch:"},
    {"RSTLabel", "锁舵：", "Lock:"},
    {"unconposLabel", "失控位置(500-2500):", "Uncontrolled Pos(500-2500):"},
    {"uncontimeLabel", "失控时间(0.4-13):", "Uncontrolled Time(0.4-13):"},
    {"poslLabel", "左边角度(0-255):", "Left Angle(0-255):"},
    {"poshLabel", "右边角度(0-255):", "Right Angle(0-255):"},
    {"unconenCheck", "允许失控", "Allow Uncontrolled"},
    {"eedirCheck", "反转", "Reversion"},
};

// Captions without a row: the same in both languages.
const Caption Fixed[] = {
    {"PortLabel", "vpcom：", "vpcom："},
    {"BoardLabel", "board：", "board："},
    {"spdLabel", "SPD(0-100)：", "SPD(0-100)："},
    {"StaticText6", "μs", "μs"},
    {"StaticText5", "%", "%"},
    {"StaticText8", "s", "s"},
    {"k20_selCheck", "20k_sel", "20k_sel"},
    {"AddrLabel", "node_addr：", "node_addr："},
    {"prot1_timeLabel", "prot1_time(0.1-100s)：", "prot1_time(0.1-100s)："},
};

// Checks everything that shows which language is in use. The range captions in the table are those
// for the ordinary servo, so this holds only until the gyro kind is chosen.
void check_language(kelvo::ui::UsbForm& form, bool english) {
    for (const Caption& c : Followers)
        QCOMPARE(text_of(form, c.name), QString::fromUtf8(english ? c.english : c.chinese));
    // Only the Chinese column is compared, because both columns are the same for these captions.
    for (const Caption& c : Fixed) QCOMPARE(text_of(form, c.name), QString::fromUtf8(c.chinese));
    QCOMPARE(form.windowTitle(), QStringLiteral("Kelvo V1.09X"));
    QCOMPARE(form.pEnglish->isChecked(), english);
    QCOMPARE(form.pChinese->isChecked(), !english);
    // The list rows must survive a switch as well: row 7 is COM8, since rows count from 0.
    QCOMPARE(form.PortBox->itemText(7), QStringLiteral("COM8"));
    QCOMPARE(form.BoardBox->itemText(2), QStringLiteral("CAN config"));
}

}  // namespace

// The tests work through the menu actions and not through the form's functions, so the handlers
// behind the menu are tested too.
class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    void switch_to_chinese_and_back() {
        Harness h;
        // Eight lines with the designed address 25, so the settings start unchanged and a dirty
        // flag later can come only from the switch.
        h.write_settings("h\r\n\r\n\r\n1\r\n0\r\n0\r\n25\r\nf\r\n");
        auto& form = h.make();
        QVERIFY(!form.settings().SettingsDirty);
        check_language(form, true);

        form.pChinese->trigger();
        QCOMPARE(form.settings().LanguageIndex, 0);
        // The switch marks the settings as changed, and going back to English does not take the
        // mark away.
        QVERIFY(form.settings().SettingsDirty);
        check_language(form, false);

        form.pEnglish->trigger();
        QCOMPARE(form.settings().LanguageIndex, 1);
        check_language(form, true);

        // The values are the same, but the file is written again.
        h.close();
        // Language, port, board and address equal those of the first file. The header and footer
        // show the rewrite: "h" and "f" have given way to the program's own lines.
        QCOMPARE(h.read_settings(), std::string("USB servo register file!\r\n\r\n\r\n1\r\n0\r\n0\r\n25\r\n"
                                                "Do'nt edit the file!\r\n"));
    }

    void the_language_in_use_changes_nothing() {
        Harness h;
        h.write_settings("h\r\n\r\n\r\n1\r\n0\r\n0\r\n25\r\nf\r\n");
        auto& form = h.make();
        // Triggering a checkable action flips its mark unless an exclusive group holds it, so the
        // mark is checked below along with the dirty flag.
        form.pEnglish->trigger();
        QVERIFY(!form.settings().SettingsDirty);
        QVERIFY(form.pEnglish->isChecked());
        h.close();
        // The header "h" and footer "f" are still there, so the file was not written.
        QCOMPARE(h.read_settings(), std::string("h\r\n\r\n\r\n1\r\n0\r\n0\r\n25\r\nf\r\n"));
    }

    void ranges_follow_the_kind_across_a_switch() {
        Harness h;
        auto& form = h.make();
        // The click is aimed near the left edge because a radio button reacts only on its
        // indicator and text; the centre of a wide one can miss both.
        QTest::mouseClick(form.view().widget("GyroSel"), Qt::LeftButton, {}, QPoint(8, 11));
        QCOMPARE(form.editor().ServoKind, 1);
        // The gyro ranges are half the ordinary ones: 0.4-13 becomes 0.2-6.5, and for the neutral
        // 1360-1640 becomes 680-820.
        QCOMPARE(text_of(form, "DBLabel"), QStringLiteral("Dead Band(0.2-6.5):"));
        // The switch has to build the range captions again for the kind in use. Taking the
        // ordinary ones would show 0.4-13 for a gyro servo.
        form.pChinese->trigger();
        QCOMPARE(text_of(form, "DBLabel"), QStringLiteral("死区(0.2-6.5)："));
        QCOMPARE(text_of(form, "NeuLabel"), QStringLiteral("中点(680-820)："));
        QCOMPARE(text_of(form, "GyroSel"), QStringLiteral("锁尾舵机"));
    }

    void an_odd_stored_language_reads_english() {
        Harness h;
        // Language 3 is neither Chinese (0) nor English (1).
        h.write_settings("h\r\n\r\n\r\n3\r\n0\r\n0\r\n25\r\nf\r\n");
        auto& form = h.make();
        check_language(form, true);
        // Choosing Chinese from the odd value counts as a real change, and the stored 3 is
        // replaced by 0.
        form.pChinese->trigger();
        check_language(form, false);
        QCOMPARE(form.settings().LanguageIndex, 0);
    }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
