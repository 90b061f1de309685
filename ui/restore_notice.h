// The lasting notice of a backup not yet put back: after a Write stopped
// part-way, the main window names the backup of the servo's block and offers
// to restore it, until a Restore succeeds or the user dismisses the offer.
// Hidden while there is no such backup.
#pragma once

#include <QFrame>
#include <QRect>
#include <filesystem>

class QLabel;
class QPushButton;

namespace kelvo::ui {

class RestoreNotice : public QFrame {
public:
    explicit RestoreNotice(QWidget* parent);

    // The room the notice may take on its parent: as wide as room, as high
    // as its text needs but at least min_height, its bottom edge at room's
    // and its top edge no higher than room's.
    void set_room(QRect room, int min_height);

    // The notice in language for backup; "" hides it. It grows within its
    // room to show the whole sentence; a name that does not fit even then
    // is elided in the middle, and the tooltip gives the whole path.
    // Restore is enabled only while connected, and its tooltip says why
    // not.
    void show_backup(const std::filesystem::path& backup, int language, bool connected);

    QLabel* text_label = nullptr;
    QPushButton* restore_button = nullptr;
    QPushButton* dismiss_button = nullptr;

private:
    // The height the notice needs to show text whole at its width.
    int needed_height(const QString& text) const;
    // Sets the sentence for the backup named name, and the height it takes.
    void show_sentence(const QString& name, int language);

    QRect room_;
    int min_height_ = 0;
};

}  // namespace kelvo::ui
