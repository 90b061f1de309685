// The window's servo files: Open Config and Save Config through the two
// servo-file dialogs, which start in the folder used last; a servo file
// dropped on the window, given on the command line or chosen from the recent
// files; the presets, opened, saved under a name and shown in their folder;
// and the error box when a file could not be used.
#pragma once

#include <QObject>
#include <QString>

#include "session/session.h"
#include "ui/window_dialogs.h"

class QWidget;

namespace kelvo::ui {

class EditorView;
class TransferRunner;

class FileActions : public QObject {
    Q_OBJECT

public:
    // window is the dialogs' parent and takes the drops; make it once every
    // field of the window is there. Everything given must outlive the
    // actions.
    FileActions(Session& session, QWidget* window, EditorView& view, const TransferRunner& transfers,
                WindowDialogs& dialogs);

    // Open Config: the file chosen replaces the editor's values, asking
    // first when the window holds unsaved edits.
    void open_chosen();
    // Save commits the field being edited, as leaving it would; the tool
    // button itself takes no focus.
    void save_chosen();
    // A servo file given on the command line or dropped on the window: asks
    // first when the window holds unsaved edits, then opens it as Open
    // Config opens the file chosen (the folder kept for the file dialogs,
    // the same checks and error box). False when the user kept the edits or
    // the file was not opened; nothing happens while a transfer runs.
    bool open_servo_file(const QString& name);
    // A file of Open Config's recent files: one that has gone is said so and
    // taken off the list; any other opens as a dropped file does.
    void open_recent_file(const QString& name);

    // A preset chosen from the Presets menu: asks first when the window
    // holds unsaved edits, then opens it as Open Config opens a file (the
    // same checks and error box). Not a recent file, and the file dialogs'
    // folder stays as it was.
    void open_preset(const QString& name);
    // Save as Preset…: commits the field being edited, asks for a name, and
    // saves the editor's block under it. A name that is no preset name (or a
    // shipped preset's) is said so and asked for again; an existing preset
    // is replaced only when the user says so.
    void save_as_preset();
    // Open Presets Folder: the user's presets folder (made when missing) in
    // the desktop's file manager.
    void open_presets_folder();

private:
    // Asks, when the window holds unsaved edits, whether to open file over
    // them; true to go on.
    bool may_replace_edits(const QString& file);
    // Shows a servo-file dialog in the folder used last; the chosen path,
    // or "" when cancelled.
    QString choose_servo_file(ServoFileDialog& dialog);
    // Opens the file into the editor, or reports why it was not opened;
    // true when it was.
    bool open_file(const QString& name);

    Session& session_;
    QWidget* window_;
    EditorView& view_;
    const TransferRunner& transfers_;
    WindowDialogs& dialogs_;
    ServoFileDialog open_dialog_;
    ServoFileDialog save_dialog_;
};

}  // namespace kelvo::ui
