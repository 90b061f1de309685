// compare and write --repeat: what a Write would change on the servo, and
// one servo written after another at the bench, with a log of every Write.

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "base/text_util.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "cli/platform.h"
#include "cli/standard_streams.h"
#include "device/commands.h"
#include "device/transfer_control.h"
#include "device/write_comparison.h"
#include "editor/codec.h"
#include "files/bench_log.h"
#include "files/file_io.h"
#include "files/servo_file.h"
#include "session/backups.h"
#include "session/session.h"
#include "texts/file_texts.h"
#include "texts/reason_texts.h"
#include "texts/text_table.h"

namespace kelvo::cli {

// Covers the early returns of run_write_repeat, such as a port that does not open; close() clears
// file_, so the stream is not closed twice.
WriteLog::~WriteLog() {
    if (file_ != nullptr) std::fclose(file_);
}

// Looks at the last byte of the log. An empty log, or one whose end cannot be read, counts as
// ended, so add() puts no line break before the entry.
bool WriteLog::ends_with_line_end() {
    if (std::fseek(file_, 0, SEEK_END) != 0) return true;
    const long size = std::ftell(file_);
    if (size <= 0 || std::fseek(file_, -1, SEEK_END) != 0) return true;
    const int last = std::fgetc(file_);
    // Standard C streams need a reposition between a read and a following write, and add() writes
    // straight after this.
    std::fseek(file_, 0, SEEK_END);
    return last == '\n' || last == EOF;
}

bool WriteLog::open(const std::string& path) {
    path_ = path;
    // Cleared first so that a failure which sets no errno is not reported with the words of an
    // older one.
    errno = 0;
    file_ = open_for_append(path);
    if (file_ == nullptr) {
        print_error("cannot open the log " + path + ": " + errno_text(errno));
        return false;
    }
    // A log that already holds lines goes on under its header.
    if (std::fseek(file_, 0, SEEK_END) == 0 && std::ftell(file_) == 0) {
        const std::string header = bench_log_header();
        // Flushed at once, so a log that cannot be written is found before the first servo is
        // touched.
        if (std::fputs(header.c_str(), file_) == EOF || std::fflush(file_) != 0) {
            print_error("cannot write the log " + path + ": " + errno_text(errno));
            return false;
        }
    }
    return true;
}

void WriteLog::add(const BenchLogEntry& entry) {
    // No log was asked for, or reopening it failed after a bad write; in the second case failed_
    // is already set, so close() still reports the loss.
    if (file_ == nullptr) return;
    errno = 0;
    std::string line = bench_log_line(entry);
    // A line cut short stays as it is; the next one starts below it.
    if (!ends_with_line_end()) line.insert(line.begin(), '\n');
    if (std::fputs(line.c_str(), file_) != EOF && std::fflush(file_) == 0) return;
    // failed_ stays set once a write fails, so a full disk gives one message for the whole run,
    // not one per servo.
    if (!failed_)
        print_error("cannot write the log " + path_ + ": " + errno_text(errno) + "; the writes go on");
    failed_ = true;
    // What the stream still holds is dropped with it, rather than coming out
    // in the middle of the next line; the log is opened afresh for that one.
    std::fclose(file_);
    file_ = open_for_append(path_);
}

bool WriteLog::close() {
    // With no stream open, only an earlier failure counts. A run without a log therefore closes
    // successfully.
    if (file_ == nullptr) return !failed_;
    errno = 0;
    // fclose flushes what is still buffered, so it can be the first call to meet a write error.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed && !failed_) print_error("cannot write the log " + path_ + ": " + errno_text(errno));
    if (!closed) failed_ = true;
    return !failed_;
}

namespace {

// Sleeps for d unless Ctrl+C comes first; false when it did.
bool pause_unless_interrupted(const StopOnInterrupt& interrupt, std::chrono::milliseconds d) {
    // The deadline is fixed once and sleeps are cut to 20 ms, so an interrupt is noticed soon
    // without lengthening the wait: 50 ms is slept as about 20, 20 and 10.
    const auto until = std::chrono::steady_clock::now() + d;
    while (!interrupt.interrupted()) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::milliseconds(0)) return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
    }
    return false;
}

enum class Answer { Next, Stop, Interrupted };

// "Connect the next servo and press Enter (q to stop)": a line from standard
// input. q (or Q), or the end of the input, stops.
Answer ask_for_next(const StopOnInterrupt& interrupt, bool quiet) {
    Output out(quiet);
    out.line("Connect the next servo and press Enter (q to stop)");
    out.finish();
    std::string line;
    for (;;) {
        if (interrupt.interrupted()) return Answer::Interrupted;
        char c = 0;
        const int n = read_input_char(std::chrono::milliseconds(50), c);
        // An input ended by the signal that ends the run (its writer in the
        // same pipeline, or the terminal's process group) is the signal's.
        if (n < 0) return interrupt.interrupted_within(SignalAfterEnd) ? Answer::Interrupted : Answer::Stop;
        if (n == 0) continue;
        if (c != '\n') {
            line += c;
            continue;
        }
        const size_t start = line.find_first_not_of(" \t\r");
        const std::string word = start == std::string::npos ? "" : line.substr(start, 1);
        return word == "q" || word == "Q" ? Answer::Stop : Answer::Next;
    }
}

enum class Wait { Ready, TimedOut, Interrupted };

// --yes: probes the adapter until the next servo is in and answering
// (ServoSwapWatch). A port whose device went away (an adapter unplugged
// with the servo) is opened again by the poll once it is back.
Wait wait_for_servo(Session& session, StopOnInterrupt& interrupt, bool servo_in_place, int servo,
                    int wait_seconds, bool quiet) {
    Output out(quiet);
    if (servo_in_place)
        out.line("take servo " + std::to_string(servo - 1) + " out and put the next one in (waiting up to " +
                 std::to_string(wait_seconds) + " s)");
    else
        out.line("waiting for a servo (up to " + std::to_string(wait_seconds) + " s)");
    out.finish();
    ServoSwapWatch watch(servo_in_place, std::chrono::seconds(wait_seconds),
                         std::chrono::steady_clock::now());
    for (;;) {
        TransferControl control;
        interrupt.watch(&control);
        session.poll_connection();
        const bool answered = ProbeDevice(session.port(), nullptr, &control);
        interrupt.watch(nullptr);
        if (interrupt.interrupted()) return Wait::Interrupted;
        const bool in_place = watch.waiting_for_removal();
        switch (watch.observe(answered, std::chrono::steady_clock::now())) {
            case ServoSwapWatch::Verdict::Ready: return Wait::Ready;
            case ServoSwapWatch::Verdict::TimedOut:
                if (in_place && watch.waiting_for_removal())
                    print_error("servo " + std::to_string(servo - 1) + " was not taken out within " +
                                std::to_string(wait_seconds) + " s; stopping");
                else
                    print_error("no servo answered within " + std::to_string(wait_seconds) + " s; stopping");
                return Wait::TimedOut;
            case ServoSwapWatch::Verdict::Wait: break;
        }
        if (!pause_unless_interrupted(interrupt, SwapProbeInterval)) return Wait::Interrupted;
    }
}

const char* result_word(const TransferResult& r) {
    if (r.kind == ResultSuccess) return "ok";
    return r.reason.step == FailedStep::Cancelled ? "cancelled" : "failed";
}

}  // namespace

int run_write_repeat(const PortArgs& args, const std::string& file, const WriteOptions& options) {
    StopOnInterrupt interrupt(nullptr, StopSignals::AnyEnding);
    const std::unique_ptr<Session> session = session_for(args, options.quiet);
    ConfigBlock block{};
    if (!open_into_editor(file, session->editor(), block, &interrupt)) return not_started(interrupt);
    WriteLog log;
    if (!options.log.empty() && !log.open(options.log)) return ExitUsage;
    if (!open_port(*session)) return ExitUsage;
    const std::string port = session->port().device_path();

    int written = 0, failed = 0;
    bool interrupted = false, stopped_short = false;
    bool servo_in_place = false;
    for (int servo = 1;; ++servo) {
        if (options.repeat && options.yes) {
            const Wait w = wait_for_servo(*session, interrupt, servo_in_place, servo, options.wait_seconds,
                                          options.quiet);
            if (w == Wait::Interrupted) interrupted = true;
            if (w != Wait::Ready) {
                stopped_short = w == Wait::TimedOut && (options.count > 0 || servo == 1);
                break;
            }
        } else if (servo > 1) {
            const Answer a = ask_for_next(interrupt, options.quiet);
            if (a == Answer::Interrupted) interrupted = true;
            if (a != Answer::Next) break;
            // An adapter plugged in again is opened anew.
            session->poll_connection();
        }

        // Every servo gets the file as opened, whatever the last Write showed.
        DecodeBlock(session->editor(), block);
        TransferControl control;
        BenchLogEntry entry;
        entry.servo = servo;
        entry.port = port;
        std::optional<BackupResult> saved;
        control.before_write = [&](const ConfigBlock& before, uint8_t adapter_id) {
            entry.before = before;
            entry.adapter_id = adapter_id;
            if (options.backup.empty()) return;
            // A backup asked for and not made keeps the Write from starting.
            saved = write_backup_file(options.backup, before);
            if (!saved->ok) control.refuse_write(saved->problem);
        };
        interrupt.watch(&control);
        const TransferResult result = session->write_config(&control);
        interrupt.watch(nullptr);
        entry.time = std::chrono::system_clock::now();
        entry.result = result_word(result);
        if (result.kind != ResultSuccess) entry.reason = reason_text(result.reason, LanguageEnglish);
        log.add(entry);

        Output out(options.quiet);
        if (saved && saved->ok)
            out.line("backup of the servo's block: " + shown_text(path_text(saved->file)));
        if (result.kind == ResultSuccess) {
            ++written;
            if (options.repeat) out.line("servo " + std::to_string(servo) + ": written");
        } else if (result.reason.step == FailedStep::Cancelled) {
            interrupted = true;
        } else {
            ++failed;
        }
        const int printed = out.finish();
        if (!options.repeat) {
            const bool logged = log.close() && !session->support_log_lost();
            if (result.kind != ResultSuccess) {
                const int status = report_failure("Write config", result, interrupt.exit_status());
                return interrupted || logged ? status : ExitUsage;
            }
            return logged ? printed : ExitUsage;
        }
        if (result.kind != ResultSuccess && !interrupted)
            report_failure(("servo " + std::to_string(servo) + ": Write config").c_str(), result);
        if (interrupted) break;
        servo_in_place = true;
        if (options.count > 0 && servo >= options.count) break;
    }

    if (interrupted) print_error(std::string("stopped by ") + interrupt.what_stopped());
    Output out(options.quiet);
    out.line(std::to_string(written) + " written, " + std::to_string(failed) + " failed");
    const int printed = out.finish();
    // A log that lost lines is a file that could not be written; so is the
    // support log.
    const bool logged = log.close() && !session->support_log_lost();
    if (interrupted) return interrupt.exit_status();
    if (!logged) return ExitUsage;
    if (failed > 0 || stopped_short) return ExitFailed;
    return printed;
}

int run_compare(const PortArgs& args, const std::string& file, const Printing& printing) {
    TransferControl control;
    const StopOnInterrupt interrupt(&control);
    const std::unique_ptr<Session> session = session_with_file(args, file, interrupt, printing.quiet);
    if (!session) return not_started(interrupt);
    const Session::ServoComparison r = session->compare_with_servo(&control);
    session->port().close();
    if (r.read.kind != ResultSuccess)
        return status_with_log(*session, report_failure("Read config", r.read),
                               r.read.reason.step == FailedStep::Cancelled);

    const WriteComparison& c = r.comparison;
    Output out(printing.quiet);
    if (printing.json) {
        // What diff --json gives for the servo's block and the one the Write
        // leaves, with the binding and the fields kept besides.
        Json doc = Json::object(), fields = Json::object(), bytes = Json::object(), kept = Json::array();
        for (const FieldChange& change : c.changes) {
            Json value = change_json(field_json(*change.field, change.servo),
                                     field_json(*change.field, change.written));
            if (change.field->kind == FieldControlKind::ServoKind)
                doc["servo_kind"] = std::move(value);
            else
                fields[change.field->field] = std::move(value);
        }
        doc["fields"] = std::move(fields);
        if (c.binds) doc["adapter_id"] = change_json(hex2(c.servo_binding), hex2(c.adapter_id));
        for (const HiddenChange& h : c.hidden)
            bytes[std::to_string(h.byte)] = change_json(hex2(h.servo), hex2(h.written));
        doc["bytes"] = std::move(bytes);
        for (const FieldControl* f : c.kept) kept.push_back(f->field);
        doc["kept"] = std::move(kept);
        print_json(out, doc);
    } else {
        for (const FieldChange& change : c.changes)
            out.line(std::string(change.field->field) + ": " + change.servo + " -> " + change.written);
        if (c.binds) out.line("adapter_id: " + hex2(c.servo_binding) + " -> " + hex2(c.adapter_id));
        for (const HiddenChange& h : c.hidden)
            out.line("byte " + std::to_string(h.byte) + ": " + hex2(h.servo) + " -> " + hex2(h.written));
        if (c.changes_nothing()) out.line("A Write would change nothing.");
        if (!c.kept.empty()) {
            std::string kept = "not compared, since a Write keeps the servo's own:";
            for (const FieldControl* f : c.kept) kept += std::string(" ") + f->field;
            out.line(kept);
        }
    }
    const int printed = out.finish();
    if (printed != ExitOk) return printed;
    return status_with_log(*session, c.changes_nothing() ? ExitOk : ExitFailed, false);
}

}  // namespace kelvo::cli
