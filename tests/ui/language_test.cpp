// The language switch through the menu: every caption that has a text-table
// row follows the language, the others stay, the range labels keep their
// ranges, and the check mark and the dirty flag follow the choice.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMap>
#include <QtTest>

#include "harness.h"
#include "texts/text_table.h"
#include "texts/window_texts.h"
#include "ui/widgets.h"

using kelvo::test::Harness;
using kelvo::test::text_of;

namespace {

// The caption of a control that has one; a null string for the others.
QString caption_of(QObject* obj) {
    if (auto* b = qobject_cast<QAbstractButton*>(obj)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(obj)) return l->text();
    if (auto* a = qobject_cast<QAction*>(obj)) return a->text();
    return {};
}

// The text with whatever stands between the first "(" and the first ")"
// taken out: a range label's text without its range.
QString without_range(const QString& text) {
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    if (open < 0 || close < open) return text;
    return text.left(open + 1) + text.mid(close);
}

// Every named control with a caption, by name.
QMap<QString, QString> captions(kelvo::ui::MainWindow& window) {
    QMap<QString, QString> all;
    for (QObject* obj : window.findChildren<QObject*>()) {
        const QString caption = caption_of(obj);
        if (!obj->objectName().isEmpty() && !caption.isNull()) all.insert(obj->objectName(), caption);
    }
    return all;
}

// Each control whose name has a row shows that row's text in language (a
// range label with its range between the parentheses), and so does a
// control added beside the design whose caption is a window text; the
// result dialog and every control without either show what they showed at
// start.
void check_language(kelvo::ui::MainWindow& window, int language, const QMap<QString, QString>& at_start) {
    const QMap<QString, QString> now = captions(window);
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        QString row =
            QString::fromStdString(kelvo::text_in(kelvo::TextTable, it.key().toStdString(), language));
        if (row.isEmpty())
            row =
                QString::fromStdString(kelvo::text_in(kelvo::WindowTexts, it.key().toStdString(), language));
        const bool dialog = it.key() == QLatin1String("MsgLabel") || it.key() == QLatin1String("OkBtn");
        if (row.isEmpty() || dialog) {
            QCOMPARE(it.value(), at_start.value(it.key()));
        } else {
            QCOMPARE(without_range(it.value()), without_range(row));
        }
    }
    QCOMPARE(window.windowTitle(), QStringLiteral("Kelvo V1.09X"));
    QCOMPARE(window.findChild<QAction*>(QStringLiteral("pEnglish"))->isChecked(), language != 0);
    QCOMPARE(window.findChild<QAction*>(QStringLiteral("pChinese"))->isChecked(), language == 0);
}

}  // namespace

class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    void switch_to_chinese_and_back() {
        Harness h;
        h.write_settings("h\r\n\r\n\r\n1\r\n0\r\n0\r\n25\r\nf\r\n");
        auto& window = h.make();
        const QMap<QString, QString> at_start = captions(window);
        QVERIFY(!h.session().settings().changed);
        check_language(window, 1, at_start);
        // What the user reads, once each: a command button, a range label
        // with its range, and a caption without a row.
        QCOMPARE(text_of(window, "ReadBtn"), QStringLiteral("Read Config"));
        QCOMPARE(text_of(window, "DBLabel"), QStringLiteral("Dead Band(0.4-13):"));
        QCOMPARE(text_of(window, "PortLabel"), QStringLiteral("vpcom："));

        h.find<QAction>("pChinese")->trigger();
        QCOMPARE(h.session().settings().language, 0);
        QVERIFY(h.session().settings().changed);
        check_language(window, 0, at_start);
        QCOMPARE(text_of(window, "ReadBtn"), QStringLiteral("读配置"));
        QCOMPARE(text_of(window, "DBLabel"), QStringLiteral("死区(0.4-13)："));
        QCOMPARE(h.find<QComboBox>("BoardBox")->itemText(2), QStringLiteral("CAN config"));

        h.find<QAction>("pEnglish")->trigger();
        QCOMPARE(h.session().settings().language, 1);
        check_language(window, 1, at_start);

        // The values are the same, but the file is written again.
        h.close();
        QCOMPARE(h.read_settings(), std::string("USB servo register file!\r\n\r\n\r\n1\r\n0\r\n0\r\n25\r\n"
                                                "Do'nt edit the file!\r\n"));
    }

    void the_language_in_use_changes_nothing() {
        Harness h;
        h.write_settings("h\r\n\r\n\r\n1\r\n0\r\n0\r\n25\r\nf\r\n");
        h.make();
        h.find<QAction>("pEnglish")->trigger();
        QVERIFY(!h.session().settings().changed);
        QVERIFY(h.find<QAction>("pEnglish")->isChecked());
        h.close();
        QCOMPARE(h.read_settings(), std::string("h\r\n\r\n\r\n1\r\n0\r\n0\r\n25\r\nf\r\n"));
    }

    void ranges_follow_the_kind_across_a_switch() {
        Harness h;
        auto& window = h.make();
        QTest::mouseClick(h.find("GyroSel"), Qt::LeftButton, {}, QPoint(8, 11));
        QCOMPARE(h.editor().ranges_in_force, kelvo::RangesInForce::Gyro);
        QCOMPARE(text_of(window, "DBLabel"), QStringLiteral("Dead Band(0.2-6.5):"));
        h.find<QAction>("pChinese")->trigger();
        QCOMPARE(text_of(window, "DBLabel"), QStringLiteral("死区(0.2-6.5)："));
        QCOMPARE(text_of(window, "NeuLabel"), QStringLiteral("中点(680-820)："));
        QCOMPARE(text_of(window, "GyroSel"), QStringLiteral("锁尾舵机"));
    }

    void an_odd_stored_language_reads_english() {
        Harness h;
        h.write_settings("h\r\n\r\n\r\n3\r\n0\r\n0\r\n25\r\nf\r\n");
        auto& window = h.make();
        const QMap<QString, QString> at_start = captions(window);
        check_language(window, 1, at_start);
        h.find<QAction>("pChinese")->trigger();
        check_language(window, 0, at_start);
        QCOMPARE(h.session().settings().language, 0);
    }

    // Chinese without boxes: the window's font tries the CJK faces that are
    // installed, the well-known ones first, then any other that writes
    // Chinese, rather than one fixed family that may be missing.
    void the_font_falls_back_through_the_installed_cjk_fonts_data() {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("tried");
        QTest::newRow("Noto") << QStringList{"Noto Sans CJK JP", "Noto Sans CJK SC", "Noto Serif CJK SC"}
                              << QStringList{"Noto Sans CJK SC", "Noto Sans CJK JP", "Noto Serif CJK SC"};
        QTest::newRow("WenQuanYi without Noto") << QStringList{"AR PL UMing CN", "WenQuanYi Micro Hei"}
                                                << QStringList{"WenQuanYi Micro Hei", "AR PL UMing CN"};
        QTest::newRow("a face of its own") << QStringList{"Some Han Face"} << QStringList{"Some Han Face"};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }

    void the_font_falls_back_through_the_installed_cjk_fonts() {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, tried);
        QCOMPARE(kelvo::ui::chinese_font_families(installed), tried);
    }

    void every_chinese_caption_has_its_glyphs_in_the_font() {
        const QFont font = kelvo::ui::kelvo_font(12);
        const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        QVERIFY2(chinese.contains(QFontInfo(font).family()), qPrintable(QFontInfo(font).family()));
        const QFontMetrics metrics(font);
        for (const kelvo::TextRow& row : kelvo::TextTable) {
            const QString text = QString::fromUtf8(row.chinese.data(), qsizetype(row.chinese.size()));
            for (const QChar c : text)
                if (c.unicode() >= 0x2E80) QVERIFY2(metrics.inFont(c), qPrintable(text));
        }
    }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
