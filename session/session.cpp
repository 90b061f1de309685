/*
 * Ties the editor, the port, the settings and the logs into one run. start() must come before
 * finish(), which saves by comparing with the settings start() kept. A transfer holds a
 * TransferScope while it runs; a choice of port, board or node address made meanwhile waits in
 * link_pending_ until the next poll or transfer applies it. After a successful transfer the editor
 * and its baseline follow the servo's block, except in a comparison, which leaves both alone.
 * Files and presets move the same baseline, against which unsaved_edits() measures.
 */
#include "session/session.h"

#include "base/text_util.h"
#include "editor/codec.h"
#include "files/file_io.h"
#include "link/com_ports.h"
#include "link/traced_serial.h"
#include "session/first_language.h"
#include "session/settings_file.h"
#include "texts/designed_captions.h"
#include "texts/language.h"
#include "texts/port_box_texts.h"
#include "texts/port_texts.h"
#include "texts/reason_texts.h"
#include "texts/window_texts.h"

namespace kelvo {

namespace {

const char* trace_word(TraceEvent event) {
    switch (event) {
        case TraceEvent::Opened: return "opened";
        case TraceEvent::Closed: return "closed";
        case TraceEvent::Sent: return "sent";
        case TraceEvent::Received: return "received";
        case TraceEvent::Discarded: return "discarded";
    }
    // Reached by a value that is none of those above, so that the trace line still gets a word.
    return "?";
}

}  // namespace

void Session::LogWatch::appended(int error, FileStep step, const std::filesystem::path& file) {
    if (error == 0) return;
    // Every step other than WriteTrace counts against the support log.
    std::atomic<bool>& lost = step == FileStep::WriteTrace ? trace_lost : support_lost;
    // exchange sets the flag and returns what it was in one step, so two threads that fail at once
    // still report once. It stands before the test of told, so that support_log_lost() and
    // trace_lost() answer rightly even when nobody is told.
    if (lost.exchange(true) || !told) return;
    told({step, FileWhy::Errno, path_text(file), error, 0});
}

namespace {

// The device as it is, or wrapped so that the trace gets every byte.
template <typename Watch>
std::unique_ptr<SerialDevice> traced(std::unique_ptr<SerialDevice> device, const std::filesystem::path& trace,
                                     const std::shared_ptr<Watch>& logs) {
    // Watch is a template parameter because Session::LogWatch is private: this free function
    // cannot name the type, but can have it deduced from the constructor's argument.
    if (trace.empty() || !device) return device;
    // The writer holds its own copy of the path and a share in the watch, not a reference to the
    // session: trace_ is declared after port_ and so destroyed before it, while the port's device
    // still holds this writer.
    return std::make_unique<TracedSerial>(
        std::move(device),
        [trace, logs](TraceEvent event, const uint8_t* data, int count, const std::string& text) {
            const std::string note = event == TraceEvent::Opened ? log_value(text) : text;
            logs->appended(
                append_rotating(
                    trace, trace_line(std::chrono::system_clock::now(), trace_word(event), data, count, note),
                    TraceLimit),
                FileStep::WriteTrace, trace);
        });
}

// A Write held because its backup failed counts as cancelled too, since it stops through
// request_cancel().
const char* result_word(const TransferResult& r) {
    if (r.kind == ResultSuccess) return "ok";
    return r.reason.step == FailedStep::Cancelled ? "cancelled" : "failed";
}

}  // namespace

// Members are initialised in the order the class declares them, not as listed here. logs_ and
// settings_ must stand before port_, whose device shares the one and whose target comes from the
// other. port_ also comes before trace_, so that traced() copies options.trace before it is moved
// away. options.state_folder is not moved, since two members are built from it.
Session::Session(SessionOptions options)
    : logs_(std::make_shared<LogWatch>()),
      port_(settings_.link, traced(std::move(options.device), options.trace, logs_),
            std::move(options.ports_parent)),
      settings_file_(std::move(options.settings_file)),
      backups_folder_(std::move(options.backups_folder)),
      log_file_(std::move(options.log_file)),
      device_roots_(std::move(options.device_roots)),
      locale_(std::move(options.locale)),
      last_folder_(options.state_folder.empty() ? std::filesystem::path()
                                                : options.state_folder / LastFolderFile),
      recent_files_(options.state_folder.empty() ? std::filesystem::path()
                                                 : options.state_folder / RecentFilesFile),
      presets_(std::move(options.presets)),
      open_windows_(std::move(options.windows_folder)),
      trace_(std::move(options.trace)),
      program_(std::move(options.program)) {
    // The window shows this editor: it starts with the captions the controls
    // are made with, before the separator writes its ranges into them.
    give_designed_captions(editor_);
    logs_->told = std::move(options.log_lost);
    set_decimal_separator(editor_, options.decimal_separator);
}

// Describes the port's target, not settings_.link, which a choice made during the transfer may
// already have changed.
SupportLogEntry Session::log_entry(const char* transfer) const {
    SupportLogEntry entry;
    entry.time = std::chrono::system_clock::now();
    entry.program = program_;
    entry.transfer = transfer;
    const LinkTarget& link = port_.target();
    // Rows count from 0, so row 2 is logged as COM3. The row is widened first, so that adding 1
    // cannot overflow an int. A device named by its path gets no COM number.
    if (link.device_path.empty())
        entry.port = "COM" + std::to_string(static_cast<long long>(link.port_row) + 1);
    entry.device = port_.device_path();
    if (const Board* b = port_.board()) {
        entry.board = std::string(b->name);
        if (b->can_envelope) entry.node = link.node_address;
    } else {
        // A row that names no board is logged as its bare number.
        entry.board = std::to_string(link.board_row);
    }
    return entry;
}

void Session::note_begins(const char* transfer) const {
    if (!trace_.empty())
        logs_->appended(append_rotating(trace_, transfer_begins_line(log_entry(transfer)), TraceLimit),
                        FileStep::WriteTrace, trace_);
}

// Must be called while the transfer's scope still lives: once it ends, a poll may give the port a
// new target, and log_entry() would name a link the transfer did not use.
void Session::note_result(const char* transfer, const TransferResult& r) const {
    if (log_file_.empty() && trace_.empty()) return;
    SupportLogEntry entry = log_entry(transfer);
    entry.adapter_id = r.adapter_id;
    entry.result = result_word(r);
    if (r.kind != ResultSuccess) {
        // The reason is in English whatever language the window speaks. A failure without a text
        // of its own still gets words, so that its line does not look like a success cut short.
        entry.reason = reason_text(r.reason, LanguageEnglish);
        if (entry.reason.empty()) entry.reason = "no reason given";
    }
    const std::string line = support_log_line(entry);
    if (!log_file_.empty())
        logs_->appended(append_rotating(log_file_, line, SupportLogLimit), FileStep::WriteLog, log_file_);
    if (!trace_.empty())
        logs_->appended(append_rotating(trace_, line, TraceLimit), FileStep::WriteTrace, trace_);
}

// While it lives, a transfer runs: it has taken the settings' link as they
// were when it began (applying a choice still waiting from the transfer
// before), and no later choice of the user's reaches the port until it ends.
class Session::TransferScope {
public:
    // A waiting choice is applied before the flag goes up, because the link must not change during
    // a transfer. If the user picks row 3 during a Read and starts a Write before the next poll,
    // the Write therefore goes to COM4. The mutex is held just for this step; afterwards the flag
    // alone keeps others off the port, so a choice made meanwhile does not block.
    explicit TransferScope(Session& session) : session_(session) {
        const std::lock_guard<std::mutex> lock(session_.link_mutex_);
        if (session_.link_pending_) session_.apply_link_locked();
        session_.transfer_running_ = true;
    }
    // Runs on every way out of a transfer, exceptions included. A choice still waiting is not
    // applied here but by the next poll or transfer.
    ~TransferScope() {
        const std::lock_guard<std::mutex> lock(session_.link_mutex_);
        session_.transfer_running_ = false;
    }
    TransferScope(const TransferScope&) = delete;
    TransferScope& operator=(const TransferScope&) = delete;

private:
    Session& session_;
};

void Session::apply_link_locked() {
    const LinkTarget& now = port_.target();
    const LinkTarget& wanted = settings_.link;
    // Another port: the one open now is closed, and the next poll opens the
    // new one.
    if (now.port_row != wanted.port_row || now.device_path != wanted.device_path) port_.close();
    // Comes after the comparison, which needs the old target. A new board or node address alone
    // leaves an open port open.
    port_.set_target(wanted);
    link_pending_ = false;
}

void Session::link_changed_locked() {
    if (transfer_running_)
        link_pending_ = true;
    else
        apply_link_locked();
}

SessionStart Session::start() {
    // The ordinary servo's ranges are in force; the editor shows its
    // defaults.
    editor_.ranges_in_force = RangesInForce::Ordinary;
    // The defaults become the baseline, so unsaved_edits() is false until something is edited.
    // This stands before the return below, so it holds without a settings file too.
    take_baseline();
    last_folder_.load();
    // A window that cannot enter counts as the only one; nothing else
    // depends on it.
    open_windows_.enter();
    SessionStart start;
    // Without a settings path the locale is not consulted: the language stays the one the settings
    // record began with.
    if (settings_file_.empty()) return start;
    const SettingsLoadResult load = LoadSettings(settings_, settings_file_);
    start.settings_existed = load.existed;
    if (!load.ok()) {
        keep_settings_file_ = true;
        start.problem = load.problem;
    }
    // A first start speaks the user's language; an existing file decides,
    // and one that cannot be read starts as before.
    if (!load.existed)
        settings_.language = language_of_locale(locale_);
    else if (!load.ok())
        settings_.language = LanguageWithoutFile;
    // Copied after the language is settled, so that a language taken from the locale does not
    // count as a change made by this run.
    started_with_ = settings_;
    const std::lock_guard<std::mutex> lock(link_mutex_);
    apply_link_locked();
    return start;
}

FileProblem Session::finish() {
    if (finished_) return {};
    // Set before the work, so that a second call returns no problem even when the first could not
    // save.
    finished_ = true;
    FileProblem problem;
    if (settings_file_.empty()) {
        // Nothing to save.
    } else if (keep_settings_file_) {
        // The unreadable file stays untouched; there is something to report just when the user
        // changed a setting that is now not kept.
        if (settings_.changed)
            problem = {FileStep::SettingsKept, FileWhy::Errno, path_text(settings_file_), 0, 0};
    } else {
        const SettingsSaveResult saved = SaveSettingsChanges(settings_, started_with_, settings_file_);
        if (!saved.ok()) problem = saved.problem;
    }
    // Done without link_mutex_ and without a look at transfer_running_, so a transfer on a worker
    // thread must have ended before finish() is called.
    port_.close();
    open_windows_.leave();
    return problem;
}

bool Session::choose_language(int language) { return kelvo::choose_language(settings_, language); }

ConnectionChange Session::poll_connection() {
    const std::lock_guard<std::mutex> lock(link_mutex_);
    if (transfer_running_) return {};
    // Applied before the poll, so that this same call already works with the new target.
    if (link_pending_) apply_link_locked();
    return kelvo::poll_connection(port_, last_connected_);
}

void Session::select_port(int row) {
    const std::lock_guard<std::mutex> lock(link_mutex_);
    if (!transfer_running_) {
        // The port closes at once, even for the row in use, so that the
        // next poll opens it afresh.
        kelvo::select_port(port_, settings_, row);
        return;
    }
    // The port is in the transfer's hands, so the choice goes into the settings alone. When it is
    // applied later the port closes if the row or device differs; unlike a choice made while idle,
    // picking the row in use again does not reopen it.
    settings_.link.port_row = row;
    settings_.changed = true;
    link_pending_ = true;
}

bool Session::select_board(int row) {
    const std::lock_guard<std::mutex> lock(link_mutex_);
    const bool node = kelvo::select_board(settings_, row);
    link_changed_locked();
    return node;
}

bool Session::take_node_address_text(const std::string& text) {
    const std::lock_guard<std::mutex> lock(link_mutex_);
    if (!kelvo::take_node_address_text(settings_, text)) return false;
    link_changed_locked();
    return true;
}

void Session::use_link(const LinkTarget& link) {
    const std::lock_guard<std::mutex> lock(link_mutex_);
    settings_.link = link;
    link_changed_locked();
}

std::string Session::node_address_text() const { return hex2(settings_.link.node_address); }

std::string Session::port_help() const {
    const ComPortInfo info = describe_com_port(settings_.link, port_.ports_parent());
    std::string help = info.name + ": " + info.path;
    if (!info.link_target.empty()) help += " -> " + info.link_target;
    if (!info.exists) help += " (not present)";
    return help;
}

std::string Session::open_failure_help(int language) const { return open_failure_text(port_, language); }

std::string Session::open_port_help(int language) const {
    return port_.is_open() ? open_port_text(port_help(), language) : std::string();
}

namespace {
// The rows of the port box, COM1 to COM8.
constexpr int ComRowCount = 8;
}  // namespace

std::string Session::port_box_help(int language) const {
    SerialDeviceFacts facts;
    // A device named directly is not a COM number; its path line says it.
    const int row = settings_.link.port_row;
    // Rows 0 to 7 stand for COM1 to COM8. For any other row facts stays empty, and the tip is made
    // without a lookup.
    if (settings_.link.device_path.empty() && row >= 0 && row < ComRowCount)
        facts = com_device_facts(row + 1, port_.ports_parent(), device_roots_);
    return port_box_tip(port_help(), facts, settings_file_, port_.ports_parent(), language);
}

std::string Session::port_box_item(int row) const {
    return kelvo::port_box_item(row + 1, com_device_facts(row + 1, port_.ports_parent(), device_roots_));
}

TransferResult Session::read_config() { return read_config(nullptr); }

TransferResult Session::read_config(TransferControl* control, ConfigBlock* read_block) {
    const TransferScope scope(*this);
    note_begins("read");
    TransferResult r = ReadConfig(editor_, port_, read_block, control);
    note_result("read", r);
    // A failed or stopped read leaves the baseline, so earlier edits still count as unsaved.
    if (r.kind == ResultSuccess) take_baseline();
    return r;
}

TransferResult Session::write_config() { return write_config(nullptr); }

TransferResult Session::write_config(TransferControl* control) { return write_with_backup(control, true); }

TransferResult Session::write_config_anyway(TransferControl* control) {
    return write_with_backup(control, false);
}

TransferResult Session::write_with_backup(TransferControl* control, bool backup_required) {
    const TransferScope scope(*this);
    commit_focused(editor_);
    // Cleared before anything can fail, so that both tell of this Write and not of an earlier one.
    last_backup_ = {};
    write_held_for_backup_ = false;
    // Stands in when the caller gave no control, since the backup hook and its cancel request need
    // one to work through.
    TransferControl own;
    TransferControl* c = control != nullptr ? control : &own;
    // Asked before the hook is set: a before_write of the caller's own is left in place, and then
    // no backup is kept here.
    const bool keep_backup = !backups_folder_.empty() && !c->before_write;
    if (keep_backup)
        c->before_write = [this, c, backup_required](const ConfigBlock& servo, uint8_t adapter_id) {
            // Runs inside WriteConfig, on the transfer's thread, once the servo's block is known.
            // For write_config_anyway() a failed backup is just recorded in last_backup_, and the
            // Write goes on.
            last_backup_ = write_backup(backups_folder_, servo, adapter_id, std::chrono::system_clock::now());
            // Still before the first byte: a stop now leaves the servo as it was.
            if (!last_backup_.ok && backup_required) {
                write_held_for_backup_ = true;
                c->request_cancel();
            }
        };
    note_begins("write");
    TransferResult r = WriteConfig(editor_, port_, c);
    note_result("write", r);
    // The caller's control does not keep a hook into this session.
    if (keep_backup) c->before_write = nullptr;
    if (r.kind == ResultSuccess) show_stored(r.stored);
    return r;
}

TransferResult Session::init_config() { return init_config(nullptr); }

// Unlike a Write, this keeps no backup, and last_backup() goes on telling of the last Write.
TransferResult Session::init_config(TransferControl* control) {
    const TransferScope scope(*this);
    commit_focused(editor_);
    note_begins("init");
    TransferResult r = InitConfig(editor_, port_, control);
    note_result("init", r);
    if (r.kind == ResultSuccess) show_stored(r.stored);
    return r;
}

Session::ServoComparison Session::compare_with_servo(TransferControl* control) {
    const TransferScope scope(*this);
    commit_focused(editor_);
    // The editor is encoded before the servo is read, so the comparison is with the values as they
    // stood when it was asked for.
    ConfigBlock n{};
    EncodeBlock(editor_, n);
    ServoComparison out;
    ConfigBlock servo{};
    uint8_t adapter_id = 0;
    note_begins("compare");
    out.read = read_servo_block(port_, servo, adapter_id, control);
    note_result("compare", out.read);
    if (out.read.kind == ResultSuccess)
        out.comparison = compare_write(n, servo, adapter_id, editor_.decimal_separator);
    return out;
}

TransferResult Session::restore_backup(const std::filesystem::path& file, TransferControl* control) {
    ConfigBlock backup{};
    // Read before the transfer begins, so a file that cannot be used leaves no line in the support
    // log or the trace and does not touch the port.
    const FileResult read = read_servo_file(path_text(file), backup);
    if (!read.ok) {
        TransferResult r;
        r.reason.step = FailedStep::BackupFile;
        r.reason.file = read.problem;
        return r;
    }
    return restore_block(backup, control);
}

// The field being edited is not committed: nothing from the editor goes to the servo, and after a
// success the restored block takes the editor's place.
TransferResult Session::restore_block(const ConfigBlock& backup, TransferControl* control) {
    const TransferScope scope(*this);
    note_begins("restore");
    TransferResult r = RestoreConfig(port_, backup, control);
    note_result("restore", r);
    if (r.kind == ResultSuccess) show_stored(r.stored);
    return r;
}

void Session::show_stored(const ConfigBlock& stored) {
    // The window shows what the servo now holds: the device's steps, the
    // pulse limits the encoder moved, and the protection settings the servo
    // kept. A block that shows what the editor showed is no edit: the kind
    // switch there and back still gives every value back.
    decode_stored_block(editor_, stored);
    take_baseline();
}

FileResult Session::open_servo_file(const std::string& path) {
    ConfigBlock block{};
    FileResult read = read_servo_file(path, block);
    if (!read.ok) return read;
    DecodeBlock(editor_, block);
    take_baseline();
    // The list is the window's memory: a state folder that cannot be
    // written only loses it.
    recent_files_.note(utf8_path(path));
    return read;
}

FileResult Session::save_servo_file(const std::string& path) {
    commit_focused(editor_);
    ConfigBlock block{};
    EncodeBlock(editor_, block);
    FileResult written = replace_servo_file(path, block);
    if (!written.ok) return written;
    // Shown as after a Write, so that values the encoder moved appear as the file holds them, and
    // the baseline matches the file.
    show_stored(block);
    // The answer is dropped: the servo file is already saved, whatever becomes of the list.
    recent_files_.note(utf8_path(path));
    return written;
}

bool Session::forget_recent_file_if_gone(const std::filesystem::path& file) {
    std::error_code ec;
    // symlink_status does not follow a link, so a link whose target is missing still counts as
    // there and stays on the list.
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return false;
    recent_files_.forget(file);
    return true;
}

PresetResult Session::open_preset(std::string_view name) {
    ConfigBlock block{};
    PresetResult r = presets_.read(name, block);
    if (!r.ok()) return r;
    DecodeBlock(editor_, block);
    take_baseline();
    return r;
}

PresetResult Session::save_preset(std::string_view name, PresetReplace replace) {
    commit_focused(editor_);
    ConfigBlock block{};
    EncodeBlock(editor_, block);
    PresetResult r = presets_.save(name, block, replace);
    // After a refused or failed save the baseline stays, so the edits still count as unsaved; the
    // field committed above stays committed.
    if (r.ok()) show_stored(block);
    return r;
}

bool Session::choose_theme(Theme theme) {
    // Noted before the run's theme is dropped, because that alone can change the theme in force.
    // If this run was given one theme and the settings hold another, choosing the settings' own
    // leaves them unmarked and still returns true.
    const Theme before = this->theme();
    run_theme_.reset();
    if (settings_.theme != theme) {
        settings_.theme = theme;
        settings_.changed = true;
    }
    return this->theme() != before;
}

std::string Session::port_name() const {
    return describe_com_port(settings_.link, port_.ports_parent()).name;
}

bool Session::unsaved_edits() {
    commit_focused(editor_);
    ConfigBlock now{};
    EncodeBlock(editor_, now);
    // Whole blocks are compared, so a value changed and then put back is no edit.
    return now != baseline_;
}

// The baseline is the editor encoded, not the block it was decoded from. unsaved_edits() encodes
// in the same way, so a difference that decoding and encoding make by themselves is not taken for
// an edit.
void Session::take_baseline() { EncodeBlock(editor_, baseline_); }

}  // namespace kelvo
