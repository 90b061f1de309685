// The window on the screen it opens on: as designed where the designed
// window fits, scaled down where it does not (a desktop scale of 1.5 or 2 on
// a 1280 x 800 screen), larger with a larger desktop font; and every control
// on the screen, inside its window and panel, with room for its caption.
// ctest runs the program on the offscreen platform's screen and again on a
// 1280 x 800 one (screen-1280x800.json) at QT_SCALE_FACTOR 1, 1.5 and 2.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <algorithm>

#include "harness.h"
#include "ui/about_dialog.h"
#include "ui/compare_dialog.h"
#include "ui/progress_dialog.h"
#include "ui/widgets.h"
#include "ui/window_dialogs.h"
#include "ui/window_scale.h"

using kelvo::test::Harness;
using kelvo::ui::choose_window_scale;
using kelvo::ui::WindowScale;

namespace {

// The lowest row of a rendering, in the widget's own pixels, that holds
// ink (a pixel as dark as text) between columns left and right; -1 for
// none.
double lowest_inked_row(const QImage& image, int left, int right) {
    const double ratio = image.devicePixelRatio();
    const int from = std::max(0, int(left * ratio));
    const int to = std::min(image.width(), int(right * ratio));
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = from; x < to; ++x)
            if (qGray(image.pixel(x, y)) < 110) return y / ratio;
    return -1;
}

}  // namespace

class WindowFitTest : public QObject {
    Q_OBJECT

private slots:
    // The program's own font, as the window's program sets it.
    void initTestCase() { QApplication::setFont(kelvo::ui::kelvo_font(12)); }

    void the_scale_chosen_data() {
        QTest::addColumn<int>("desktop_font");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<int>("font");
        QTest::newRow("a large screen") << 12 << QSize(1280, 800) << 12;
        QTest::newRow("scale 1.5 on 1280 x 800") << 12 << QSize(853, 533) << 12;
        QTest::newRow("scale 2 on 1280 x 800") << 12 << QSize(640, 400) << 10;
        QTest::newRow("exactly the designed window") << 12 << QSize(660, 480) << 12;
        QTest::newRow("a pixel too narrow") << 12 << QSize(659, 480) << 11;
        QTest::newRow("a pixel too low") << 12 << QSize(800, 479) << 11;
        QTest::newRow("a larger desktop font") << 15 << QSize(1920, 1080) << 15;
        QTest::newRow("a larger font than the screen holds") << 15 << QSize(853, 533) << 13;
        QTest::newRow("a smaller desktop font") << 9 << QSize(1280, 800) << 12;
        QTest::newRow("a tiny screen") << 12 << QSize(200, 150) << WindowScale::SmallestFontPixels;
        QTest::newRow("no screen known") << 20 << QSize() << 20;
    }

    void the_scale_chosen() {
        QFETCH(int, desktop_font);
        QFETCH(QSize, available);
        QFETCH(int, font);
        const WindowScale scale = choose_window_scale(desktop_font, available, QSize(660, 480));
        QCOMPARE(scale.font_pixels, font);
        // Drawn at that scale, the window fits the screen it was chosen for.
        if (available.isValid() && font > WindowScale::SmallestFontPixels) {
            QVERIFY(scale(660) <= available.width());
            QVERIFY(scale(480) <= available.height());
        }
    }

    void designed_lengths_scale_edge_to_edge() {
        const WindowScale designed;
        QCOMPARE(designed.rect(130, 438, 80, 25), QRect(130, 438, 80, 25));
        const WindowScale smaller{10};
        // Two boxes side by side still touch: the edges are scaled.
        const QRect left = smaller.rect(24, 62, 176, 22);
        const QRect right = smaller.rect(200, 62, 72, 22);
        QCOMPARE(left.right() + 1, right.left());
        QCOMPARE(smaller(660), 550);
        QCOMPARE(smaller.rect(0, 0, 660, 480), QRect(0, 0, 550, 400));
        // A box's right edge is its own edge scaled, not its left edge plus
        // its width scaled: at 10 pixels 9 + 9 designed pixels round to 8 +
        // 7, and the box beside it starts at 15.
        QCOMPARE(smaller.rect(9, 0, 9, 10).right() + 1, smaller.rect(18, 0, 9, 10).left());
        // A row of boxes of odd widths, each beside the last, touches
        // without a gap or an overlap at every font the window takes.
        for (int font = WindowScale::SmallestFontPixels; font <= 16; ++font) {
            const WindowScale scale{font};
            int x = 0;
            for (int width : {9, 9, 7, 13, 5, 11, 3}) {
                const QRect box = scale.rect(x, 0, width, 10);
                const QRect next = scale.rect(x + width, 0, 9, 10);
                QVERIFY2(box.right() + 1 == next.left(),
                         qPrintable(QStringLiteral("font %1: %2 wide at %3").arg(font).arg(width).arg(x)));
                x += width;
            }
        }
    }

    void every_control_is_on_the_screen() {
        Harness h;
        auto& window = h.make();
        QScreen* screen = window.screen();
        QVERIFY(screen != nullptr);
        const QRect available = screen->availableGeometry();
        const bool designed_fits = available.width() >= 660 && available.height() >= 480;
        QCOMPARE(window.scale().as_designed(), designed_fits);
        QCOMPARE(window.width(), window.scale()(660));
        QTRY_COMPARE(window.frameGeometry().height(), window.scale()(480));
        QVERIFY2(available.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("the window %1,%2 %3x%4 on a screen of %5x%6")
                                .arg(window.x())
                                .arg(window.y())
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));

        const auto check_every_control = [&](const char* language) {
            int checked = 0;
            for (QWidget* w : window.findChildren<QWidget*>()) {
                if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) ||
                    w->isWindow() || !w->isVisible())
                    continue;
                const QByteArray name = w->objectName().toUtf8() + " in " + language;
                const QRect on_screen(w->mapToGlobal(QPoint(0, 0)), w->size());
                QVERIFY2(available.contains(on_screen), name.constData());
                QVERIFY2(window.geometry().contains(on_screen), name.constData());
                // Inside its panel too; the tool bar lays its buttons out
                // itself, their frames reaching past its bottom edge as
                // designed.
                if (w->parentWidget() != h.find("ToolBar1"))
                    QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), name.constData());
                // Its caption has room: what the text draws is no wider than
                // the control (a full-width colon draws in the left half of
                // its width).
                QString caption;
                if (auto* label = qobject_cast<QLabel*>(w)) caption = label->text();
                if (auto* button = qobject_cast<QAbstractButton*>(w)) caption = button->text();
                QVERIFY2(w->fontMetrics().tightBoundingRect(caption).width() <= w->contentsRect().width(),
                         name.constData());
                // In the window's font, drawn at its scale like the rest.
                if (!caption.isEmpty())
                    QVERIFY2(QFontInfo(w->font()).pixelSize() == window.scale().font_pixels,
                             name.constData());
                ++checked;
            }
            QVERIFY(checked > 60);
        };
        check_every_control("English");
        h.find<QAction>("pChinese")->trigger();
        check_every_control("Chinese");
    }

    // The window and every dialog it shows keep the size of what they show
    // and offer no maximise box: the flags ask for none, and a window
    // manager that offers one to any resizable window finds nothing to
    // resize.
    void no_window_offers_to_maximise() {
        Harness h;
        auto& window = h.make();
        QStringList seen;
        const auto check = [&seen](QWidget* w, const QString& what) {
            seen << what;
            QVERIFY2(w->isVisible(), qPrintable(what));
            QVERIFY2(!w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint), qPrintable(what));
            QVERIFY2(w->windowFlags().testFlag(Qt::CustomizeWindowHint),
                     qPrintable(what + " takes the default frame"));
            QVERIFY2(w->minimumSize() == w->maximumSize(),
                     qPrintable(QStringLiteral("%1 can be resized from %2x%3 to %4x%5")
                                    .arg(what)
                                    .arg(w->minimumWidth())
                                    .arg(w->minimumHeight())
                                    .arg(w->maximumWidth())
                                    .arg(w->maximumHeight())));
        };
        check(&window, QStringLiteral("the window"));

        // The result dialog and the Compare with servo dialog, as a Read and
        // a Compare with a silent adapter leave them.
        h.run_result_dialog = true;
        h.on_result = [&](const kelvo::test::ShownResult&) {
            QTimer::singleShot(0, &window, [&] {
                QWidget* shown = QApplication::activeModalWidget();
                QVERIFY(shown != nullptr);
                check(shown, QStringLiteral("the result dialog"));
                shown->close();
            });
        };
        QTest::mouseClick(h.find("ReadBtn"), Qt::LeftButton);
        QCOMPARE(h.results.size(), size_t(1));
        h.run_result_dialog = false;
        h.answer_as_adapter();
        QTest::mouseClick(h.find("CompareBtn"), Qt::LeftButton);
        QCOMPARE(h.comparisons.size(), size_t(1));
        auto* compare = window.findChild<kelvo::ui::CompareDialog*>();
        QVERIFY(compare != nullptr);
        compare->show();
        check(compare, QStringLiteral("the Compare dialog"));
        compare->hide();

        h.on_about = [&](kelvo::ui::AboutDialog& d) { check(&d, QStringLiteral("the About box")); };
        h.find<QAction>("pAbout")->trigger();
        QCOMPARE(h.abouts_shown, 1);

        kelvo::TransferControl control;
        kelvo::ui::ProgressDialog progress(control, kelvo::LanguageChinese, &window);
        progress.show();
        check(&progress, QStringLiteral("the progress dialog"));
        progress.hide();

        // The standard question and error boxes.
        kelvo::ui::WindowDialogs standard;
        kelvo::ui::use_standard_dialogs(standard, &window);
        const auto check_box = [&](const QString& what) {
            QTimer::singleShot(0, &window, [&, what] {
                QWidget* shown = QApplication::activeModalWidget();
                QVERIFY(shown != nullptr);
                check(shown, what);
                shown->close();
            });
        };
        check_box(QStringLiteral("a question"));
        standard.confirm(QStringLiteral("Q?"), QStringLiteral("Question?"), QStringLiteral("Yes"),
                         QStringLiteral("No"));
        for (const kelvo::BoxKind kind : {kelvo::BoxKind::Error, kelvo::BoxKind::Warning}) {
            check_box(kind == kelvo::BoxKind::Error ? QStringLiteral("an error box")
                                                    : QStringLiteral("a warning"));
            standard.report_error(QStringLiteral("T"), QStringLiteral("Text."), kind);
        }
        QCOMPARE(seen.size(), 8);
    }

    // The captions along the edges are drawn whole: a tool button's text
    // ends inside the tool bar (its descenders may reach the line along
    // the bar's bottom edge, as designed), and the status bar's text keeps
    // a row of room above the bottom edge of the panel it sits in (drawn 2
    // pixels above the bar's own bottom edge).
    void the_captions_along_the_edges_are_drawn_whole() {
        Harness h;
        auto& window = h.make();
        const auto check = [&](const char* language) {
            auto* bar = h.find("ToolBar1");
            for (const char* name : {"OpenBtn", "SaveBtn", "LanguageBtn", "HelpBtn"}) {
                auto* button = h.find<QToolButton>(name);
                const double lowest = lowest_inked_row(button->grab().toImage(), 0, button->width());
                QVERIFY2(lowest >= 0, name);
                QVERIFY2(button->y() + lowest <= bar->height(),
                         qPrintable(QStringLiteral("%1 in %2: ink down to row %3 of a bar %4 high")
                                        .arg(name, language)
                                        .arg(button->y() + lowest)
                                        .arg(bar->height())));
            }
            auto* status = h.find("StatusBar1");
            const QImage image = status->grab().toImage();
            for (const char* name : {"ConnLabel", "UnConnLabel", "ConpLabel"}) {
                auto* label = h.find<QLabel>(name);
                if (!label->isVisible()) continue;
                const double lowest = lowest_inked_row(image, label->x(), label->x() + label->width());
                QVERIFY2(lowest >= 0, name);
                QVERIFY2(lowest <= status->height() - 4,
                         qPrintable(QStringLiteral("%1 in %2: ink down to row %3 of a bar %4 high")
                                        .arg(name, language)
                                        .arg(lowest)
                                        .arg(status->height())));
            }
        };
        QVERIFY(window.isVisible());
        check("English");
        h.find<QAction>("pChinese")->trigger();
        check("Chinese");
    }
};

QTEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"
