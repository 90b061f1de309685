/*
 * Switches the whole application between the desktop's palette and style and a palette of its own,
 * and puts the desktop's back on destruction. The constructor records the desktop's palette and
 * style, and later decisions compare against that record, not against what is drawn now. A menu
 * choice is stored in the session and then apply reads it back, so apply also serves for a theme
 * set elsewhere. changed_ tells whether there is anything to undo.
 */
#include "ui/theme_choice.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QStyle>
#include <QStyleHints>
#include <QToolButton>

#include "texts/window_texts.h"
#include "ui/qt_strings.h"
#include "ui/window_controls.h"

namespace kelvo::ui {

namespace {

// Both the name handed to setStyle and the one compared with the current style, there without
// regard to case.
const QString FusionStyle = QStringLiteral("Fusion");

// Sets the application's palette. A widget with a style sheet of its own
// (the tool bar's line) took its colours from the palette when it was
// polished, so it is polished again with the new one.
void set_application_palette(const QPalette& palette) {
    // The new palette must be in place first, because setting a style sheet again makes the widget
    // resolve its palette colours anew.
    QApplication::setPalette(palette);
    for (QWidget* w : QApplication::allWidgets())
        if (!w->styleSheet().isEmpty()) w->setStyleSheet(w->styleSheet());
}

}  // namespace

// Built from a table with one row for each role, so a role gets its enabled and disabled colours
// together. A role left out of the table would keep the default palette's colour.
QPalette dark_palette() {
    struct Role {
        QPalette::ColorRole role;
        QColor active;  // and inactive
        QColor disabled;
    };
    const QColor text(0xE8, 0xE8, 0xE8);
    const QColor dim(0x8C, 0x8C, 0x8C);
    const Role roles[] = {
        {QPalette::Window, QColor(0x2D, 0x2D, 0x2D), QColor(0x2D, 0x2D, 0x2D)},
        {QPalette::WindowText, text, dim},
        {QPalette::Base, QColor(0x1F, 0x1F, 0x1F), QColor(0x2A, 0x2A, 0x2A)},
        {QPalette::AlternateBase, QColor(0x29, 0x29, 0x29), QColor(0x29, 0x29, 0x29)},
        {QPalette::ToolTipBase, QColor(0x3C, 0x3C, 0x3C), QColor(0x3C, 0x3C, 0x3C)},
        {QPalette::ToolTipText, QColor(0xF0, 0xF0, 0xF0), QColor(0xF0, 0xF0, 0xF0)},
        {QPalette::PlaceholderText, QColor(0xA0, 0xA0, 0xA0), dim},
        {QPalette::Text, text, dim},
        {QPalette::Button, QColor(0x3A, 0x3A, 0x3A), QColor(0x33, 0x33, 0x33)},
        {QPalette::ButtonText, text, dim},
        {QPalette::BrightText, QColor(0xFF, 0xFF, 0xFF), QColor(0xFF, 0xFF, 0xFF)},
        // The bevels and lines: lighter above, darker below, as on a light
        // palette.
        {QPalette::Light, QColor(0x5A, 0x5A, 0x5A), QColor(0x4A, 0x4A, 0x4A)},
        {QPalette::Midlight, QColor(0x48, 0x48, 0x48), QColor(0x40, 0x40, 0x40)},
        {QPalette::Mid, QColor(0x24, 0x24, 0x24), QColor(0x24, 0x24, 0x24)},
        {QPalette::Dark, QColor(0x18, 0x18, 0x18), QColor(0x18, 0x18, 0x18)},
        {QPalette::Shadow, QColor(0x0A, 0x0A, 0x0A), QColor(0x0A, 0x0A, 0x0A)},
        {QPalette::Highlight, QColor(0x2F, 0x65, 0xCA), QColor(0x4A, 0x4A, 0x4A)},
        {QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF), dim},
        {QPalette::Link, QColor(0x8A, 0xB4, 0xF8), QColor(0x8A, 0xB4, 0xF8)},
        {QPalette::LinkVisited, QColor(0xC5, 0x8A, 0xF9), QColor(0xC5, 0x8A, 0xF9)},
    };
    QPalette p;
    for (const Role& r : roles) {
        // Inactive takes the active colours, so the window looks the same when it loses the focus.
        p.setColor(QPalette::Active, r.role, r.active);
        p.setColor(QPalette::Inactive, r.role, r.active);
        p.setColor(QPalette::Disabled, r.role, r.disabled);
    }
    return p;
}

// Compares lightness from 0 to 255. The dark palette has a window of 45 (0x2D) and text of 232
// (0xE8), so 45 < 232 gives true; equal values count as light.
bool palette_is_dark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

// The palette and style are recorded in the initializers, before anything here can change them.
// Built after another palette had been set, the object would take that one for the desktop's.
ThemeChoice::ThemeChoice(Session& session, QToolButton* button, QWidget* window)
    : QObject(window),
      session_(session),
      desktop_palette_(QGuiApplication::palette()),
      desktop_style_(QApplication::style() != nullptr ? QApplication::style()->name() : QString()) {
    menu_ = new QMenu(window);
    name_control(menu_, WindowControl::ViewMenu);
    group_ = new QActionGroup(window);
    group_->setExclusive(true);
    const WindowControl controls[] = {WindowControl::ThemeSystemItem, WindowControl::ThemeLightItem,
                                      WindowControl::ThemeDarkItem};
    // The order System, Light, Dark is shared by controls here, themes in connect_controls, rows
    // in show_language and the Theme values that apply uses as an index. Changing one means
    // changing all of them.
    for (size_t i = 0; i < items_.size(); ++i) {
        items_[i] = new QAction(designed_text(controls[i]), window);
        name_control(items_[i], controls[i]);
        items_[i]->setCheckable(true);
        group_->addAction(items_[i]);
        menu_->addAction(items_[i]);
    }
    items_[0]->setChecked(true);
    button->setMenu(menu_);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    connect_controls();
}

// When the desktop's colours are in force nothing is touched, which spares the widgets a needless
// repolish.
ThemeChoice::~ThemeChoice() {
    if (!changed_) return;
    if (QApplication::style() != nullptr && QApplication::style()->name() != desktop_style_)
        QApplication::setStyle(desktop_style_);
    set_application_palette(desktop_palette_);
}

// Listens to triggered, which only a user's choice sends. The setChecked in apply does not send
// it, so apply cannot start itself again.
void ThemeChoice::connect_controls() {
    const Theme themes[] = {Theme::System, Theme::Light, Theme::Dark};
    for (size_t i = 0; i < items_.size(); ++i)
        connect(items_[i], &QAction::triggered, this, [this, theme = themes[i]] { on_chosen(theme); });
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // The desktop's preference changed while the window is open.
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, [this] {
        // Light and Dark do not depend on the desktop, so only System has to be drawn again.
        if (session_.theme() == Theme::System) apply();
    });
#endif
}

void ThemeChoice::show_language(int language) {
    const char* const rows[] = {"pThemeSystem", "pThemeLight", "pThemeDark"};
    for (size_t i = 0; i < items_.size(); ++i)
        items_[i]->setText(qs(text_in(WindowTexts, rows[i], language)));
}

bool ThemeChoice::desktop_prefers_dark() const {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const Qt::ColorScheme scheme = QGuiApplication::styleHints()->colorScheme();
    if (scheme != Qt::ColorScheme::Unknown) return scheme == Qt::ColorScheme::Dark;
#endif
    // Judged on the recorded palette, since the current one may be this class's own dark palette
    // and would then answer for itself.
    return palette_is_dark(desktop_palette_);
}

void ThemeChoice::on_chosen(Theme theme) {
    session_.choose_theme(theme);
    apply();
}

void ThemeChoice::apply() {
    const Theme theme = session_.theme();
    dark_ = theme == Theme::Dark || (theme == Theme::System && desktop_prefers_dark());
    // The group is exclusive, so checking this item unchecks the one before.
    items_[size_t(theme)]->setChecked(true);
    // Compares what is wanted with what the desktop gives. On a dark desktop Dark keeps the
    // desktop's palette, while Light gives false against true and goes on to the window's own
    // colours below.
    if (dark_ == palette_is_dark(desktop_palette_)) {
        // The desktop's own colours are the ones asked for.
        if (!changed_) return;
        // The style goes back before the palette, because changing the style can reset the
        // application's palette.
        if (QApplication::style()->name() != desktop_style_) QApplication::setStyle(desktop_style_);
        set_application_palette(desktop_palette_);
        changed_ = false;
        return;
    }
    // The window's own colours, on the style that draws every one of them.
    if (QApplication::style()->name().compare(FusionStyle, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(FusionStyle);
    // standardPalette is asked of the style in force, so the switch to Fusion has to come first.
    set_application_palette(dark_ ? dark_palette() : QApplication::style()->standardPalette());
    // Lets a later apply, or the destructor, know that the desktop's look must be put back.
    changed_ = true;
}

}  // namespace kelvo::ui
