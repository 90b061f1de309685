#include "ui/file_actions.h"

#include <system_error>

#include "texts/designed_captions.h"
#include "texts/preset_texts.h"
#include "texts/text_table.h"
#include "texts/window_texts.h"
#include "ui/editor_view.h"
#include "ui/qt_strings.h"
#include "ui/servo_file_drops.h"
#include "ui/transfer_runner.h"
#include "ui/window_controls.h"

namespace kelvo::ui {

FileActions::FileActions(Session& session, QWidget* window, EditorView& view, const TransferRunner& transfers,
                         WindowDialogs& dialogs)
    : QObject(window),
      session_(session),
      window_(window),
      view_(view),
      transfers_(transfers),
      dialogs_(dialogs) {
    open_dialog_.name = object_name(WindowControl::OpenFileDialog);
    open_dialog_.save = false;
    // Open starts with no name, so that it offers no file that is not
    // there; Save suggests one.
    open_dialog_.file_name = QString();
    open_dialog_.sidebar_folder = QString::fromStdString(session_.backups_folder().string());
    save_dialog_.name = object_name(WindowControl::SaveFileDialog);
    save_dialog_.save = true;
    save_dialog_.file_name = qs(designed_caption("SaveDialog1.FileName"));

    // A servo file dropped anywhere on the window opens.
    accept_servo_file_drops(
        window, [this] { return !transfers_.running(); },
        [this](const QString& file) { open_servo_file(file); });
}

QString FileActions::choose_servo_file(ServoFileDialog& dialog) {
    dialog.filter = qs(text_in(WindowTexts, "ServoFileDialog.Filter", session_.settings().language));
    LastFolder& last = session_.last_folder();
    dialog.folder = from_local_path(last.start_folder(local_path(dialog.file_name)));
    QString name = dialogs_.choose_file(window_, dialog);
    if (name.isEmpty()) return {};
    dialog.file_name = name;
    // The folder is kept for the next run too; a state folder that cannot
    // be written only loses that.
    last.remember(local_path(name));
    return name;
}

void FileActions::open_chosen() {
    const QString name = choose_servo_file(open_dialog_);
    if (name.isEmpty() || !may_replace_edits(name)) return;
    open_file(name);
}

bool FileActions::may_replace_edits(const QString& name) {
    if (!session_.unsaved_edits()) return true;
    // Asking committed the field being edited.
    view_.refresh();
    return confirm(dialogs_,
                   question_texts(Question::OpenDiscard, session_.settings().language, name.toStdString()));
}

bool FileActions::open_file(const QString& name) {
    // A file that cannot be read, or is no servo file, changes nothing and
    // is reported.
    const FileResult read = session_.open_servo_file(local_path(name));
    if (read.ok) {
        view_.refresh();
        return true;
    }
    report_error(dialogs_, servo_file_error(ServoFileAction::Open, name.toStdString(), read.problem,
                                            session_.settings().language));
    return false;
}

bool FileActions::open_servo_file(const QString& name) {
    if (transfers_.running() || !may_replace_edits(name)) return false;
    // As if chosen in the Open dialog: its next showing starts with this
    // file, and its folder is kept for the file dialogs.
    open_dialog_.file_name = name;
    session_.last_folder().remember(local_path(name));
    return open_file(name);
}

void FileActions::save_chosen() {
    commit_focused(session_.editor());
    view_.refresh();
    const QString name = choose_servo_file(save_dialog_);
    if (name.isEmpty()) return;
    const FileResult written = session_.save_servo_file(local_path(name));
    view_.refresh();
    if (!written.ok)
        report_error(dialogs_, servo_file_error(ServoFileAction::Save, name.toStdString(), written.problem,
                                                session_.settings().language));
}

void FileActions::open_recent_file(const QString& name) {
    if (transfers_.running()) return;
    if (session_.forget_recent_file_if_gone(local_path(name))) {
        report_error(dialogs_, recent_file_gone_error(name.toStdString(), session_.settings().language));
        return;
    }
    open_servo_file(name);
}

void FileActions::open_preset(const QString& name) {
    if (transfers_.running()) return;
    const int language = session_.settings().language;
    const PresetResult found = session_.presets().find(name.toStdString());
    if (!found.ok()) {
        report_error(dialogs_, preset_error(PresetAction::Open, found.problem, language));
        return;
    }
    if (!may_replace_edits(from_local_path(found.preset.file))) return;
    const PresetResult opened = session_.open_preset(name.toStdString());
    view_.refresh();
    if (!opened.ok()) report_error(dialogs_, preset_error(PresetAction::Open, opened.problem, language));
}

void FileActions::save_as_preset() {
    if (transfers_.running()) return;
    commit_focused(session_.editor());
    view_.refresh();
    const int language = session_.settings().language;
    QString name;
    for (;;) {
        const std::optional<QString> given =
            dialogs_.ask_text(qs(text_in(WindowTexts, "PresetName.Title", language)),
                              qs(text_in(WindowTexts, "PresetName.Prompt", language)), name);
        if (!given) return;
        name = *given;
        PresetResult saved = session_.save_preset(name.toStdString(), PresetReplace::Ask);
        if (saved.outcome == PresetOutcome::AskToReplace) {
            // No: another name.
            if (!confirm(dialogs_, preset_replace_question(saved.preset.name, language))) continue;
            saved = session_.save_preset(name.toStdString(), PresetReplace::Replace);
        }
        view_.refresh();
        if (saved.ok()) return;
        report_error(dialogs_, preset_error(PresetAction::Save, saved.problem, language));
        // A name the user can mend is asked for again; a folder that cannot
        // be written is not mended by another name.
        const PresetFault fault = saved.problem.fault;
        if (fault != PresetFault::BadName && fault != PresetFault::Shipped) return;
    }
}

void FileActions::open_presets_folder() {
    const int language = session_.settings().language;
    const std::filesystem::path folder = session_.presets().folders().user;
    if (folder.empty()) {
        PresetProblem none;
        none.fault = PresetFault::NoUserFolder;
        report_error(dialogs_, {text_in(TextTable, "Warn", language), preset_problem_text(none, language)});
        return;
    }
    // A first visit finds the folder there, empty, for presets put in by hand.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const QString shown = from_local_path(folder);
    if (!dialogs_.open_folder(shown))
        report_error(dialogs_, folder_not_opened_error(shown.toStdString(), language));
}

}  // namespace kelvo::ui
