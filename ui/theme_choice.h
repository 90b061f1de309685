// The window's colours: the View menu's System, Light and Dark, and the
// palette each draws. System follows the desktop's light or dark preference
// where the toolkit can see it: its colour scheme where Qt reports one (Qt
// 6.5 and later), else the palette the desktop gives, dark when its window
// colour is darker than its text. Light and Dark hold whatever the desktop
// prefers. The choice is the session's (Session::theme), kept in the
// settings file; kelvo --theme sets it for one run.
//
// The desktop's own palette is drawn as it is wherever it is the one asked
// for (so a light desktop's window looks as it always has); otherwise the
// window's own light or dark palette, on the Fusion style, whose every
// colour comes from the palette.
#pragma once

#include <QObject>
#include <QPalette>
#include <QString>
#include <array>

#include "session/session.h"

class QAction;
class QActionGroup;
class QMenu;
class QToolButton;
class QWidget;

namespace kelvo::ui {

// The window's dark palette: every text at least 4.5 times as bright as the
// background it is drawn on (WCAG AA), the disabled ones dimmer.
QPalette dark_palette();
// Whether palette draws light text on a dark window.
bool palette_is_dark(const QPalette& palette);

class ThemeChoice : public QObject {
    Q_OBJECT

public:
    // Gives button (the tool bar's View button) its menu, and takes note of
    // the application's palette and style as the desktop gave them. session
    // must outlive the choice.
    ThemeChoice(Session& session, QToolButton* button, QWidget* window);
    // Gives the application back the palette and style it had.
    ~ThemeChoice() override;

    QMenu* menu() const { return menu_; }

    // Draws the theme in force on the whole application (the window, its
    // dialogs and menus) and puts the check mark on its item.
    void apply();
    // Whether dark colours are drawn now.
    bool dark() const { return dark_; }
    void show_language(int language);

private:
    void connect_controls();
    // A menu item was chosen.
    void on_chosen(Theme theme);
    // Whether the desktop prefers dark colours.
    bool desktop_prefers_dark() const;

    Session& session_;
    QMenu* menu_ = nullptr;
    QActionGroup* group_ = nullptr;
    std::array<QAction*, 3> items_{};  // System, Light, Dark
    QPalette desktop_palette_;
    QString desktop_style_;
    bool changed_ = false;  // the application draws another palette than the desktop's
    bool dark_ = false;
};

}  // namespace kelvo::ui
