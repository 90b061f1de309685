// The tool bar along the window's top edge: Open Config and Save Config, the
// Presets button, the Language button with its menu of the two languages,
// the View button, and Help with its About item; and the keys that press the
// buttons (Ctrl+O, Ctrl+S, Alt+P, Alt+L, Alt+V; F1, the help key, chooses
// About at once), which their tooltips name. It says what the user chose and
// leaves the doing to the window. The menus of Open Config (the recent
// files), Presets and View are their parts' (ui/recent_files_menu.h,
// ui/presets_menu.h, ui/theme_choice.h).
#pragma once

#include <QKeySequence>
#include <QObject>
#include <functional>
#include <utility>
#include <vector>

#include "ui/window_scale.h"

class QAction;
class QActionGroup;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

namespace kelvo::ui {

class ToolBar : public QObject {
    Q_OBJECT

public:
    // Builds the bar and its menus on window, drawn at scale; the keys work
    // anywhere on window.
    ToolBar(QWidget* window, const WindowScale& scale);

    QToolBar* bar() const { return bar_; }
    // The buttons whose menus other parts fill.
    QToolButton* open_button() const { return open_button_; }
    QToolButton* presets_button() const { return presets_button_; }
    QToolButton* view_button() const { return view_button_; }

    // The check mark on the item of language: pEnglish for any language but
    // Chinese. The items do not move it themselves.
    void mark_language(int language);
    // After the language switch has given the buttons their captions: the
    // captions no text-table row gives, and the tooltips that name the keys.
    void show_language(int language);

    // Whether a key may press its button now; a key does nothing while this
    // says no (a transfer runs). Unset: always.
    std::function<bool()> keys_allowed;

signals:
    void open_chosen();
    void save_chosen();
    // A language menu item was chosen: the language it stands for.
    void language_chosen(int language);
    void about_chosen();

private:
    void make_buttons(const WindowScale& scale);
    void make_language_menu();
    void make_help_menu();
    void make_keys();
    void connect_controls();

    QWidget* window_;
    QToolBar* bar_ = nullptr;
    QToolButton* open_button_ = nullptr;
    QToolButton* save_button_ = nullptr;
    QToolButton* presets_button_ = nullptr;
    QToolButton* language_button_ = nullptr;
    QToolButton* view_button_ = nullptr;
    QToolButton* help_button_ = nullptr;  // after the language button, with its menu
    QMenu* language_menu_ = nullptr;
    QActionGroup* language_group_ = nullptr;
    QAction* chinese_item_ = nullptr;
    QAction* english_item_ = nullptr;
    QMenu* help_menu_ = nullptr;
    QAction* about_item_ = nullptr;
    // The tool buttons and the keys that press them, named in their tooltips.
    std::vector<std::pair<QToolButton*, QKeySequence>> keys_;
};

}  // namespace kelvo::ui
