/*
 * Builds the dialog's labels, rows and buttons once, without texts, and puts texts into them on
 * each set_contents call. A place goes through two steps: make_row creates its caption, path and
 * button in the constructor, and fill_row later sets what they show and which folder the row
 * holds. The button's handler reads that folder at the moment of the press and hands it to the
 * open_folder callback, so the owner of the dialog decides how a folder is opened. Because the
 * widgets start blank, set_contents has to run before the dialog is shown.
 */
#include "ui/about_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "session/backups.h"
#include "texts/window_sentences.h"
#include "ui/widgets.h"
#include "ui/window_controls.h"

namespace kelvo::ui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QLabel* make_label(QWidget* parent, WindowControl control, bool wraps) {
    auto* label = new QLabel(parent);
    name_control(label, control);
    // QLabel otherwise guesses whether a text is rich text; a path holding something like <b> has
    // to appear as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    return label;
}

// The caption, the path (which a user may select and copy) and the button.
AboutDialog::PlaceRow make_row(AboutDialog* dialog, QGridLayout* grid, int row, WindowControl caption,
                               WindowControl path, WindowControl button) {
    AboutDialog::PlaceRow place;
    place.caption = make_label(dialog, caption, false);
    place.path = make_label(dialog, path, false);
    place.path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    place.open_folder = new QPushButton(dialog);
    name_control(place.open_folder, button);
    // Push buttons in a QDialog are auto-default, so a focused folder button would take Enter for
    // itself. With this off, Enter still goes to the default button, Ok.
    place.open_folder->setAutoDefault(false);
    grid->addWidget(place.caption, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(place.path, row, 1);
    grid->addWidget(place.open_folder, row, 2);
    return place;
}

// accessible_name: what assistive technology calls the button, naming the
// folder it opens (the three buttons read the same on the screen).
void fill_row(AboutDialog::PlaceRow& row, const std::string& caption, const AboutPlace& place,
              const AboutTexts& texts, const std::string& accessible_name, int language) {
    // An empty path hides all three widgets. The rest still runs for a hidden row, so no text or
    // folder of an earlier call stays behind in it.
    const bool shown = !place.path.isEmpty();
    for (QWidget* w : {static_cast<QWidget*>(row.caption), static_cast<QWidget*>(row.path),
                       static_cast<QWidget*>(row.open_folder)})
        w->setVisible(shown);
    row.caption->setText(qs(caption));
    const QString path = QDir::toNativeSeparators(place.path);
    // Three cases: a path that exists is shown alone, a missing one is wrapped in the not-made-yet
    // sentence, and an empty one stays empty instead of getting a sentence about nothing. The
    // check uses place.path, as the native separators are for display.
    row.path->setText(
        QFileInfo::exists(place.path) || !shown ? path : qs(not_made_yet_text(path.toStdString(), language)));
    row.folder = place.folder;
    row.open_folder->setText(qs(texts.open_folder));
    row.open_folder->setAccessibleName(qs(accessible_name));
    // Decided at filling time: a folder created while the dialog is open turns its button on at
    // the next set_contents. A file under the folder's name leaves the button off, because isDir
    // is false for it.
    row.open_folder->setEnabled(shown && !place.folder.isEmpty() && QFileInfo(place.folder).isDir());
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent, FixedDialogFlags) {
    name_control(this, WindowControl::AboutDialog);
    setModal(true);
    setFont(kelvo_font(12));

    version_label = make_label(this, WindowControl::AboutVersion, false);
    version_label->setFont(kelvo_font(16));
    what_label = make_label(this, WindowControl::AboutWhat, true);
    licence_label = make_label(this, WindowControl::AboutLicence, true);

    auto* places = new QGridLayout;
    places->setColumnStretch(1, 1);
    settings = make_row(this, places, 0, WindowControl::AboutSettingsCaption,
                        WindowControl::AboutSettingsPath, WindowControl::AboutSettingsFolder);
    backups = make_row(this, places, 1, WindowControl::AboutBackupsCaption, WindowControl::AboutBackupsPath,
                       WindowControl::AboutBackupsFolder);
    backups_how_label = make_label(this, WindowControl::AboutBackupsHow, true);
    // Spans the path and button columns of grid row 2, right under the backups, which is why the
    // log takes row 3.
    places->addWidget(backups_how_label, 2, 1, 1, 2);
    log = make_row(this, places, 3, WindowControl::AboutLogCaption, WindowControl::AboutLogPath,
                   WindowControl::AboutLogFolder);
    manual_label = make_label(this, WindowControl::AboutManual, true);

    ok_button = new QPushButton(this);
    name_control(ok_button, WindowControl::AboutOk);
    ok_button->setDefault(true);
    connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);

    // row points at a member of this dialog, so it stays valid as long as the connection does, and
    // the handler finds the folder that the latest fill_row stored.
    for (PlaceRow* row : {&settings, &backups, &log})
        connect(row->open_folder, &QPushButton::clicked, this, [this, row] {
            // Calling an empty std::function throws, so without a callback the button does
            // nothing.
            if (open_folder) open_folder(row->folder);
        });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_button);
    auto* column = new QVBoxLayout(this);
    column->addWidget(version_label);
    column->addWidget(what_label);
    column->addWidget(licence_label);
    column->addSpacing(8);
    column->addLayout(places);
    column->addSpacing(8);
    column->addWidget(manual_label);
    column->addLayout(buttons);
    setMinimumWidth(MinimumWidth);
}

void AboutDialog::set_contents(int language, const AboutFacts& facts) {
    const AboutTexts texts = about_texts(language, BackupsKept);
    setWindowTitle(qs(texts.title));
    version_label->setText(qs(texts.version));
    what_label->setText(qs(texts.what));
    licence_label->setText(qs(texts.licence));
    fill_row(settings, texts.settings, facts.settings, texts, texts.open_settings_folder, language);
    fill_row(backups, texts.backups, facts.backups, texts, texts.open_backups_folder, language);
    fill_row(log, texts.log, facts.log, texts, texts.open_log_folder, language);
    backups_how_label->setText(qs(texts.backups_how));
    backups_how_label->setVisible(!facts.backups.path.isEmpty());
    manual_label->setText(qs(texts.manual));
    ok_button->setText(qs(texts.ok));
    // Comes last: the texts and the hidden rows above both change the size the layout asks for.
    fit_dialog(this, MinimumWidth);
}

}  // namespace kelvo::ui
