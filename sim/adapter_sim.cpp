// kelvo-adapter-sim: a programming adapter with a servo attached, simulated on
// a pseudo-terminal, so the tool can be tried and tested without hardware.
//
// The first line on stdout is the path of the terminal to point the tool at.
// Everything else (the banner, --log) goes to stderr. SIGINT, SIGTERM and
// SIGHUP end it cleanly: the --link symlink is removed and --save writes the
// block back. SIGUSR1 and SIGUSR2 take the servo out and put one in, as a
// bench fixture swapping servos does.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/language.h"
#include "base/text_util.h"
#include "files/servo_file.h"
#include "sim/adapter_sim_core.h"
#include "texts/file_texts.h"

namespace kelvo::sim {
namespace {

using Clock = std::chrono::steady_clock;

// A partial frame that gets no more bytes for this long is given up, so a
// garbage header claiming a long frame cannot swallow the requests after it.
constexpr auto StaleAfter = std::chrono::milliseconds(30);
// While no one holds the terminal open the master reports a hang-up; look
// again after this long instead of spinning.
constexpr auto HangupRetry = std::chrono::milliseconds(20);
// Replies nobody reads are not kept without bound.
constexpr size_t MaxQueuedBytes = 64 * 1024;

struct SimOptions {
    std::string block_path;
    bool save = false;
    std::string link_path;
    uint8_t adapter_id = 0x05;
    bool bound = false;
    uint8_t bound_id = 0;
    FaultPlan faults;
    bool log = false;
    bool seed_given = false;
    uint64_t seed = 0;
};

// ---- command line ---------------------------------------------------------

const char* HelpFooter =
    "Faults (--fault, repeatable; combine freely):\n"
    "%s"
    "  --fault-first N limits the faults to the first N requests they act on;\n"
    "  --fault-on CC (hex command code, repeatable) limits them to those commands:\n"
    "  10 status, 20 read byte, 21 write byte, 31 initialisation, 32 adapter id;\n"
    "  --fault-byte N (1-31, repeatable) limits them to reads and writes of byte N;\n"
    "  --fault-one-in N lets them act on one request in N of those, drawn from\n"
    "  --seed. --reply-delay MS holds every reply back MS ms, faults or not, as a\n"
    "  slow USB adapter does.\n"
    "\n"
    "The adapter answers frames of mode 1 (PWM), 3 (RS485) and 2 (CAN, with a\n"
    "4-byte identifier word before the message; the reply echoes that word).\n"
    "\n"
    "--log writes every frame to stderr as hex:\n"
    "  [  1.234] RX FE AC ...   a request received from the tool\n"
    "  [  1.234] TX FE AC ...   bytes sent to the tool\n"
    "  [  1.234] -- ...         what the adapter made of a request, dropped garbage\n"
    "\n"
    "Swapping servos, as a bench fixture does: SIGUSR1 takes the servo out\n"
    "(with --save its block is written to the --block file first); the adapter\n"
    "then still answers its identity and refuses everything else. SIGUSR2 puts\n"
    "a servo in whose block is read afresh from the --block file (the\n"
    "reference block without one, or while the file is missing).\n"
    "\n"
    "The first line on stdout is the terminal's path. Exit status: 0 after\n"
    "SIGINT/SIGTERM/SIGHUP, 1 on a runtime error, 2 on a usage error. With\n"
    "--save the block is written back on exit unless the servo is out.\n"
    "\n"
    "Examples:\n"
    "  kelvo-adapter-sim --link ports/COM3 --block bench.svo --save --log\n"
    "  kill -USR1 <pid>; cp next.svo bench.svo; kill -USR2 <pid>   # the next servo\n";

constexpr const char* Program = "kelvo-adapter-sim";
constexpr size_t HelpWidth = 80;
// Where an option's text starts; a longer option and value put it below.
constexpr size_t HelpColumn = 22;

// The help page as kelvo-cli lays its own out: the usage line, the
// description, the options with their texts wrapped at their column (help
// and version last), and the footer as written. Each value is named alone,
// without the parser's annotations; what it takes is in its text.
class SimHelpFormatter : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const override {
        std::string out =
            "Usage: " + name + " [OPTIONS]\n\n" + help_row("", app->get_description(), 0, HelpWidth);
        std::vector<const CLI::Option*> options =
            app->get_options([](const CLI::Option* o) { return !o->get_group().empty(); });
        std::stable_partition(options.begin(), options.end(), [&](const CLI::Option* o) {
            return o != app->get_help_ptr() && o != app->get_version_ptr();
        });
        out += "\nOptions:\n";
        for (const CLI::Option* o : options) {
            std::string left = "  ";
            for (const std::string& n : o->get_snames()) left += "-" + n + ", ";
            left += "--" + o->get_lnames().front();
            if (o->get_items_expected_max() > 0) left += " " + o->get_type_name();
            out += help_row(left, o->get_description(), HelpColumn, HelpWidth);
        }
        return out + "\n" + app->get_footer();
    }
};

// A usage error, as kelvo-cli and kelvo say theirs: one line naming what is
// wrong and where to look.
std::string usage_text(const std::string& what) {
    return std::string(Program) + ": " + what + "; see " + Program + " --help\n";
}

// What the parser found wrong, in words: an option it does not take, an
// argument (it takes none), a value missing.
std::string parse_error_text(const CLI::App& app, const CLI::Error& error) {
    const std::vector<std::string> left = app.remaining(true);
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !left.empty()) {
        const std::string& first = left.front();
        if (first.size() > 1 && first[0] == '-') return usage_text("unknown option '" + first + "'");
        return usage_text("one argument too many: '" + first + "'");
    }
    const std::string message = error.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        const std::string name = message.substr(0, message.find(':'));
        for (const CLI::Option* o : app.get_options())
            if (o->check_name(name)) return usage_text(name + " needs " + o->get_type_name());
    }
    std::string text = message;
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return usage_text(text);
}

// A whole number of decimal digits only, from lowest to highest.
bool whole_number(const std::string& text, uint64_t lowest, uint64_t highest, uint64_t& value) {
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= lowest && value <= highest;
}

// Returns -1 to go on, otherwise the exit status. Every value is taken as
// text and checked here, so that what is wrong with it is said in words.
int parse_options(int argc, char** argv, SimOptions& opts) {
    CLI::App app{"Simulated Kelvo programming adapter with a servo, on a pseudo-terminal."};
    app.name(Program);
    app.formatter(std::make_shared<SimHelpFormatter>());
    app.set_help_flag("-h,--help", "print this help and exit");
    app.failure_message([](const CLI::App* a, const CLI::Error& e) { return parse_error_text(*a, e); });
    std::string adapter_id_text;
    std::string bound_text;
    std::vector<std::string> fault_texts;
    std::vector<std::string> fault_on_texts;
    std::vector<std::string> fault_byte_texts;
    std::string fault_first_text, fault_one_in_text, reply_delay_text, seed_text;

    app.add_option("--block", opts.block_path,
                   "servo block to start from (.svo, 32 bytes; shorter: missing bytes 0; "
                   "missing file: the reference block)")
        ->type_name("FILE");
    app.add_flag("--save", opts.save, "write the block back to the --block file on exit");
    app.add_option("--link", opts.link_path,
                   "also make PATH a symbolic link to the terminal (removed on exit; "
                   "an existing symlink is replaced, any other file is left alone)")
        ->type_name("PATH");
    app.add_option("--adapter-id", adapter_id_text, "the adapter's identity byte, hex (default 05)")
        ->type_name("HH");
    app.add_option("--bound", bound_text,
                   "store HH (hex) as the block's adapter_id (byte 29) at start: a servo bound "
                   "to that adapter")
        ->type_name("HH");
    app.add_option("--fault", fault_texts, "misbehave, see below (repeatable)")
        ->type_name("KIND")
        ->allow_extra_args(false);
    app.add_option("--fault-first", fault_first_text, "faults act on the first N requests only")
        ->type_name("N");
    app.add_option("--fault-on", fault_on_texts, "faults act on this command code only (hex, repeatable)")
        ->type_name("CC")
        ->allow_extra_args(false);
    app.add_option("--fault-byte", fault_byte_texts,
                   "faults act on reads and writes of byte N only, 1 to 31 (repeatable)")
        ->type_name("N")
        ->allow_extra_args(false);
    app.add_option("--fault-one-in", fault_one_in_text,
                   "faults act on one request in N, 1 to 1000000, drawn from --seed")
        ->type_name("N");
    app.add_option("--reply-delay", reply_delay_text,
                   "every reply leaves MS ms after its request, 0 to 60000 (default 0)")
        ->type_name("MS");
    app.add_option(
           "--seed", seed_text,
           "seed of what the faults draw: jitter, double, junk, --fault-one-in (default: from the clock)")
        ->type_name("N");
    app.add_flag("--log", opts.log, "log every frame in both directions on stderr");
    app.set_version_flag("--version", std::string(Program) + " " + KELVO_VERSION,
                         "print the version and exit");

    char footer[4096];
    std::snprintf(footer, sizeof footer, HelpFooter, fault_help());
    app.footer(footer);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }

    auto usage = [](const std::string& message) {
        const std::string text = usage_text(message);
        std::fputs(text.c_str(), stderr);
        return 2;
    };
    if (!adapter_id_text.empty() && !parse_hex_byte(adapter_id_text, opts.adapter_id))
        return usage("--adapter-id takes a hex byte (00 to FF), not '" + adapter_id_text + "'");
    if (!bound_text.empty()) {
        if (!parse_hex_byte(bound_text, opts.bound_id))
            return usage("--bound takes a hex byte (00 to FF), not '" + bound_text + "'");
        opts.bound = true;
    }
    for (const std::string& text : fault_texts) {
        Fault fault;
        std::string error;
        if (!parse_fault(text, fault, error)) return usage("--fault: " + error);
        opts.faults.faults.push_back(fault);
    }
    for (const std::string& text : fault_on_texts) {
        uint8_t code = 0;
        if (!parse_hex_byte(text, code))
            return usage("--fault-on takes a hex command code (00 to FF), not '" + text + "'");
        opts.faults.only_commands.push_back(code);
    }
    uint64_t n = 0;
    for (const std::string& text : fault_byte_texts) {
        if (!whole_number(text, 1, BlockSize - 1, n))
            return usage("--fault-byte takes a byte index from 1 to 31, not '" + text + "'");
        opts.faults.only_bytes.push_back(int(n));
    }
    if (!fault_first_text.empty()) {
        if (!whole_number(fault_first_text, 0, 0x7FFFFFFF, n))
            return usage("--fault-first takes a whole number from 0 up, not '" + fault_first_text + "'");
        opts.faults.first = int(n);
    }
    if (!fault_one_in_text.empty()) {
        if (!whole_number(fault_one_in_text, 1, 1000000, n))
            return usage("--fault-one-in takes a whole number from 1 to 1000000, not '" + fault_one_in_text +
                         "'");
        opts.faults.one_in = int(n);
    }
    if (!reply_delay_text.empty()) {
        if (!whole_number(reply_delay_text, 0, 60000, n))
            return usage("--reply-delay takes a whole number from 0 to 60000, not '" + reply_delay_text +
                         "'");
        opts.faults.reply_delay_ms = int(n);
    }
    if (!seed_text.empty()) {
        if (!whole_number(seed_text, 0, UINT64_MAX, opts.seed))
            return usage("--seed takes a whole number from 0 up, not '" + seed_text + "'");
        opts.seed_given = true;
    }
    if (opts.save && opts.block_path.empty()) return usage("--save works only with --block");
    return -1;
}

// ---- servo files ------------------------------------------------------------

// A missing file starts from the reference block; a short one leaves the
// missing bytes 0.
bool load_block(const std::string& path, ConfigBlock& block, std::string& note, std::string& error) {
    ServoFileExtent extent;
    const FileResult r = read_servo_file_prefix(path, block, &extent);
    if (!r.ok && r.problem.step == FileStep::Open && r.problem.error == ENOENT) {
        block = ReferenceBlock;
        note = path + " does not exist yet; starting from the reference block";
        return true;
    }
    if (!r.ok) {
        error = file_problem_text(r.problem, LanguageEnglish);
        return false;
    }
    note = "block loaded from " + path;
    if (extent.bytes < block.size()) note += " (" + std::to_string(extent.bytes) + " bytes; the rest are 0)";
    if (extent.longer) note += " (longer than 32 bytes; the rest is ignored)";
    return true;
}

// ---- the terminal ---------------------------------------------------------

struct Pty {
    int master = -1;
    int slave = -1;  // held open so the master never sees a hang-up between the tool's sessions
    std::string path;
};

void close_pty(Pty& pty) {
    if (pty.slave >= 0) ::close(pty.slave);
    if (pty.master >= 0) ::close(pty.master);
    pty.slave = pty.master = -1;
}

bool open_pty(Pty& pty, std::string& error) {
    pty.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.master < 0) {
        error = "cannot open a pseudo-terminal: " + errno_text(errno);
        return false;
    }
    char name[256];
    if (::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0 ||
        ::ptsname_r(pty.master, name, sizeof name) != 0) {
        error = "cannot prepare the pseudo-terminal: " + errno_text(errno);
        close_pty(pty);
        return false;
    }
    pty.path = name;
    pty.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.slave < 0) {
        error = "cannot open " + pty.path + ": " + errno_text(errno);
        close_pty(pty);
        return false;
    }
    // Raw 115200 8N1 like the adapter's port, so bytes pass untouched (no
    // echo, no line editing, no CR/LF mapping) even before the tool sets
    // the port up itself.
    termios tio{};
    if (::tcgetattr(pty.slave, &tio) != 0) {
        error = "cannot read the settings of " + pty.path + ": " + errno_text(errno);
        close_pty(pty);
        return false;
    }
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(pty.slave, TCSANOW, &tio) != 0) {
        error = "cannot set " + pty.path + " raw: " + errno_text(errno);
        close_pty(pty);
        return false;
    }
    const int flags = ::fcntl(pty.master, F_GETFL);
    if (flags < 0 || ::fcntl(pty.master, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = "cannot make the pseudo-terminal non-blocking: " + errno_text(errno);
        close_pty(pty);
        return false;
    }
    return true;
}

// ---- the --link symlink -----------------------------------------------------

bool make_link(const std::string& link, const std::string& target, std::string& error) {
    const std::filesystem::path path(link);
    if (path.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) {
            error = "cannot create the folder of " + link + ": " + ec.message();
            return false;
        }
    }
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = link + " exists and is not a symbolic link; not replacing it";
        return false;
    }
    // A new link under a temporary name, renamed over the old one: the path
    // never points nowhere.
    const std::string temp = link + ".tmp-" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    if (::symlink(target.c_str(), temp.c_str()) != 0) {
        error = "cannot create the link " + link + ": " + errno_text(errno);
        return false;
    }
    if (::rename(temp.c_str(), link.c_str()) != 0) {
        error = "cannot create the link " + link + ": " + errno_text(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Removes the link only while it still points at our terminal: another
// simulator may have taken the name over meanwhile.
void remove_link(const std::string& link, const std::string& target) {
    char buffer[4096];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n < 0) return;
    buffer[n] = '\0';
    if (target == buffer) ::unlink(link.c_str());
}

// ---- log --------------------------------------------------------------------

struct Log {
    bool on = false;
    Clock::time_point start = Clock::now();
};

void log_line(const Log& log, const char* tag, const std::string& text) {
    if (!log.on) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - log.start).count();
    char head[32];
    std::snprintf(head, sizeof head, "[%8.3f] %s ", seconds, tag);
    const std::string line = head + text + "\n";
    std::fputs(line.c_str(), stderr);
}

// ---- the serving loop -------------------------------------------------------

struct OutChunk {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
    size_t offset = 0;
    // A doubled reply's copy: it goes out when due, ahead of replies queued
    // before it, and holds back none. Every other chunk keeps its place.
    bool loose = false;
};

// The chunk that goes out next, once due: one half written (its bytes may
// not be cut into), else the first that keeps its place or a loose one
// before it that is due; chunks.size() when none is due yet.
size_t next_chunk(const std::deque<OutChunk>& chunks, Clock::time_point now) {
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].offset > 0) return i;
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].due <= now) return i;
        if (!chunks[i].loose) break;
    }
    return chunks.size();
}

// When the next chunk is due: the earliest of the loose ones up to the
// first that keeps its place, and that one.
Clock::time_point next_due(const std::deque<OutChunk>& chunks) {
    Clock::time_point due = Clock::time_point::max();
    for (const OutChunk& chunk : chunks) {
        if (chunk.offset > 0) return Clock::time_point::min();
        due = std::min(due, chunk.due);
        if (!chunk.loose) break;
    }
    return due;
}

struct Output {
    std::deque<OutChunk> chunks;
    size_t queued = 0;
    bool blocked = false;  // the terminal took no more; wait for POLLOUT
};

void schedule(Output& out, const ReplyPlan& plan, Clock::time_point now, const Log& log) {
    if (!plan.send || plan.bytes.empty()) return;
    if (out.queued + plan.bytes.size() > MaxQueuedBytes) {
        log_line(log, "--", "nobody reads the terminal; reply dropped");
        return;
    }
    // Up to three pieces: the lead by itself, the bytes up to the split, and
    // the rest, each due its gap after the one before.
    const size_t size = plan.bytes.size();
    const size_t lead = plan.lead < size ? plan.lead : 0;
    const size_t split = plan.split_at > lead && plan.split_at < size ? plan.split_at : size;
    auto due = now + std::chrono::milliseconds(plan.delay_ms);
    auto piece = [&](size_t from, size_t to) {
        out.chunks.push_back({due,
                              {plan.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                               plan.bytes.begin() + static_cast<std::ptrdiff_t>(to)}});
    };
    if (lead > 0) {
        piece(0, lead);
        due += std::chrono::milliseconds(plan.lead_gap_ms);
    }
    piece(lead, split);
    if (split < size) {
        due += std::chrono::milliseconds(plan.split_gap_ms);
        piece(split, size);
    }
    out.queued += plan.bytes.size();
    // A doubled reply: the frame once more, after the reply is all out.
    if (!plan.again.empty()) {
        out.chunks.push_back({due + std::chrono::milliseconds(plan.again_gap_ms), plan.again, 0, true});
        out.queued += plan.again.size();
    }
}

// Writes every chunk that is due, in order. Returns false on a hard error.
bool flush_output(Output& out, int master, const Log& log, std::string& error) {
    out.blocked = false;
    while (!out.chunks.empty()) {
        const size_t pick = next_chunk(out.chunks, Clock::now());
        if (pick == out.chunks.size()) return true;
        OutChunk& chunk = out.chunks[pick];
        const ssize_t n =
            ::write(master, chunk.bytes.data() + chunk.offset, chunk.bytes.size() - chunk.offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                out.blocked = true;
                return true;
            }
            if (errno == EIO) {  // no one holds the terminal; the reply has no reader
                out.blocked = true;
                return true;
            }
            error = "write to the terminal failed: " + errno_text(errno);
            return false;
        }
        chunk.offset += static_cast<size_t>(n);
        if (chunk.offset == chunk.bytes.size()) {
            log_line(log, "TX", hex_bytes(chunk.bytes.data(), chunk.bytes.size()));
            out.queued -= chunk.bytes.size();
            out.chunks.erase(out.chunks.begin() + static_cast<std::ptrdiff_t>(pick));
        }
    }
    return true;
}

void log_discarded(const Log& log, std::vector<uint8_t>& discarded) {
    if (discarded.empty()) return;
    log_line(log, "--", "garbage dropped: " + hex_bytes(discarded.data(), discarded.size()));
    discarded.clear();
}

void serve_frames(StreamAssembler& assembler, AdapterState& state, const FaultPlan& faults, Output& out,
                  const Log& log) {
    Request request;
    std::vector<uint8_t> discarded;
    while (take_request(assembler, request, log.on ? &discarded : nullptr)) {
        log_discarded(log, discarded);
        log_line(log, "RX", hex_bytes(request.raw.data(), request.raw.size()));
        const ReplyPlan plan = answer_request(state, faults, request);
        log_line(log, "--", plan.note);
        schedule(out, plan, Clock::now(), log);
    }
    log_discarded(log, discarded);
}

int ms_until(Clock::time_point when, Clock::time_point now) {
    if (when <= now) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    return static_cast<int>(std::min<long long>(ms, 60000));
}

// Runs until a terminating signal arrives; SIGUSR1 and SIGUSR2 go to
// swap_servo. Returns false on a hard error.
bool serve(const Pty& pty, int signal_fd, AdapterState& state, const FaultPlan& faults, const Log& log,
           const std::function<void(int)>& swap_servo, std::string& error) {
    StreamAssembler assembler;
    Output out;
    Clock::time_point last_rx = Clock::now();
    Clock::time_point hangup_until{};
    uint8_t buffer[4096];

    for (;;) {
        const Clock::time_point now = Clock::now();
        int timeout = -1;
        auto consider = [&timeout](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
        if (!out.chunks.empty() && !out.blocked) consider(ms_until(next_due(out.chunks), now));
        if (has_partial(assembler)) consider(ms_until(last_rx + StaleAfter, now));
        const bool watch_master = now >= hangup_until;
        if (!watch_master) consider(ms_until(hangup_until, now));

        pollfd fds[2] = {{signal_fd, POLLIN, 0}, {watch_master ? pty.master : -1, POLLIN, 0}};
        if (out.blocked) fds[1].events |= POLLOUT;
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            error = "poll failed: " + errno_text(errno);
            return false;
        }

        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            if (::read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                const int signo = static_cast<int>(info.ssi_signo);
                if (signo == SIGUSR1 || signo == SIGUSR2) {
                    swap_servo(signo);
                } else {
                    log_line(log, "--", std::string("signal ") + strsignal(signo) + ", stopping");
                    return true;
                }
            }
        }

        bool hangup = false;
        if (fds[1].revents & POLLIN) {
            for (;;) {
                const ssize_t n = ::read(pty.master, buffer, sizeof buffer);
                if (n > 0) {
                    feed_bytes(assembler, buffer, static_cast<size_t>(n));
                    last_rx = Clock::now();
                    serve_frames(assembler, state, faults, out, log);
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && errno == EIO) hangup = true;
                break;  // EAGAIN: all read
            }
        } else if (fds[1].revents & (POLLHUP | POLLERR)) {
            hangup = true;
        }
        if (hangup) hangup_until = Clock::now() + HangupRetry;

        if (has_partial(assembler) && Clock::now() - last_rx >= StaleAfter) {
            std::vector<uint8_t> discarded;
            drop_stale(assembler, log.on ? &discarded : nullptr);
            log_discarded(log, discarded);
            last_rx = Clock::now();  // a frame that starts further on gets its own grace time
            serve_frames(assembler, state, faults, out, log);
        }

        if (!flush_output(out, pty.master, log, error)) return false;
    }
}

int open_signal_fd(std::string& error) {
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGHUP);
    sigaddset(&mask, SIGUSR1);
    sigaddset(&mask, SIGUSR2);
    if (::sigprocmask(SIG_BLOCK, &mask, nullptr) != 0) {
        error = "cannot block signals: " + errno_text(errno);
        return -1;
    }
    const int fd = ::signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0) error = "cannot open a signal descriptor: " + errno_text(errno);
    return fd;
}

int run(int argc, char** argv) {
    SimOptions opts;
    if (const int status = parse_options(argc, argv, opts); status >= 0) return status;

    auto fail = [](const std::string& message) {
        std::fprintf(stderr, "kelvo-adapter-sim: %s\n", message.c_str());
        return 1;
    };

    ::signal(SIGPIPE, SIG_IGN);
    std::string error;
    const int signal_fd = open_signal_fd(error);
    if (signal_fd < 0) return fail(error);

    AdapterState state;
    state.adapter_id = opts.adapter_id;
    state.random = opts.seed_given
                       ? opts.seed
                       : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    std::string block_note = "starting from the reference block";
    if (!opts.block_path.empty() && !load_block(opts.block_path, state.block, block_note, error))
        return fail(error);
    if (opts.bound) set_field(state.block, field::adapter_id, opts.bound_id);

    Pty pty;
    if (!open_pty(pty, error)) return fail(error);
    if (!opts.link_path.empty() && !make_link(opts.link_path, pty.path, error)) {
        close_pty(pty);
        return fail(error);
    }

    std::printf("%s\n", pty.path.c_str());
    std::fflush(stdout);
    std::string where = pty.path;
    if (!opts.link_path.empty()) where += " (linked as " + opts.link_path + ")";
    std::fprintf(stderr, "kelvo-adapter-sim: adapter %02X on %s; %s. Ctrl-C stops it.\n", opts.adapter_id,
                 where.c_str(), block_note.c_str());
    const bool jitter = std::any_of(opts.faults.faults.begin(), opts.faults.faults.end(),
                                    [](const Fault& f) { return f.kind == FaultKind::Jitter; });
    const bool drawn = jitter || opts.faults.one_in > 1 ||
                       std::any_of(opts.faults.faults.begin(), opts.faults.faults.end(), [](const Fault& f) {
                           return f.kind == FaultKind::Jitter || f.kind == FaultKind::Junk ||
                                  (f.kind == FaultKind::Double && f.value == 0);
                       });
    // The seed is told so that a run that went wrong can be repeated.
    if (drawn)
        std::fprintf(stderr, "kelvo-adapter-sim: %sseed %llu\n", jitter ? "jitter " : "",
                     static_cast<unsigned long long>(state.random));

    Log log;
    log.on = opts.log;
    // A servo taken out leaves with its block; the next one brings its own.
    const auto swap_servo = [&](int signo) {
        if (signo == SIGUSR1) {
            if (!state.servo_present) return;
            if (opts.save) {
                const FileResult saved = replace_servo_file(opts.block_path, state.block);
                if (!saved.ok)
                    std::fprintf(stderr, "kelvo-adapter-sim: %s\n",
                                 file_problem_text(saved.problem, LanguageEnglish).c_str());
            }
            state.servo_present = false;
            std::fprintf(stderr, "kelvo-adapter-sim: servo taken out\n");
            return;
        }
        ConfigBlock block = ReferenceBlock;
        std::string note = "the reference block", why;
        if (!opts.block_path.empty() && !load_block(opts.block_path, block, note, why)) {
            std::fprintf(stderr, "kelvo-adapter-sim: %s; the servo stays out\n", why.c_str());
            return;
        }
        state.block = block;
        state.written.fill(false);
        state.servo_present = true;
        std::fprintf(stderr, "kelvo-adapter-sim: a servo put in; %s\n", note.c_str());
    };
    const bool served = serve(pty, signal_fd, state, opts.faults, log, swap_servo, error);

    if (!opts.link_path.empty()) remove_link(opts.link_path, pty.path);
    close_pty(pty);
    ::close(signal_fd);
    int status = served ? 0 : fail(error);
    if (opts.save && state.servo_present) {
        // The file is replaced as a whole, so a crash never leaves it half
        // written.
        const FileResult saved = replace_servo_file(opts.block_path, state.block);
        if (saved.ok)
            std::fprintf(stderr, "kelvo-adapter-sim: block saved to %s\n", opts.block_path.c_str());
        else
            status = fail(file_problem_text(saved.problem, LanguageEnglish));
    }
    return status;
}

}  // namespace
}  // namespace kelvo::sim

int main(int argc, char** argv) {
    try {
        return kelvo::sim::run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvo-adapter-sim: unexpected error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "kelvo-adapter-sim: unexpected error\n");
    }
    return 1;
}
