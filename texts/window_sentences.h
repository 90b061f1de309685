// The window's sentences that carry values, each made from records: the
// questions it asks, its error boxes, the offer to restore a Write's backup,
// the About box, a transfer's progress and the tool buttons' tooltips. The
// window shows them as they come; the words are in texts/window_texts.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_problem.h"
#include "device/transfer_control.h"

namespace kelvo {

// A question with Yes and No.
struct QuestionTexts {
    std::string title;
    std::string question;
    std::string yes;
    std::string no;
};

enum class Question {
    Initialize,       // Initialize sends the protection settings too
    Discard,          // closing would lose unsaved edits
    CloseUnrestored,  // closing leaves the backup file not put back on the servo
    Restore,          // a Restore of file would replace unsaved edits
    Dismiss,          // stop offering to restore file
    OpenDiscard,      // opening file would lose unsaved edits
    ReadDiscard,      // a Read of the servo would replace unsaved edits
};

// file: the backup, or the servo file to open; unused by the questions that
// name no file.
QuestionTexts question_texts(Question question, int language, std::string_view file = {});

// A Write that could keep no backup of the servo's block, and why, asks
// whether to write all the same.
QuestionTexts no_backup_question(const FileProblem& why, int language);

// What an error box says of itself: an error (what the user asked for was
// not done) is titled Error and has the critical icon; a warning (the work
// goes on, nothing is lost) is titled Warning and has the warning icon.
enum class BoxKind { Error, Warning };

// An error box.
struct ErrorTexts {
    std::string title;
    std::string text;
    BoxKind kind = BoxKind::Error;
};

enum class ServoFileAction { Open, Save };

// The servo file could not be opened or saved (an error): the sentence
// naming it, then the file system's reason on a line of its own.
ErrorTexts servo_file_error(ServoFileAction action, std::string_view file, const FileProblem& problem,
                            int language);

// The settings file that is there could not be read at start (a warning):
// why, and that the settings start from their defaults.
ErrorTexts settings_kept_error(const FileProblem& problem, int language);

// The desktop's file manager did not open folder (a warning: the About box
// still names it).
ErrorTexts folder_not_opened_error(std::string_view folder, int language);

// The restore offer: in the result dialog, where the servo's block before
// the Write is kept; after a Restore, what the servo holds again; in the
// window, the lasting notice naming the backup by its file name.
std::string backup_kept_text(std::string_view backup, int language);
// With the adapter the backup was made through (backup_adapter,
// TransferResult::backup_adapter_id) and the one in use (adapter), a Restore
// through another adapter also says that the servo is now bound to this
// one ("The servo holds {file} again (the backup was made through adapter
// 07; ...)").
std::string restored_text(std::string_view backup, std::optional<uint8_t> backup_adapter,
                          std::optional<uint8_t> adapter, int language);
std::string restore_notice_text(std::string_view backup_name, int language);

// Every text of the About box, in language; backups_kept: how many backups
// Write keeps.
struct AboutTexts {
    std::string title;
    std::string version;  // "Kelvo <version of this build>"
    std::string what;
    std::string licence;
    std::string settings;  // the captions of the three places
    std::string backups;
    std::string log;
    std::string backups_how;
    std::string manual;
    std::string open_folder;  // the places' buttons
    // What assistive technology calls each place's button: the folder it
    // opens.
    std::string open_settings_folder;
    std::string open_backups_folder;
    std::string open_log_folder;
    std::string ok;
};
AboutTexts about_texts(int language, size_t backups_kept);

// A place the About box names that is not there yet: "<path> (not made yet)".
std::string not_made_yet_text(std::string_view path, int language);

// What a running transfer is doing, and how far it has got: "Writing byte 7
// of 31", with ", attempt 2 of 3" after the first attempt.
std::string progress_text(const TransferProgress& progress, int language);

// A tool button's tooltip: its caption and the keys that press it,
// "Open Config (Ctrl+O)".
std::string key_tip_text(std::string_view caption, std::string_view keys);

// A recent servo file that is no longer there: the error box, which says it
// is taken off the list.
ErrorTexts recent_file_gone_error(std::string_view file, int language);

// The window's title: title as it is while the window is the only Kelvo
// window open; with others open, the port it uses after it, "Kelvo V1.09X —
// COM3", so that one window per adapter can be told apart.
std::string window_title_text(std::string_view title, std::string_view port, bool others_open);

}  // namespace kelvo
