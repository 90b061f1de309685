// The Presets menu under the tool bar's Presets button: the user's presets,
// then those shipped with Kelvo (marked as such), then Save as Preset… and
// Open Presets Folder. The list is read afresh each time the menu drops
// down, so a preset saved by another window or by kelvo-cli is there. It
// says what the user chose and leaves the doing to the window (FileActions
// opens and saves, ui/file_actions.h).
#pragma once

#include <QObject>
#include <QString>

#include "session/session.h"

class QAction;
class QMenu;
class QToolButton;
class QWidget;

namespace kelvo::ui {

class PresetsMenu : public QObject {
    Q_OBJECT

public:
    // Gives button (the tool bar's Presets button) its menu. session must
    // outlive the menu.
    PresetsMenu(Session& session, QToolButton* button, QWidget* window);

    QMenu* menu() const { return menu_; }

    // The items' words in language; the list of presets is filled as the
    // menu drops down.
    void show_language(int language);

signals:
    // A preset was chosen: its name.
    void preset_chosen(const QString& name);
    void save_chosen();
    void folder_chosen();

private:
    void connect_controls();
    // Lists the presets as they are now, above the two commands.
    void fill();

    Session& session_;
    QMenu* menu_ = nullptr;
    QAction* save_item_ = nullptr;
    QAction* folder_item_ = nullptr;
    int language_ = 0;
};

}  // namespace kelvo::ui
