// The window's colours: the View menu (Alt+V, the arrows, Enter) switches
// between the desktop's, light and dark; the choice is kept in the settings
// file, kelvo --theme's is for one run only; every text of the window keeps
// at least 4.5:1 against its background (WCAG AA) in both themes, the warning
// red of the pulse limits included.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cmath>

#include "harness.h"
#include "session/settings_file.h"
#include "ui/theme_choice.h"

using kelvo::test::activate;
using kelvo::test::Harness;

namespace {

double luminance(const QColor& c) {
    const auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// WCAG's contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Chooses the View menu's item caption with the keyboard.
void choose_view(Harness& h, const QString& caption) {
    activate(h.window());
    auto* menu = h.find<QMenu>("PopupMenu4");
    bool found = false;
    QTimer::singleShot(0, menu, [&] {
        for (int i = 0; i <= menu->actions().size(); ++i) {
            if (menu->activeAction() && menu->activeAction()->text() == caption) {
                found = true;
                break;
            }
            QTest::keyClick(menu, Qt::Key_Down);
        }
        QTest::keyClick(menu, found ? Qt::Key_Return : Qt::Key_Escape);
    });
    QTest::keyClick(&h.window(), Qt::Key_V, Qt::AltModifier);
    QVERIFY2(found, qPrintable(caption));
    // The palette reaches the widgets through the event loop.
    QCoreApplication::processEvents();
}

const QString Eight =
    QStringLiteral("USB servo register file!\r\n\r\n\r\n1\r\n0\r\n0\r\n25\r\nDo'nt edit the file!\r\n");

}  // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    void the_view_menu_switches_the_colours_and_the_choice_is_kept() {
        const QPalette desktop = QApplication::palette();
        QVERIFY2(!kelvo::ui::palette_is_dark(desktop), "the offscreen desktop is light");
        std::string kept;
        {
            Harness h;
            h.write_settings(Eight.toStdString());
            auto& window = h.make();
            auto* field = h.find<QLineEdit>("DBEdit");
            QVERIFY(h.find<QAction>("pThemeSystem")->isChecked());

            choose_view(h, QStringLiteral("Dark"));
            QVERIFY(h.find<QAction>("pThemeDark")->isChecked());
            QVERIFY(kelvo::ui::palette_is_dark(QApplication::palette()));
            QVERIFY(field->palette().color(QPalette::Base).lightness() < 64);
            QVERIFY(window.palette().color(QPalette::Window).lightness() < 64);
            QCOMPARE(h.session().settings().theme, kelvo::Theme::Dark);

            choose_view(h, QStringLiteral("Light"));
            QVERIFY(!kelvo::ui::palette_is_dark(QApplication::palette()));
            QVERIFY(field->palette().color(QPalette::Base).lightness() > 192);
            choose_view(h, QStringLiteral("System"));
            QCOMPARE(QApplication::palette(), desktop);

            choose_view(h, QStringLiteral("Dark"));
            h.close();
            kept = h.read_settings();
        }
        QCOMPARE(QString::fromStdString(kept), Eight + QStringLiteral("theme=dark\r\n"));
        QCOMPARE(QApplication::palette(), desktop);

        // The next run starts dark, before anything is drawn.
        Harness next;
        next.write_settings(kept);
        next.make();
        QVERIFY(kelvo::ui::palette_is_dark(QApplication::palette()));
        QVERIFY(next.find<QAction>("pThemeDark")->isChecked());
    }

    // The theme the desktop gives is given back whole when the window goes.
    void the_desktops_colours_come_back_when_the_window_goes() {
        const QPalette desktop = QApplication::palette();
        {
            Harness h;
            h.make();
            choose_view(h, QStringLiteral("Dark"));
            QVERIFY(QApplication::palette() != desktop);
        }
        QCOMPARE(QApplication::palette(), desktop);
    }

    // A desktop that draws dark (as a dark platform theme gives its palette)
    // is followed as it is; Light holds whatever it prefers.
    void a_dark_desktop_is_followed_and_light_still_chosen() {
        const QPalette light_desktop = QApplication::palette();
        QPalette dark_desktop = light_desktop;
        for (const auto& [role, colour] : {std::pair{QPalette::Window, QColor(0x20, 0x22, 0x28)},
                                           std::pair{QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0)},
                                           std::pair{QPalette::Base, QColor(0x18, 0x18, 0x18)},
                                           std::pair{QPalette::Text, QColor(0xF0, 0xF0, 0xF0)}})
            dark_desktop.setColor(role, colour);
        QApplication::setPalette(dark_desktop);
        {
            Harness h;
            h.make();
            QCOMPARE(QApplication::palette(), dark_desktop);
            choose_view(h, QStringLiteral("Light"));
            QVERIFY(!kelvo::ui::palette_is_dark(QApplication::palette()));
            QVERIFY(h.find<QLineEdit>("DBEdit")->palette().color(QPalette::Base).lightness() > 192);
            choose_view(h, QStringLiteral("System"));
            QCOMPARE(QApplication::palette(), dark_desktop);
        }
        QApplication::setPalette(light_desktop);
    }

    void a_theme_for_one_run_is_not_kept() {
        Harness h;
        h.write_settings(Eight.toStdString());
        h.make(false);
        h.session().use_theme_for_run(kelvo::Theme::Dark);
        h.window().show();
        QVERIFY(kelvo::ui::palette_is_dark(QApplication::palette()));
        QVERIFY(h.find<QAction>("pThemeDark")->isChecked());
        h.close();
        QCOMPARE(QString::fromStdString(h.read_settings()), Eight);
    }

    // The texts a user reads, the warning red of a pulse limit beyond
    // neutral included, stand out from what they are drawn on in both
    // themes. (tests/ui/contrast_check.py measures the pictures too.)
    void the_texts_and_the_warning_red_stay_readable_in_both_themes() {
        for (const QString& theme : {QStringLiteral("Light"), QStringLiteral("Dark")}) {
            Harness h;
            h.make();
            choose_view(h, theme);
            auto* neutral = h.find<QLineEdit>("NeuEdit");
            neutral->setFocus(Qt::MouseFocusReason);
            neutral->selectAll();
            QTest::keyClicks(neutral, QStringLiteral("1600"));
            QTest::keyClick(neutral, Qt::Key_Tab);
            auto* upper = h.find<QLineEdit>("SRUEdit");
            upper->setFocus(Qt::MouseFocusReason);
            upper->selectAll();
            QTest::keyClicks(upper, QStringLiteral("1500"));
            QVERIFY(h.editor().pulse_upper.red);
            QCoreApplication::processEvents();
            const QPalette p = upper->palette();
            const QColor red = p.color(QPalette::Text);
            QCOMPARE(red.hue(), 0);
            QVERIFY2(contrast(red, p.color(QPalette::Base)) >= 4.5, qPrintable(theme + " " + red.name()));
            for (const char* name : {"DBLabel", "StaticText6", "ReadBtn", "OpenBtn"}) {
                QWidget* w = h.find(name);
                const QPalette wp = w->palette();
                const bool on_button = qobject_cast<QAbstractButton*>(w) != nullptr;
                const QColor text = wp.color(on_button ? QPalette::ButtonText : QPalette::WindowText);
                const QColor under = wp.color(on_button ? QPalette::Button : QPalette::Window);
                QVERIFY2(contrast(text, under) >= 4.5, qPrintable(theme + " " + name));
            }
            // Switched while red, the red takes the other theme's shade.
            choose_view(h,
                        theme == QStringLiteral("Dark") ? QStringLiteral("Light") : QStringLiteral("Dark"));
            const QPalette after = upper->palette();
            QVERIFY(after.color(QPalette::Text) != red);
            QVERIFY(contrast(after.color(QPalette::Text), after.color(QPalette::Base)) >= 4.5);
        }
    }
};

QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
