/*
 * Builds the window's finished sentences by looking a pattern up by row name and filling its
 * placeholders with values from the caller. Patterns come mainly from WindowTexts, while the
 * Warning title and the OK caption are taken from TextTable. Questions share one builder that adds
 * the Yes and No captions, and progress is filled in two steps, the stage first and the attempt
 * around it. Nothing is kept between calls, so a change of language shows only when a text is
 * asked for again.
 */
#include "texts/window_sentences.h"

#include <algorithm>

#include "texts/file_texts.h"
#include "texts/reason_texts.h"
#include "texts/text_table.h"
#include "texts/window_texts.h"

namespace kelvo {

namespace {

// Searches WindowTexts alone: a name that exists only in TextTable gives "" here, so those rows
// are looked up with text_in directly.
std::string text(std::string_view name, int language) { return text_in(WindowTexts, name, language); }

// Each name must match a row of WindowTexts exactly, and the same name with ".Title" must have a
// row too. A name without a row gives an empty text, not an error.
std::string_view row_name(Question question) {
    switch (question) {
        case Question::Initialize: return "InitConfirm";
        case Question::Discard: return "DiscardConfirm";
        case Question::CloseUnrestored: return "CloseUnrestoredConfirm";
        case Question::Restore: return "RestoreConfirm";
        case Question::Dismiss: return "DismissConfirm";
        case Question::OpenDiscard: return "OpenDiscardConfirm";
        case Question::ReadDiscard: return "ReadDiscardConfirm";
    }
    return "";
}

// Takes a single value, so a question pattern can hold one kind of placeholder. The title arrives
// already looked up and is not filled: braces in it would be shown as they are.
QuestionTexts asked(std::string_view name, int language, std::string title, Filling value) {
    return {std::move(title), fill(text(name, language), {std::move(value)}), text("Yes", language),
            text("No", language)};
}

std::string_view row_name(TransferStage stage) {
    switch (stage) {
        case TransferStage::Starting: return "Progress.Starting";
        case TransferStage::Probing: return "Progress.Probing";
        case TransferStage::ReadingIdentity: return "Progress.ReadingIdentity";
        case TransferStage::ReadingBlock: return "Progress.ReadingBlock";
        case TransferStage::Writing: return "Progress.Writing";
        case TransferStage::Checking: return "Progress.Checking";
        case TransferStage::Initializing: return "Progress.Initializing";
    }
    // A value outside the enumerators reads as Starting, so the progress line is never left
    // without words.
    return "Progress.Starting";
}

}  // namespace

// The file is passed for every question; a pattern without {file}, such as InitConfirm, simply
// ignores it. For a pattern that has it, leaving the file out shows an empty name.
QuestionTexts question_texts(Question question, int language, std::string_view file) {
    const std::string_view name = row_name(question);
    return asked(name, language, text(std::string(name) + ".Title", language), {"file", std::string(file)});
}

QuestionTexts no_backup_question(const FileProblem& why, int language) {
    return asked("NoBackupConfirm", language, text("NoBackupConfirm.Title", language),
                 {"error", file_problem_text(why, language)});
}

ErrorTexts servo_file_error(ServoFileAction action, std::string_view file, const FileProblem& problem,
                            int language) {
    const std::string_view name = action == ServoFileAction::Open ? "OpenFailed" : "SaveFailed";
    // Only the first sentence goes through fill. The reason is appended afterwards, so braces in
    // it stay as they are.
    return {text("Error.Title", language),
            fill(text(name, language), {{"file", std::string(file)}}) + "\n\n" +
                file_problem_text(problem, language),
            BoxKind::Error};
}

ErrorTexts settings_kept_error(const FileProblem& problem, int language) {
    return {text_in(TextTable, "Warn", language),
            file_problem_text(problem, language) + "\n\n" + text("SettingsKept", language), BoxKind::Warning};
}

ErrorTexts folder_not_opened_error(std::string_view folder, int language) {
    return {text_in(TextTable, "Warn", language),
            fill(text("FolderNotOpened", language), {{"folder", std::string(folder)}}), BoxKind::Warning};
}

std::string backup_kept_text(std::string_view backup, int language) {
    return fill(text("BackupKept", language), {{"file", std::string(backup)}});
}

std::string restored_text(std::string_view backup, std::optional<uint8_t> backup_adapter,
                          std::optional<uint8_t> adapter, int language) {
    // The binding text decides the row: empty picks the plain sentence, which has no {binding},
    // and anything else picks the one that shows it in brackets. The emptiness test has to come
    // before the move below, which gives the string away.
    std::string binding = restore_binding_text(backup_adapter, adapter, language);
    const char* const name = binding.empty() ? "Restored" : "RestoredRebound";
    return fill(text(name, language), {{"binding", std::move(binding)}, {"file", std::string(backup)}});
}

std::string restore_notice_text(std::string_view backup_name, int language) {
    return fill(text("RestoreNotice", language), {{"file", std::string(backup_name)}});
}

AboutTexts about_texts(int language, size_t backups_kept) {
    AboutTexts t;
    t.title = text("About.Title", language);
    t.version = fill(text("About.Version", language), {{"version", KELVO_VERSION}});
    t.what = text("About.What", language);
    t.licence = text("About.Licence", language);
    t.settings = text("About.Settings", language);
    t.backups = text("About.Backups", language);
    t.log = text("About.Log", language);
    t.backups_how = fill(text("About.BackupsHow", language), {{"count", std::to_string(backups_kept)}});
    t.manual = text("About.Manual", language);
    t.open_folder = text("About.OpenFolder", language);
    t.open_settings_folder = text("About.OpenSettingsFolder", language);
    t.open_backups_folder = text("About.OpenBackupsFolder", language);
    t.open_log_folder = text("About.OpenLogFolder", language);
    // The OK caption is a row of TextTable, shared with the result dialog, so the text helper
    // would not find it.
    t.ok = text_in(TextTable, "OkBtn", language);
    return t;
}

std::string not_made_yet_text(std::string_view path, int language) {
    return fill(text("About.NotYet", language), {{"path", std::string(path)}});
}

// An index below 1 is shown as 1, so a stage that has not counted yet reads "byte 1 of 31", not
// "byte 0 of 31". Stages whose pattern has no placeholders ignore both numbers.
std::string progress_text(const TransferProgress& p, int language) {
    std::string stage =
        fill(text(row_name(p.stage), language),
             {{"index", std::to_string(std::max(p.index, 1))}, {"count", std::to_string(p.count)}});
    // Attempts 0 and 1 both show the stage alone. For Writing with index 7, count 31 and attempt 2
    // of 3, the stage "Writing byte 7 of 31" becomes the {text} of the next pattern, giving
    // "Writing byte 7 of 31, attempt 2 of 3".
    if (p.attempt <= 1) return stage;
    return fill(text("Progress.Attempt", language), {{"text", std::move(stage)},
                                                     {"attempt", std::to_string(p.attempt)},
                                                     {"attempts", std::to_string(p.attempts)}});
}

std::string key_tip_text(std::string_view caption, std::string_view keys) {
    // The row reads the same in both languages, so the fixed English choice does not affect the
    // result; the caption comes already translated from the caller.
    return fill(text("KeyTip", LanguageEnglish),
                {{"caption", std::string(caption)}, {"keys", std::string(keys)}});
}

ErrorTexts recent_file_gone_error(std::string_view file, int language) {
    return {text_in(TextTable, "Warn", language),
            fill(text("RecentGone", language), {{"file", std::string(file)}})};
}

std::string window_title_text(std::string_view title, std::string_view port, bool others_open) {
    // An empty port also leaves the title alone, since the pattern would otherwise end in a dash
    // with nothing after it.
    if (!others_open || port.empty()) return std::string(title);
    return fill(text("Title.Port", LanguageEnglish),
                {{"title", std::string(title)}, {"port", std::string(port)}});
}

}  // namespace kelvo
