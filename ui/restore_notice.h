// The lasting notice of a backup not yet put back: after a Write stopped
// part-way, the main window names the backup of the servo's block and offers
// to restore it, until a Restore succeeds or the user dismisses the offer.
// Hidden while there is no such backup.
#pragma once

#include <QFrame>
#include <filesystem>

class QLabel;
class QPushButton;

namespace kelvo::ui {

class RestoreNotice : public QFrame {
public:
    explicit RestoreNotice(QWidget* parent);

    // The notice in language for backup; "" hides it. Restore is enabled
    // only while connected, and its tooltip says why not.
    void show_backup(const std::filesystem::path& backup, int language, bool connected);

    QLabel* text_label = nullptr;
    QPushButton* restore_button = nullptr;
    QPushButton* dismiss_button = nullptr;
};

}  // namespace kelvo::ui
