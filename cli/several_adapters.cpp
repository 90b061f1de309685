// write and init on several adapters at once: every adapter's servo is
// programmed in parallel, one thread per adapter, each thread with a session
// of its own (its port, its probe, identity, binding check and backup, its
// line in the support log), so that four adapters take about the time of
// one. Nothing is printed while the threads run but the few lines a signal
// or a lost log line calls for, each whole; the results are printed once
// every thread has ended, one line per adapter, in the order given.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/text_util.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "cli/standard_streams.h"
#include "device/commands.h"
#include "device/transfer_control.h"
#include "editor/codec.h"
#include "files/bench_log.h"
#include "files/file_io.h"
#include "session/backups.h"
#include "session/session.h"
#include "texts/file_texts.h"
#include "texts/reason_texts.h"

namespace kelvo::cli {

namespace {

// One adapter of the run, with the session that is its alone.
struct Station {
    PortArgs port;
    std::unique_ptr<Session> session;
};

// What one adapter's transfer of a round did.
struct Outcome {
    TransferResult result;
    std::optional<BackupResult> backup;
    // From the Write, just before it wrote: the servo's block and the
    // adapter's identity, for the log.
    std::optional<ConfigBlock> before;
    std::optional<uint8_t> adapter_id;
    std::chrono::system_clock::time_point time;
};

// Tells each lost log line's problem once for the whole run, not once per
// adapter: the sessions share the support log and the trace.
class LostLines {
public:
    void tell(const FileProblem& problem) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!told_.insert(int(problem.step)).second) return;
        print_error(file_problem_text(problem, LanguageEnglish));
    }

private:
    std::mutex mutex_;
    std::set<int> told_;
};

// A session per adapter, each adapter named once. False, after saying why,
// when two name the same device (COM1 and the device it opens, say), which
// two sessions would fight over.
bool make_stations(const std::vector<PortArgs>& ports, bool quiet, const std::shared_ptr<LostLines>& lost,
                   std::vector<Station>& stations) {
    for (const PortArgs& port : ports) {
        // Where the trace goes is said once.
        stations.push_back({port, session_for(port, quiet || !stations.empty(),
                                              [lost](const FileProblem& p) { lost->tell(p); })});
    }
    for (size_t i = 0; i < stations.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            const std::string a = stations[j].session->port().device_path();
            const std::string b = stations[i].session->port().device_path();
            if (a != b && !same_file(utf8_path(a), utf8_path(b))) continue;
            const std::string first = stations[j].port.name(), second = stations[i].port.name();
            std::string why = first;
            if (first == second)
                why += " is given twice";
            else
                why.append(" and ").append(second).append(" are one adapter (").append(b).append(")");
            print_error(why + ": give each adapter once");
            return false;
        }
    return true;
}

// Every port opened before any servo is written, so that a mistake in the
// command line or a missing adapter changes no servo at all. False after
// naming each that cannot be opened.
bool open_every_port(std::vector<Station>& stations) {
    bool all = true;
    for (Station& s : stations) {
        const std::string why = open_port_quietly(*s.session);
        if (why.empty()) continue;
        print_error(why);
        all = false;
    }
    return all;
}

// One round: the block, decoded into each session's editor as the file was
// opened, sent through every adapter at once, each on a thread of its own.
// With a backup folder, each Write first saves its servo's block there.
std::vector<Outcome> run_round(std::vector<Station>& stations, const ConfigBlock& block, Sending sending,
                               const std::string& backup, StopOnInterrupt& interrupt) {
    const size_t n = stations.size();
    std::vector<Outcome> outcomes(n);
    std::vector<std::unique_ptr<TransferControl>> controls;
    std::vector<TransferControl*> watched;
    for (size_t i = 0; i < n; ++i) {
        controls.push_back(std::make_unique<TransferControl>());
        TransferControl& control = *controls.back();
        watched.push_back(&control);
        DecodeBlock(stations[i].session->editor(), block);
        if (sending != Sending::Write) continue;
        // Called on the station's own thread, touching only its own outcome.
        control.before_write = [&outcome = outcomes[i], &port = stations[i].port, &control, &backup](
                                   const ConfigBlock& servo, uint8_t adapter_id) {
            outcome.before = servo;
            outcome.adapter_id = adapter_id;
            if (backup.empty()) return;
            // A backup asked for and not made keeps this Write from starting.
            outcome.backup = save_backup(backup, true, port, servo, adapter_id);
            if (!outcome.backup->ok) control.refuse_write(outcome.backup->problem);
        };
    }
    // Watched before the threads start, so that a signal reaches every
    // transfer, also one that has not begun yet.
    interrupt.watch(watched);
    {
        std::vector<std::jthread> threads;
        threads.reserve(n);
        for (size_t i = 0; i < n; ++i)
            threads.emplace_back([&stations, &outcomes, &controls, sending, i] {
                Session& session = *stations[i].session;
                TransferControl* control = controls[i].get();
                outcomes[i].result =
                    sending == Sending::Write ? session.write_config(control) : session.init_config(control);
                outcomes[i].time = std::chrono::system_clock::now();
            });
    }  // every thread joined
    interrupt.watch(nullptr);
    return outcomes;
}

bool stopped(const Outcome& o) { return o.result.reason.step == FailedStep::Cancelled; }

// "; backup of the servo's block: PATH" when the Write kept one.
std::string backup_note(const Outcome& o) {
    if (!o.backup || !o.backup->ok) return {};
    return "; backup of the servo's block: " + shown_text(path_text(o.backup->file));
}

// The round's result lines, in the order the adapters were given: a success
// on standard output (unless quiet), a failure on standard error, each
// naming its adapter (and with --repeat the servo's number from first on).
// The count of failures that were no stop by a signal.
int print_round(const std::vector<Station>& stations, const std::vector<Outcome>& outcomes, Sending sending,
                bool repeat, int first, bool quiet) {
    const char* what = sending == Sending::Write ? "Write config" : "Initialize";
    const char* done = sending == Sending::Write ? "written" : "initialized";
    int failed = 0;
    Output out(quiet);
    for (size_t i = 0; i < stations.size(); ++i) {
        const Outcome& o = outcomes[i];
        const std::string who =
            repeat ? "servo " + std::to_string(first + int(i)) + " on " + stations[i].port.name()
                   : stations[i].port.name();
        if (o.result.kind == ResultSuccess) {
            out.line(who + ": " + done + backup_note(o));
            // Each line as it comes, so that a terminal shows them in order
            // among the failures on standard error.
            out.finish();
            continue;
        }
        if (!stopped(o)) ++failed;
        const std::string reason = reason_text(o.result.reason, LanguageEnglish);
        print_error(who + ": " + what + " failed: " + (reason.empty() ? "no reason given" : reason) +
                    backup_note(o));
    }
    return failed;
}

enum class Wait { Ready, TimedOut, Interrupted };

// --yes: probes every adapter in turn until each has its next servo in and
// answering (a ServoSwapWatch each, under one time limit). An adapter
// unplugged with its servo is opened again by the poll once it is back.
Wait wait_for_servos(std::vector<Station>& stations, StopOnInterrupt& interrupt, bool in_place,
                     int wait_seconds, bool quiet) {
    Output out(quiet);
    out.line(in_place ? "take the servos out and put the next ones in (waiting up to " +
                            std::to_string(wait_seconds) + " s)"
                      : "waiting for a servo on each adapter (up to " + std::to_string(wait_seconds) + " s)");
    out.finish();
    const auto start = std::chrono::steady_clock::now();
    std::vector<ServoSwapWatch> watches(stations.size(),
                                        ServoSwapWatch(in_place, std::chrono::seconds(wait_seconds), start));
    std::vector<bool> ready(stations.size(), false);
    for (;;) {
        bool all = true, timed_out = false;
        for (size_t i = 0; i < stations.size(); ++i) {
            if (ready[i]) continue;
            Session& session = *stations[i].session;
            TransferControl control;
            interrupt.watch(&control);
            session.poll_connection();
            const bool answered = ProbeDevice(session.port(), nullptr, &control);
            interrupt.watch(nullptr);
            if (interrupt.interrupted()) return Wait::Interrupted;
            const bool waiting_for_removal = watches[i].waiting_for_removal();
            switch (watches[i].observe(answered, std::chrono::steady_clock::now())) {
                case ServoSwapWatch::Verdict::Ready: ready[i] = true; break;
                case ServoSwapWatch::Verdict::TimedOut:
                    print_error(stations[i].port.name() + ": " +
                                (waiting_for_removal && watches[i].waiting_for_removal()
                                     ? "the servo was not taken out"
                                     : "no servo answered") +
                                " within " + std::to_string(wait_seconds) + " s; stopping");
                    timed_out = true;
                    break;
                case ServoSwapWatch::Verdict::Wait: all = false; break;
            }
        }
        if (timed_out) return Wait::TimedOut;
        if (all) return Wait::Ready;
        if (!pause_unless_interrupted(interrupt, SwapProbeInterval)) return Wait::Interrupted;
    }
}

}  // namespace

int run_on_several_adapters(const std::vector<PortArgs>& ports, const ServoSource& source, Sending sending,
                            const WriteOptions& options) {
    StopOnInterrupt interrupt(nullptr, StopSignals::AnyEnding);
    const auto lost = std::make_shared<LostLines>();
    std::vector<Station> stations;
    if (!make_stations(ports, options.quiet, lost, stations)) return ExitUsage;
    // The file is read once (it may be standard input) and opened as the
    // window opens it into every session's editor.
    ConfigBlock block{};
    {
        Editor opened;
        if (!open_into_editor(source, opened, block, &interrupt)) return not_started(interrupt);
    }
    // Every backup goes into one folder, which is made now, so that one that
    // cannot be made stops the run before anything is written.
    if (!options.backup.empty()) {
        std::error_code ec;
        if (!backup_is_folder(options.backup) && std::filesystem::exists(utf8_path(options.backup), ec)) {
            print_error("with several adapters, --backup names a folder, and " + options.backup +
                        " is a file");
            return ExitUsage;
        }
        if (const int err = make_private_folders(utf8_path(options.backup)); err != 0) {
            print_error(file_problem_text({FileStep::MakeFolder, FileWhy::Errno, options.backup, err, 0},
                                          LanguageEnglish));
            return ExitUsage;
        }
    }
    WriteLog log;
    if (!options.log.empty() && !log.open(options.log)) return ExitUsage;
    if (!open_every_port(stations)) return ExitUsage;

    const bool repeat = options.repeat;
    int written = 0, failed = 0, servo = 1;
    bool interrupted = false, stopped_short = false;
    for (int round = 1;; ++round) {
        if (repeat && options.yes) {
            const Wait w =
                wait_for_servos(stations, interrupt, round > 1, options.wait_seconds, options.quiet);
            if (w == Wait::Interrupted) interrupted = true;
            if (w != Wait::Ready) {
                stopped_short = w == Wait::TimedOut && (options.count > 0 || round == 1);
                break;
            }
        } else if (round > 1) {
            const Answer a = ask_for_next(interrupt, options.quiet, NextServosQuestion);
            if (a == Answer::Interrupted) interrupted = true;
            if (a != Answer::Next) break;
            // An adapter plugged in again is opened anew.
            for (Station& s : stations) s.session->poll_connection();
        }

        const std::vector<Outcome> outcomes = run_round(stations, block, sending, options.backup, interrupt);
        for (size_t i = 0; i < stations.size(); ++i) {
            const Outcome& o = outcomes[i];
            if (o.result.kind == ResultSuccess) ++written;
            if (stopped(o)) interrupted = true;
            if (!log.is_open()) continue;
            BenchLogEntry entry;
            entry.time = o.time;
            entry.servo = servo + int(i);
            entry.port = stations[i].session->port().device_path();
            entry.adapter_id = o.adapter_id;
            entry.before = o.before;
            entry.result = result_word(o.result);
            if (o.result.kind != ResultSuccess) entry.reason = reason_text(o.result.reason, LanguageEnglish);
            log.add(entry);
        }
        failed += print_round(stations, outcomes, sending, repeat, servo, options.quiet);
        servo += int(stations.size());
        if (!repeat || interrupted) break;
        if (options.count > 0 && round >= options.count) break;
    }
    for (Station& s : stations) s.session->port().close();

    int printed = ExitOk;
    if (repeat) {
        if (interrupted) print_error(std::string("stopped by ") + interrupt.what_stopped());
        Output out(options.quiet);
        out.line(std::to_string(written) + " written, " + std::to_string(failed) + " failed");
        printed = out.finish();
    }
    // A log that lost lines is a file that could not be written; so is the
    // support log.
    bool logged = log.close();
    for (const Station& s : stations) logged = logged && !s.session->support_log_lost();
    if (interrupted) return interrupt.exit_status();
    if (!logged) return ExitUsage;
    if (failed > 0 || stopped_short) return ExitFailed;
    return printed;
}

}  // namespace kelvo::cli
