// kelvo-cli in a pipe: "-" for standard input where a file is read and for
// standard output where one is written, and encode --strict, which writes
// nothing when a value would be stored other than given.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/cli_run.h"
#include "tests/integration/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Runs kelvo-cli with input as its standard input.
CliRun run_with_input(const TempDir& dir, const std::vector<std::string>& args, const std::string& input) {
    // input is the path of a file that start_cli opens as descriptor 0, not the text itself.
    return finish_cli(dir, start_cli(dir, args, input));
}

// Built from a range and not from a C string, so zero bytes within the block are kept and
// compared.
std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(CliStreams, ServoFilesAndValuesGoThroughStandardInputAndOutput) {
    TempDir dir;
    const std::vector<std::string> gyro = {"encode", "servo_kind=gyro", "boost=1235", "neutral=700", "-o"};
    std::vector<std::string> args = gyro;
    args.push_back(dir / "gyro.svo");
    const CliRun to_file = run_cli(dir, args);
    ASSERT_EQ(to_file.status, 0) << to_file.err;
    args.back() = "-";
    const CliRun to_output = run_cli(dir, args);
    EXPECT_EQ(to_output.status, 0);
    EXPECT_EQ(to_output.out, as_text(file_bytes(dir / "gyro.svo"))) << "the 32 bytes, and nothing else";
    EXPECT_EQ(to_output.err, to_file.err) << "what was stored otherwise is still said";
    put(dir / "piped.svo", to_output.out);

    // show -, as show FILE; also as JSON.
    for (const bool json : {false, true}) {
        std::vector<std::string> show = {"show"};
        if (json) show.push_back("--json");
        show.push_back(dir / "gyro.svo");
        const CliRun from_file = run_cli(dir, show);
        show.back() = "-";
        const CliRun from_input = run_with_input(dir, show, dir / "gyro.svo");
        EXPECT_EQ(from_input.status, 0) << from_input.err;
        EXPECT_EQ(from_input.out, from_file.out);
    }

    // encode --values - (what show printed) and --from -.
    const std::string listing = run_cli(dir, {"show", dir / "gyro.svo"}).out;
    put(dir / "gyro.txt", listing);
    CliRun r = run_with_input(dir, {"encode", "--values", "-", "-o", dir / "back.svo"}, dir / "gyro.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file_bytes(dir / "back.svo"), file_bytes(dir / "gyro.svo"));
    r = run_with_input(dir, {"encode", "--from", "-", "neutral=720", "-o", "-"}, dir / "gyro.svo");
    EXPECT_EQ(r.status, 0) << r.err;
    put(dir / "moved.svo", r.out);
    EXPECT_EQ(listed(run_cli(dir, {"show", dir / "moved.svo"}).out, "neutral"), "720");
    EXPECT_EQ(listed(run_cli(dir, {"show", dir / "moved.svo"}).out, "boost"), "1238");

    // diff - B, as diff A B.
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "default.svo"}).status, 0);
    const CliRun files = run_cli(dir, {"diff", dir / "default.svo", dir / "gyro.svo"});
    r = run_with_input(dir, {"diff", "-", dir / "gyro.svo"}, dir / "default.svo");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, files.out);
}

TEST(CliStreams, StandardInputIsRefusedAsAServoFileOfAnotherSize) {
    TempDir dir;
    struct Case {
        Bytes input;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{}, "kelvo-cli: standard input holds 0 bytes; a servo file holds exactly 32 bytes\n"},
        {Bytes(31, 0), "kelvo-cli: standard input holds 31 bytes; a servo file holds exactly 32 bytes\n"},
        {Bytes(33, 0),
         "kelvo-cli: standard input holds more than 32 bytes; a servo file holds exactly 32 bytes\n"},
        {Bytes(5000, 0),
         "kelvo-cli: standard input holds more than 32 bytes; a servo file holds exactly 32 bytes\n"},
    };
    for (const Case& c : cases) {
        put(dir / "input", c.input);
        const CliRun r = run_with_input(dir, {"show", "-"}, dir / "input");
        EXPECT_EQ(r.status, 2) << c.input.size();
        EXPECT_EQ(r.err, c.says);
        EXPECT_EQ(r.out, "");
    }
}

// Whether the program pid blocks signal now: it has set up its handling of
// it (cli/interrupt.h), from /proc/PID/status's SigBlk mask.
bool blocks(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// A servo file on standard input is read only as far as one can go, so an
// endless stream ends at once; and while kelvo-cli waits for one (a pipe or
// a FIFO whose writer sends nothing more, a terminal where nothing is
// typed), a signal ends the wait at once with the signal's status, before
// anything is sent. compare takes only Ctrl+C; SIGTERM and SIGHUP end it
// as they end any program.
TEST(CliStreams, AWaitForStandardInputEndsOnASignal) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "a.svo"}).status, 0);
    // The adapter's port: a terminal nobody answers on, so that anything
    // sent to it stays there to be seen.
    int adapter = -1, adapter_side = -1;
    char adapter_name[64];
    ASSERT_EQ(::openpty(&adapter, &adapter_side, adapter_name, nullptr, nullptr), 0);
    ::fcntl(adapter, F_SETFL, O_NONBLOCK);
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    enum class Input { OpenPipe, Zero, Fifo, Terminal };
    const struct {
        Input input;
        const char* what;
    } inputs[] = {{Input::OpenPipe, "a pipe that stays open, 5 bytes in it"},
                  {Input::Zero, "/dev/zero"},
                  {Input::Fifo, "a FIFO that stays open, 32 bytes in it"},
                  {Input::Terminal, "a terminal where nothing is typed"}};
    const struct {
        const char* command;
        bool takes_every_signal;
    } commands[] = {{"write", true}, {"init", true}, {"restore", true}, {"compare", false}};
    const struct {
        int signal;
        const char* name;
    } signals[] = {{SIGINT, "Ctrl+C"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

    for (const auto& in : inputs)
        for (const auto& command : commands)
            for (const auto& sig : signals) {
                SCOPED_TRACE(std::string(command.command) + " - from " + in.what + ", " + sig.name);
                int writer = -1, terminal = -1;
                std::string input;
                switch (in.input) {
                    case Input::OpenPipe: {
                        int p[2];
                        ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
                        ASSERT_EQ(::write(p[1], "12345", 5), 5);
                        writer = p[1];
                        terminal = p[0];  // kept open until the run ends, as /dev/fd/N names it
                        input = "/dev/fd/" + std::to_string(p[0]);
                        break;
                    }
                    case Input::Zero: input = "/dev/zero"; break;
                    case Input::Fifo:
                        // Read and write: the open never waits, and the FIFO
                        // has a writer for as long as the run.
                        writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
                        ASSERT_GE(writer, 0);
                        ASSERT_EQ(::write(writer, Bytes(32, 0).data(), 32), 32);
                        input = fifo;
                        break;
                    case Input::Terminal: {
                        int side = -1;
                        char name[64];
                        ASSERT_EQ(::openpty(&writer, &side, name, nullptr, nullptr), 0);
                        terminal = side;
                        input = name;
                        break;
                    }
                }
                const pid_t cli = start_cli(dir, {command.command, "--device", adapter_name, "-"}, input);
                ASSERT_GT(cli, 0);
                const auto started = std::chrono::steady_clock::now();
                // Once it has set up its handling of Ctrl+C (or has ended).
                while (!blocks(cli, SIGINT) &&
                       std::chrono::steady_clock::now() - started < std::chrono::seconds(5) &&
                       fs::exists("/proc/" + std::to_string(cli) + "/status"))
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                const auto sent = std::chrono::steady_clock::now();
                ::kill(cli, sig.signal);
                const CliRun r = finish_cli(dir, cli);
                EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(500));
                if (in.input == Input::Zero) {
                    EXPECT_EQ(r.status, 2) << r.err;
                    EXPECT_EQ(r.err,
                              "kelvo-cli: standard input holds more than 32 bytes; a servo file holds "
                              "exactly 32 bytes\n");
                } else {
                    EXPECT_EQ(r.status, 128 + sig.signal) << r.err;
                    if (command.takes_every_signal || sig.signal == SIGINT) {
                        EXPECT_EQ(r.err, std::string("kelvo-cli: stopped by ") + sig.name +
                                             " while waiting for standard input\n");
                    }
                }
                EXPECT_EQ(r.out, "");
                char got[64];
                EXPECT_LT(::read(adapter, got, sizeof got), 0) << "nothing was sent";
                if (writer >= 0) ::close(writer);
                if (terminal >= 0) ::close(terminal);
            }
    ::close(adapter);
    ::close(adapter_side);
}

TEST(CliStreams, WhatCannotBeOneStreamIsRefused) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "a.svo"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Two inputs cannot share one stream, and a backup or a log on standard output is refused as
    // well. COM1 need not exist: the exact message shows that the arguments are judged before any
    // port is tried.
    const std::vector<Case> cases = {
        {{"diff", "-", "-"}, "kelvo-cli: A and B cannot both be standard input (-)\n"},
        {{"encode", "--from", "-", "--values", "-", "-o", dir / "x.svo"},
         "kelvo-cli: --from and --values cannot both be standard input (-)\n"},
        {{"write", "--port", "COM1", "--repeat", "-"},
         "kelvo-cli: write --repeat without --yes reads its answers from standard input, which cannot also "
         "hold FILE (-)\n"},
        {{"write", "--port", "COM1", "--backup", "-", "a.svo"},
         "kelvo-cli: write: --backup takes a file, not standard output (-); see kelvo-cli write --help\n"},
        {{"write", "--port", "COM1", "--log", "-", "a.svo"},
         "kelvo-cli: write: --log takes a file, not standard output (-); see kelvo-cli write --help\n"},
    };
    for (const Case& c : cases) {
        // A valid servo file is on standard input, so the refusal cannot be due to what the stream
        // holds.
        const CliRun r = run_with_input(dir, c.args, dir / "a.svo");
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_EQ(r.err, c.says);
        EXPECT_FALSE(fs::exists(dir / "x.svo"));
        EXPECT_FALSE(fs::exists(dir / "-")) << "no file named -";
    }
}

TEST(CliStreams, TransfersReadFromAndWriteToTheStreams) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "servo_kind=gyro", "boost=1500", "-o", dir / "new.svo"}).status, 0);
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--adapter-id", "3C", "--block", dir / "servo.svo", "--save"})) << sim.error;

    CliRun r = run_with_input(dir, {"write", "--device", sim.slave_path, "-"}, dir / "new.svo");
    ASSERT_EQ(r.status, 0) << r.err;
    // compare against the same file checks that the write from standard input reached the servo.
    r = run_with_input(dir, {"compare", "--device", sim.slave_path, "-"}, dir / "new.svo");
    EXPECT_EQ(r.status, 0) << r.out << r.err;

    // read -o -: the block alone on standard output, as read -o FILE saves it.
    const CliRun to_file = run_cli(dir, {"read", "--device", sim.slave_path, "-o", dir / "read.svo"});
    ASSERT_EQ(to_file.status, 0) << to_file.err;
    EXPECT_EQ(listed(to_file.out, "boost"), "1500");
    // With a file as output, standard output carries the field listing; with "-" the block takes
    // its place and the listing must not be mixed in, or the next program in the pipe would get
    // more than 32 bytes.
    const CliRun to_output = run_cli(dir, {"read", "--device", sim.slave_path, "-o", "-"});
    ASSERT_EQ(to_output.status, 0) << to_output.err;
    EXPECT_EQ(to_output.out, as_text(file_bytes(dir / "read.svo")));
    EXPECT_EQ(to_output.err, "");

    r = run_with_input(dir, {"init", "--device", sim.slave_path, "-"}, dir / "read.svo");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(CliStrict, AValueStoredOtherThanGivenWritesNothing) {
    TempDir dir;
    const std::string out = dir / "strict.svo";
    struct Case {
        std::vector<std::string> assignments;
        std::string says;  // "" when it is written
    };
    const std::vector<Case> cases = {
        {{"neutral=1520", "stretch=16", "lock=Y", "dead_band=13"}, ""},
        {{"boost=1235"}, "boost=1235 would be stored as 1225\n"},
        {{"dead_band=13.0", "uncontrolled_time=2"}, ""},
        {{"servo_kind=gyro", "boost=612"}, ""},  // shown as 612 from the 612.5 µs step
        {{"neutral=700"}, "neutral=700 would be stored as 1360\n"},
        {{"servo_kind=gyro", "boost=615"}, "boost=615 would be stored as 612\n"},
        {{"dead_band=20", "pot_sam_times=300"},
         "dead_band=20 would be stored as 13.0\npot_sam_times=300 would be stored as 255\n"},
        {{"uncontrolled_time=2.05"}, "uncontrolled_time=2.05 would be stored as 2.0\n"},
        {{"neutral=abc"}, "neutral=abc would be stored as 1500\n"},
        // Spaces around a number are allowed, as leaving the field allows them.
        {{"neutral= 1450 "}, ""},
        {{"boost= 1237"}, "boost= 1237 would be stored as 1225\n"},
        // The last value given for a field counts.
        {{"neutral=700", "neutral=1500"}, ""},
        {{"neutral=1500", "neutral=700"}, "neutral=700 would be stored as 1360\n"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.assignments) joined += a + " ";
        fs::remove(out);
        std::vector<std::string> args = {"encode", "--strict"};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        args.insert(args.end(), {"-o", out});
        const CliRun r = run_cli(dir, args);
        if (c.says.empty()) {
            EXPECT_EQ(r.status, 0) << joined << r.err;
            EXPECT_EQ(r.err, "") << joined;
            EXPECT_TRUE(fs::exists(out)) << joined;
            continue;
        }
        EXPECT_EQ(r.status, 2) << joined;
        std::string expected;
        for (size_t at = 0, end; (end = c.says.find('\n', at)) != std::string::npos; at = end + 1)
            expected.append("kelvo-cli: ").append(c.says, at, end + 1 - at);
        expected.append("kelvo-cli: --strict: nothing written to ").append(out).append("\n");
        EXPECT_EQ(r.err, expected) << joined;
        EXPECT_FALSE(fs::exists(out)) << joined;
    }

    // What show prints of a file is given back as it is, strictly too.
    ASSERT_EQ(run_cli(dir, {"encode", "servo_kind=gyro", "boost=1235", "lock=Y", "-o", dir / "g.svo"}).status,
              0);
    const std::string listing = run_cli(dir, {"show", dir / "g.svo"}).out;
    put(dir / "g.txt", listing);
    const CliRun back = run_cli(dir, {"encode", "--strict", "--values", dir / "g.txt", "-o", out});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(file_bytes(out), file_bytes(dir / "g.svo"));
}

}  // namespace
}  // namespace kelvo
