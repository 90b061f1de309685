// The dialogs the window shows, as one record of functions, so that tests
// can stand in for each of them; and the servo-file dialogs the window
// opens and saves with.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "texts/window_sentences.h"

class QWidget;

namespace kelvo::ui {

class AboutDialog;
class CompareDialog;
class ResultDialog;

// One of the two servo-file dialogs, Open or Save; file_name is the name the
// next showing starts with (the one chosen last).
struct ServoFileDialog {
    QString name;  // the dialog's objectName: OpenFileDialog's or SaveFileDialog's design name
    bool save = false;
    QString filter;  // what it lists, in the window's language
    QString default_suffix = QStringLiteral("svo");
    QString file_name;
    // The folder the showing starts in (the last one used); "" for the
    // dialog's own default.
    QString folder;
    // A folder the dialog's side bar offers besides the usual places (the
    // Write backups, for the open dialog); "" for none.
    QString sidebar_folder;
};

// The standard Qt file dialog for a servo-file dialog: the chosen path, or
// "" when cancelled.
QString run_servo_file_dialog(QWidget* parent, const ServoFileDialog& dialog);

// How the window shows its dialogs. An empty member takes the standard one.
struct WindowDialogs {
    // Shows a file dialog and returns the chosen path, or "" when cancelled.
    std::function<QString(QWidget* parent, const ServoFileDialog& dialog)> choose_file;
    // Shows the filled result dialog and returns its result (QDialog's
    // Accepted, or ResultDialog::RestoreChosen); the standard runs it modally.
    std::function<int(ResultDialog& dialog)> show_result;
    // Shows the filled Compare with servo dialog; the standard runs it
    // modally.
    std::function<int(CompareDialog& dialog)> show_comparison;
    // The standard error box: the critical icon for an error, the warning
    // icon for a warning.
    std::function<void(const QString& title, const QString& text, BoxKind kind)> report_error;
    // Shows the filled About box; the standard runs it modally.
    std::function<int(AboutDialog& dialog)> show_about;
    // Opens a folder in the desktop's file manager; false when it could not.
    std::function<bool(const QString& folder)> open_folder;
    // Asks a question with Yes and No, No the default; true for Yes.
    std::function<bool(const QString& title, const QString& question, const QString& yes, const QString& no)>
        confirm;
    // Asks for a line of text (a preset's name) under label, starting with
    // text: what the user gave, or nothing when cancelled.
    std::function<std::optional<QString>(const QString& title, const QString& label, const QString& text)>
        ask_text;
    // The folder holding Qt's own translations (qtbase_zh_CN.qm), which make
    // the file dialogs and the standard buttons speak Chinese with the
    // window; empty: Qt's own translations folder.
    QString qt_translations;
};

// Fills every empty member with the standard dialog, shown over parent.
void use_standard_dialogs(WindowDialogs& dialogs, QWidget* parent);

// Asks the question; true for Yes.
bool confirm(const WindowDialogs& dialogs, const QuestionTexts& question);

// Shows the error box.
void report_error(const WindowDialogs& dialogs, const ErrorTexts& error);

}  // namespace kelvo::ui
