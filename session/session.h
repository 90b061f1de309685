// One run of the tool, without a toolkit: the settings record, the editor
// and the port, and the policies around them: when the settings file is read
// and written, the three transfers, the backups Write keeps and their
// restoring, opening and saving servo files, the connection poll with the
// port, board and node-address choices, and the port help texts.
//
// main() builds the session before the window and destroys it after, so
// everything the window shows outlives the window. A transfer may run on a
// worker thread while the window waits. The transfer takes a copy of the
// link settings (port, board, node address) when it starts; a choice the
// user makes meanwhile goes into the settings at once and reaches the port
// only when the transfer has ended, and the connection poll leaves the port
// alone while a transfer runs. Everything else is used from one thread at a
// time.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_problem.h"
#include "base/language.h"
#include "device/transfer_control.h"
#include "device/transfers.h"
#include "device/write_comparison.h"
#include "editor/editor.h"
#include "files/presets.h"
#include "files/servo_file.h"
#include "files/support_log.h"
#include "link/port.h"
#include "link/serial_device.h"
#include "link/usb_sysfs.h"
#include "session/backups.h"
#include "session/connection.h"
#include "session/last_folder.h"
#include "session/open_windows.h"
#include "session/recent_files.h"
#include "session/settings.h"

namespace kelvo {

struct SessionOptions {
    // Read by start(), written by finish(); empty: no settings file at all
    // (the command line), so nothing is read or written.
    std::filesystem::path settings_file;
    std::filesystem::path ports_parent;    // the folder holding ports/COMn
    std::unique_ptr<SerialDevice> device;  // required
    char decimal_separator = '.';          // the user's, for every decimal text
    // Where Write keeps the servo's block before it writes (session/backups.h);
    // empty: no backups (the command line).
    std::filesystem::path backups_folder;
    // The user's state folder, where the file dialogs keep the folder they
    // used last (session/last_folder.h) and the window its recent files
    // (session/recent_files.h); empty: neither is kept between runs.
    std::filesystem::path state_folder;
    // The user's presets and the shipped ones (files/presets.h,
    // session/preset_folders.h); empty folders: none there.
    PresetFolders presets;
    // Where the open windows keep their files (session/open_windows.h);
    // empty: the run counts as the only window and enters none.
    std::filesystem::path windows_folder;
    // The support log (files/support_log.h), which gets one line per
    // transfer and which the About box names; empty: none (the tests).
    std::filesystem::path log_file;
    // Where the port box's device facts are read (link/usb_sysfs.h): /sys
    // and /dev unless a test or the screenshot maker puts a tree there.
    DeviceRoots device_roots;
    // The user's locale for messages ("zh_CN.UTF-8"; session/first_language.h):
    // without a settings file yet, start() speaks Chinese for a Chinese
    // locale and English for any other, "" included.
    std::string locale;
    // The trace of every byte sent and received, between a line where each
    // transfer begins and its support log line; empty: no trace, and the
    // device is used as it is.
    std::filesystem::path trace;
    // The program the support log's lines name.
    std::string program = "kelvo";
    // Told the first time a line cannot be written to the support log
    // (FileStep::WriteLog), and the first time for the trace (WriteTrace),
    // naming the file and why; at most once each per session. It may be
    // called on the thread that runs a transfer. Empty: nobody is told.
    std::function<void(const FileProblem&)> log_lost;
};

// What start() found in the settings file.
struct SessionStart {
    bool settings_existed = false;
    // The file is there but could not be read. The run goes on as without a
    // file, and finish() leaves the file as it is.
    FileProblem problem{};
};

class Session {
public:
    explicit Session(SessionOptions options);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The settings record. Its link (port, board, node address) changes only
    // through select_port, select_board, take_node_address_text and
    // use_link, which keep the port in step.
    AppSettings& settings() { return settings_; }
    const AppSettings& settings() const { return settings_; }
    Editor& editor() { return editor_; }
    Port& port() { return port_; }
    const Port& port() const { return port_; }
    const std::filesystem::path& settings_file() const { return settings_file_; }

    // --- Start and end of the run ---

    // As the window is first shown: the editor takes the ordinary servo's
    // ranges, then the settings are loaded, and the file dialogs' last
    // folder; the window enters the open windows. Without a settings file the language is the locale's
    // (Chinese for zh_*, else English); a file that is there but unreadable starts in English and is kept at
    // finish().
    SessionStart start();
    // As the window closes: the settings are saved when they changed (what
    // this run changed, over the file as it is on disk then), then the port
    // is closed, whatever the save did, and the window leaves the open
    // windows. Returns the problem to report (none when there is none). Only
    // the first call does anything.
    FileProblem finish();
    bool finished() const { return finished_; }

    // --- Choices the user makes ---

    // A language chosen from the menu: false, changing nothing, when it is
    // the one in use; otherwise it is taken and the settings marked changed.
    bool choose_language(int language);
    // One poll of the connection (session/connection.h); no change while a
    // transfer runs. A port, board or node address chosen during a
    // transfer reaches the port here, once it has ended.
    ConnectionChange poll_connection();
    bool last_connected() const { return last_connected_; }
    void select_port(int row);
    // Returns whether the node-address field is enabled.
    bool select_board(int row);
    bool take_node_address_text(const std::string& text);
    // The board the settings name (link/boards.h); nullptr for a row that
    // is none.
    const Board* board() const { return board_at(settings_.link.board_row); }
    // The command line's port, board and node address, all at once: the
    // settings take them, unmarked as changed, and so does the port.
    void use_link(const LinkTarget& link);
    // The node address as the field shows it: two upper-case hex digits.
    std::string node_address_text() const;

    // --- Port help ---

    // Which device the chosen COM number stands for: "COM1: <path>", with
    // " -> <target>" for a link and " (not present)" when there is nothing.
    std::string port_help() const;
    // Why the port did not open, with advice where there is some, in
    // language (0 Chinese, any other English); "" after a successful opening.
    std::string open_failure_help(int language = LanguageEnglish) const;
    // "<port help> is open" in language while the port is open; ""
    // otherwise.
    std::string open_port_help(int language = LanguageEnglish) const;
    // The port box's tooltip: port_help(), then the device facts of the
    // chosen COM number and where the settings are kept (texts/port_box_texts.h).
    std::string port_box_help(int language = LanguageEnglish) const;
    // The text of row row of the port box: "COM<row+1>", marked with the
    // device behind it now.
    std::string port_box_item(int row) const;

    // --- Transfers (blocking; see device/transfers.h). Write and Initialize
    // commit the field being edited first, and after a success the editor
    // shows the block the servo now holds. With a control they report their
    // progress there and can be stopped (a stopped transfer leaves the
    // editor as it was); the forms without one run as before. ---
    TransferResult read_config();
    // With read_block, that receives the block exactly as read (see
    // ReadConfig).
    TransferResult read_config(TransferControl* control, ConfigBlock* read_block = nullptr);
    TransferResult write_config();
    // Keeps a backup of the servo's block in the backups folder before
    // anything is written, unless control already has a before_write of its
    // own or there is no folder; see last_backup(). A backup that cannot be
    // kept stops the Write before its first byte: it then fails as
    // cancelled, nothing is written, and write_held_for_backup() says so.
    TransferResult write_config(TransferControl* control);
    // The same, but a backup that cannot be kept does not stop the Write
    // (the user was asked and chose to write anyway).
    TransferResult write_config_anyway(TransferControl* control);
    // Whether the last Write stopped before writing because its backup could
    // not be kept; last_backup() says why.
    bool write_held_for_backup() const { return write_held_for_backup_; }
    TransferResult init_config();
    TransferResult init_config(TransferControl* control);

    // Compare with servo: commits the field being edited, reads the servo's
    // block (read_servo_block, device/write_comparison.h) and compares it with what a
    // Write of the editor would leave there. The editor is left as it is;
    // comparison is filled only when read succeeded.
    struct ServoComparison {
        TransferResult read;
        WriteComparison comparison;
    };
    ServoComparison compare_with_servo(TransferControl* control = nullptr);

    const std::filesystem::path& backups_folder() const { return backups_folder_; }
    // The support log and the trace in use; empty for none.
    const std::filesystem::path& log_file() const { return log_file_; }
    const std::filesystem::path& trace() const { return trace_; }
    // Whether a line of the support log, or of the trace, could not be
    // written in this session (and log_lost was told).
    bool support_log_lost() const { return logs_->support_lost; }
    bool trace_lost() const { return logs_->trace_lost; }
    // The backup of the last Write: ok with its file, or the reason it could
    // not be made; ok false with an empty error when the last Write kept
    // none (no folder, a before_write of the caller's, or it stopped before
    // reading the servo's block).
    const BackupResult& last_backup() const { return last_backup_; }
    // Reads the backup file (a servo file of exactly 32 bytes) and puts it
    // back on the servo byte for byte (RestoreConfig); after a success the
    // editor shows it, as after a Write. A file that cannot be used fails
    // with step BackupFile, and nothing is sent.
    TransferResult restore_backup(const std::filesystem::path& file, TransferControl* control = nullptr);
    // The same with a backup's block already read (kelvo-cli restore, which
    // may take it from standard input).
    TransferResult restore_block(const ConfigBlock& backup, TransferControl* control = nullptr);

    // --- Servo files ---

    // Reads the file and decodes it into the editor; a file that cannot be
    // read, or is not exactly 32 bytes, leaves the editor as it was. A file
    // opened goes first in the recent files.
    FileResult open_servo_file(const std::string& path);
    // Commits the field being edited, encodes the editor and replaces the
    // file as a whole with the block; then decodes the block written, so
    // that the editor shows what the file holds. A file saved goes first in
    // the recent files.
    FileResult save_servo_file(const std::string& path);

    // The folder the file dialogs used last, read at start().
    LastFolder& last_folder() { return last_folder_; }

    // The servo files opened or saved last, newest first: open_servo_file
    // and save_servo_file note each file they used.
    RecentFiles& recent_files() { return recent_files_; }
    // Whether a file of the recent files is gone (nothing is at its path),
    // in which case it is taken off the list.
    bool forget_recent_file_if_gone(const std::filesystem::path& file);

    // --- Presets (files/presets.h) ---

    PresetStore& presets() { return presets_; }
    // Reads the preset name stands for and decodes it into the editor, as
    // open_servo_file does a file; on failure the editor is left as it was.
    // Not a recent file.
    PresetResult open_preset(std::string_view name);
    // Commits the field being edited, encodes the editor and saves the block
    // as the user's preset name (PresetStore::save); after Done the editor
    // shows the block saved, which counts as saved.
    PresetResult save_preset(std::string_view name, PresetReplace replace);

    // --- The window's colours and title ---

    // The theme in force: the one given for this run, else the settings'.
    Theme theme() const { return run_theme_ ? *run_theme_ : settings_.theme; }
    // kelvo --theme: the theme of this run only; the settings keep theirs.
    void use_theme_for_run(Theme theme) { run_theme_ = theme; }
    // The View menu's choice: it becomes the settings' theme (marked
    // changed when it differs) and the one in force, whatever this run was
    // given. Returns whether the theme in force changed.
    bool choose_theme(Theme theme);

    // The port the window's title names: "COM3".
    std::string port_name() const;
    // How many other Kelvo windows are open now (session/open_windows.h); 0
    // without a windows folder.
    int other_windows() const { return open_windows_.others(); }

    // Whether the editor holds edits that were not read, opened, saved,
    // written or initialised: its block differs from the one it had then.
    // Commits the field being edited first.
    bool unsaved_edits();

private:
    // What became of the lines written to the support log and the trace;
    // shared with the trace's writer, which the port's device holds, and
    // made first, before the port.
    struct LogWatch {
        std::function<void(const FileProblem&)> told;
        std::atomic<bool> support_lost{false};
        std::atomic<bool> trace_lost{false};
        // The errno of an append (0: written): said once per file.
        void appended(int error, FileStep step, const std::filesystem::path& file);
    };
    std::shared_ptr<LogWatch> logs_;
    AppSettings settings_;
    Editor editor_;
    Port port_;
    std::filesystem::path settings_file_;
    std::filesystem::path backups_folder_;
    std::filesystem::path log_file_;
    DeviceRoots device_roots_;
    std::string locale_;
    BackupResult last_backup_;
    bool write_held_for_backup_ = false;
    TransferResult write_with_backup(TransferControl* control, bool backup_required);
    // The settings as start() left them, so that finish() writes only what
    // the run changed over whatever the file holds by then.
    AppSettings started_with_;
    LastFolder last_folder_;
    RecentFiles recent_files_;
    PresetStore presets_;
    // Entered at start(), left at finish().
    OpenWindows open_windows_;
    std::optional<Theme> run_theme_;
    bool last_connected_ = false;
    // The settings file existed but could not be read: it is not written
    // over at finish(), so nothing in it is lost.
    bool keep_settings_file_ = false;
    bool finished_ = false;
    // The editor's block when it last matched the servo or a file.
    ConfigBlock baseline_{};
    void take_baseline();
    // Decodes a block just saved or written, so that the editor shows it.
    void show_stored(const ConfigBlock& stored);

    // The trace (the support log is log_file_). A transfer's begins line
    // goes to the trace, and its result line to both; neither can stop it.
    std::filesystem::path trace_;
    std::string program_;
    SupportLogEntry log_entry(const char* transfer) const;
    void note_begins(const char* transfer) const;
    void note_result(const char* transfer, const TransferResult& r) const;

    // The link settings between the window's thread and a transfer's.
    // link_mutex_ guards settings_.link, transfer_running_, link_pending_
    // and every change of the port's target or open state made outside a
    // transfer.
    class TransferScope;
    // The settings' link goes to the port, and a change of port or device
    // closes it, so that the next poll opens the new one. Called with
    // link_mutex_ held, never during a transfer.
    void apply_link_locked();
    // A choice of the user's: to the port at once, or after the transfer.
    void link_changed_locked();
    mutable std::mutex link_mutex_;
    bool transfer_running_ = false;
    bool link_pending_ = false;
};

}  // namespace kelvo
