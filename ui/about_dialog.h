// The About box: Kelvo's version, what it does and its licence, then the
// three places a user looks for, each with a button that opens its folder:
// the settings file, the backups Write keeps (how many, and how to restore
// one) and the support log; last, where the manual is. Created once by the
// window, filled anew in the language in use before every showing.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

namespace kelvo::ui {

// One place the About box names.
struct AboutPlace {
    QString path;    // the file or folder shown; "" leaves its row out
    QString folder;  // the folder its button opens
};

struct AboutFacts {
    AboutPlace settings;  // the settings file, and the folder holding it
    AboutPlace backups;   // the backups folder, itself
    AboutPlace log;       // the support log, and the folder holding it
};

class AboutDialog : public QDialog {
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    static constexpr int MinimumWidth = 480;

    // Every text in language (0 Chinese, any other English), the version of
    // this build, and the places: a path that is not there yet says so, and
    // the button of a folder that is not there is off.
    void set_contents(int language, const AboutFacts& facts);

    // Called with a place's folder when its button is pressed.
    std::function<void(const QString& folder)> open_folder;

    struct PlaceRow {
        QLabel* caption = nullptr;
        QLabel* path = nullptr;
        QPushButton* open_folder = nullptr;
        QString folder;  // what the button opens
    };
    QLabel* version_label = nullptr;
    QLabel* what_label = nullptr;
    QLabel* licence_label = nullptr;
    PlaceRow settings;
    PlaceRow backups;
    QLabel* backups_how_label = nullptr;
    PlaceRow log;
    QLabel* manual_label = nullptr;
    QPushButton* ok_button = nullptr;
};

}  // namespace kelvo::ui
