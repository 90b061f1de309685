// Open Config's drop-down: the servo files opened or saved last, newest
// first (session/recent_files.h), read afresh each time it drops down so
// that another window's files are there too. The button's click still opens
// the Open dialog; the arrow beside it, or Ctrl+Shift+O, drops the list
// down. It says which file the user chose and leaves the opening to the
// window (FileActions::open_recent_file, ui/file_actions.h).
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "session/session.h"
#include "ui/window_scale.h"

class QMenu;
class QToolButton;
class QWidget;

namespace kelvo::ui {

class RecentFilesMenu : public QObject {
    Q_OBJECT

public:
    // Gives button (Open Config) its menu and window the key that drops it
    // down. session must outlive the menu.
    RecentFilesMenu(Session& session, QToolButton* button, QWidget* window, const WindowScale& scale);

    QMenu* menu() const { return menu_; }
    void show_language(int language) { language_ = language; }

    // Whether the key may drop the list down now (no transfer runs). Unset:
    // always.
    std::function<bool()> keys_allowed;

signals:
    // A recent file was chosen: its path, as the window passes paths.
    void file_chosen(const QString& file);

private:
    void fill();

    Session& session_;
    QToolButton* button_;
    QMenu* menu_ = nullptr;
    int widest_ = 0;  // pixels an item's text may take before its middle is left out
    int language_ = 0;
};

}  // namespace kelvo::ui
