/*
 * Shows the window's dialogs through a record of replaceable functions. use_standard_dialogs fills
 * the empty members first; confirm and report_error then turn std::string texts into QString and
 * call the record, where a member still empty would throw std::bad_function_call. The standard
 * file, error, question and text functions build their dialog on the stack, block in exec() and
 * return plain values, so nothing of the dialog outlives the call.
 */
#include "ui/window_dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "ui/about_dialog.h"
#include "ui/compare_dialog.h"
#include "ui/result_dialog.h"
#include "ui/widgets.h"
#include "ui/window_controls.h"

namespace kelvo::ui {

QString run_servo_file_dialog(QWidget* parent, const ServoFileDialog& dialog) {
    QFileDialog d(parent);
    d.setObjectName(dialog.name);
    // Qt's own dialog, which speaks the window's language (the desktop's
    // would speak the desktop's) and shows the backups in its side bar.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setNameFilter(dialog.filter);
    d.setDefaultSuffix(dialog.default_suffix);
    if (dialog.save) {
        // Overwriting an existing file is confirmed by the dialog itself.
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setFileMode(QFileDialog::AnyFile);
    } else {
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::ExistingFile);
    }
    // A folder that does not exist is left out of the side bar. setSidebarUrls replaces the whole
    // list, so the present places are read first and the folder is appended to them.
    if (!dialog.sidebar_folder.isEmpty() && QFileInfo(dialog.sidebar_folder).isDir()) {
        QList<QUrl> places = d.sidebarUrls();
        places.append(QUrl::fromLocalFile(dialog.sidebar_folder));
        d.setSidebarUrls(places);
    }
    // The directory is set before the name because changing it clears the selection in the file
    // list. An absolute file_name moves the dialog to that file's own folder, overriding this one.
    if (!dialog.folder.isEmpty()) d.setDirectory(dialog.folder);
    if (!dialog.file_name.isEmpty()) d.selectFile(dialog.file_name);
    if (d.exec() != QDialog::Accepted) return {};
    const QStringList chosen = d.selectedFiles();
    // Both file modes allow a single file, so the first entry is the whole choice.
    return chosen.isEmpty() ? QString() : chosen.front();
}

// Members already set are kept, so a second call changes nothing. report_error, confirm and
// ask_text capture parent as a plain pointer, so it must outlive their use; choose_file is given
// its parent on each call.
void use_standard_dialogs(WindowDialogs& dialogs, QWidget* parent) {
    if (!dialogs.choose_file) dialogs.choose_file = run_servo_file_dialog;
    if (!dialogs.show_result) dialogs.show_result = [](ResultDialog& dialog) { return dialog.exec(); };
    if (!dialogs.show_comparison)
        dialogs.show_comparison = [](CompareDialog& dialog) { return dialog.exec(); };
    if (!dialogs.show_about) dialogs.show_about = [](AboutDialog& dialog) { return dialog.exec(); };
    if (!dialogs.open_folder)
        dialogs.open_folder = [](const QString& folder) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        };
    if (!dialogs.report_error)
        dialogs.report_error = [parent](const QString& title, const QString& text, BoxKind kind) {
            QMessageBox box(kind == BoxKind::Warning ? QMessageBox::Warning : QMessageBox::Critical, title,
                            text, QMessageBox::Ok, parent, FixedDialogFlags);
            box.exec();
        };
    if (!dialogs.confirm)
        dialogs.confirm = [parent](const QString& title, const QString& question, const QString& yes,
                                   const QString& no) {
            QMessageBox box(QMessageBox::Question, title, question, QMessageBox::NoButton, parent,
                            FixedDialogFlags);
            // Assistive technology reads the question as the box appears.
            box.setAccessibleDescription(question);
            QPushButton* yes_button = box.addButton(yes, QMessageBox::YesRole);
            QPushButton* no_button = box.addButton(no, QMessageBox::NoRole);
            // No is both the default and the escape button: Enter on the untouched box, Esc and
            // closing it all answer false.
            box.setDefaultButton(no_button);
            box.setEscapeButton(no_button);
            box.exec();
            // With buttons added by hand, exec() returns an opaque value, so the clicked button
            // itself is compared.
            return box.clickedButton() == yes_button;
        };
    if (!dialogs.ask_text)
        dialogs.ask_text = [parent](const QString& title, const QString& label,
                                    const QString& text) -> std::optional<QString> {
            QInputDialog d(parent);
            name_control(&d, WindowControl::PresetNameDialog);
            d.setWindowTitle(title);
            d.setLabelText(label);
            d.setTextValue(text);
            d.setAccessibleDescription(label);
            // An accepted empty line returns an empty string, which callers must tell apart from
            // nullopt for a cancel.
            if (d.exec() != QDialog::Accepted) return std::nullopt;
            return d.textValue();
        };
}

bool confirm(const WindowDialogs& dialogs, const QuestionTexts& question) {
    return dialogs.confirm(QString::fromStdString(question.title), QString::fromStdString(question.question),
                           QString::fromStdString(question.yes), QString::fromStdString(question.no));
}

void report_error(const WindowDialogs& dialogs, const ErrorTexts& error) {
    dialogs.report_error(QString::fromStdString(error.title), QString::fromStdString(error.text), error.kind);
}

}  // namespace kelvo::ui
