// kelvo-cli's support log and trace against the simulated adapter: a line
// per transfer in $XDG_STATE_HOME/kelvo/kelvo.log, and with --trace or
// KELVO_TRACE every frame the simulator saw, in kelvo-trace.log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/integration/cli_run.h"
#include "tests/integration/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The words after the first (the time).
std::string untimed(const std::string& line) { return line.substr(line.find(' ') + 1); }

// The hex bytes after the word that starts line (after the time).
std::string bytes_after(const std::string& line, const std::string& word) {
    // A line with no space comes back whole from untimed, because npos + 1 wraps round to 0.
    const std::string rest = untimed(line);
    // The comparison takes in the space after word, so a longer word with the same beginning does
    // not match. "T sent 05 3C" asked for "sent" gives "05 3C"; a line of another kind gives an
    // empty string, which the caller takes as nothing to add.
    return rest.compare(0, word.size() + 1, word + " ") == 0 ? rest.substr(word.size() + 1) : std::string();
}

// The state folder of this test's runs, in place of the user's.
class CliLogTest : public ::testing::Test {
protected:
    // start_cli hands this process's environment to kelvo-cli, so what is set here steers each
    // run. A KELVO_TRACE left over from the user's shell would create the very trace whose absence
    // the first test checks.
    void SetUp() override {
        ::setenv("XDG_STATE_HOME", state.path.c_str(), 1);
        ::unsetenv("KELVO_TRACE");
    }
    // The environment belongs to the whole test process and would reach the runs of later tests.
    void TearDown() override { ::unsetenv("KELVO_TRACE"); }

    TempDir dir{"cli-log"};
    TempDir state{"cli-log-state"};
    // log and trace are built from state and must stay declared after it, as members are
    // initialised in the order of their declaration.
    fs::path log = state / "kelvo" / "kelvo.log";
    fs::path trace = state / "kelvo" / "kelvo-trace.log";
};

TEST_F(CliLogTest, EachTransferAddsALineToTheSupportLog) {
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "servo.svo"}).status, 0);
    ASSERT_EQ(run_cli(dir, {"show", dir / "servo.svo"}).status, 0);
    EXPECT_FALSE(fs::exists(log)) << "files alone are no transfer";
    {
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--adapter-id", "3C"})) << sim.error;
        ASSERT_EQ(run_cli(dir, {"read", "--device", sim.slave_path, "-o", dir / "read.svo"}).status, 0);
        ASSERT_EQ(run_cli(dir, {"write", "--device", sim.slave_path, "--board", "can", "--node", "7",
                                dir / "servo.svo"})
                      .status,
                  0);
        const std::vector<std::string> lines = testing::lines_of_file(log);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(untimed(lines[0]),
                  "kelvo-cli read device=" + sim.slave_path + " board=pwm adapter=3C result=ok");
        EXPECT_EQ(untimed(lines[1]),
                  "kelvo-cli write device=" + sim.slave_path + " board=can node=07 adapter=3C result=ok");
    }
    SimProcess silent;
    ASSERT_TRUE(silent.start({"--fault", "silent"})) << silent.error;
    const CliRun r = run_cli(dir, {"init", "--device", silent.slave_path, dir / "servo.svo"});
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> lines = testing::lines_of_file(log);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(
        untimed(lines[2]),
        "kelvo-cli init device=" + silent.slave_path +
            " board=pwm adapter=- result=failed reason=\"no reply to the identity request; the block was "
            "not sent, so the servo holds its old block\"");
    EXPECT_NE(r.err.find("no reply to the identity request"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(trace)) << "no trace unless asked for";
}

TEST_F(CliLogTest, TheTraceHoldsTheFramesTheAdapterSaw) {
    ASSERT_EQ(run_cli(dir, {"encode", "neutral=1520", "-o", dir / "servo.svo"}).status, 0);
    for (const bool by_environment : {false, true}) {
        SCOPED_TRACE(by_environment ? "KELVO_TRACE=1" : "--trace");
        // lines[0] below must be the first line of this round's trace, not one left from the round
        // before.
        fs::remove(trace);
        SimProcess sim;
        sim.stderr_path = dir / "sim.log";
        ASSERT_TRUE(sim.start({"--log"})) << sim.error;
        std::vector<std::string> args = {"write", "--device", sim.slave_path, dir / "servo.svo"};
        if (by_environment)
            ::setenv("KELVO_TRACE", "1", 1);
        else
            args.insert(args.begin(), "--trace");
        // The variable is cleared right after the run, ahead of the assertion that may leave the
        // test, so that it holds for this run alone.
        const CliRun r = run_cli(dir, args);
        ::unsetenv("KELVO_TRACE");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "kelvo-cli: every byte sent and received goes to " + trace.string() + "\n");
        // The simulator is stopped before its log is read, so that no more lines can follow.
        sim.stop();

        // What the simulator received and sent, frame by frame.
        std::string adapter_got, adapter_sent;
        // The two directions are joined differently. What the adapter received is compared frame
        // by frame, a newline after each; what it sent is joined with spaces, so the bytes must
        // agree but kelvo-cli may have taken them in other portions. The 5 skips "] RX " or "] TX
        // ".
        for (const std::string& line : testing::lines_of_file(dir / "sim.log")) {
            const size_t rx = line.find("] RX "), tx = line.find("] TX ");
            if (rx != std::string::npos) adapter_got += line.substr(rx + 5) + "\n";
            if (tx != std::string::npos) adapter_sent += line.substr(tx + 5) + " ";
        }
        // Without this, two empty strings would pass as equal traces.
        ASSERT_FALSE(adapter_got.empty());
        std::string traced_sent, traced_received;
        const std::vector<std::string> lines = testing::lines_of_file(trace);
        // Opened, begins, the result and closed make four lines, and the indexing below relies on
        // them.
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(untimed(lines[0]), "opened " + sim.slave_path);
        EXPECT_EQ(untimed(lines[1]), "kelvo-cli write device=" + sim.slave_path + " board=pwm begins");
        for (const std::string& line : lines) {
            if (const std::string b = bytes_after(line, "sent"); !b.empty()) traced_sent += b + "\n";
            if (const std::string b = bytes_after(line, "received"); !b.empty()) traced_received += b + " ";
        }
        EXPECT_EQ(traced_sent, adapter_got);
        EXPECT_EQ(traced_received, adapter_sent);
        // The result is logged while the port is still open, so it is the last line but one.
        EXPECT_EQ(untimed(lines[lines.size() - 2]),
                  "kelvo-cli write device=" + sim.slave_path + " board=pwm adapter=05 result=ok");
        EXPECT_EQ(untimed(lines.back()), "closed");
    }
}

// A full disk lets only part of a transfer's line into the support log:
// that part is taken out again, kelvo-cli says the line is lost, and its
// status is 2, as for any file it could not write (the transfer's own
// result is in its output). The next run's line follows the last whole one.
TEST_F(CliLogTest, ALineThatCannotBeWrittenWholeIsTakenOutAndSaid) {
    fs::create_directories(log.parent_path());
    std::string before;
    while (before.size() < 5000)
        before += "2026-05-01T12:00:00+02:00 kelvo-cli read device=/dev/null result=ok\n";
    testing::put(log, before);
    SimProcess sim;
    ASSERT_TRUE(sim.start({})) << sim.error;
    // The user's file size limit just past the log's end, and SIGXFSZ
    // ignored, so that the write past it fails with EFBIG as a full disk
    // fails with ENOSPC.
    const std::vector<std::string> limited = {
        "/bin/sh", "-c",
        "trap '' XFSZ; exec prlimit --fsize=" + std::to_string(before.size() + 40) + " \"$0\" \"$@\""};
    const std::vector<std::string> args = {"read", "--device", sim.slave_path, "-o", dir / "read.svo"};
    const CliRun r = finish_cli(dir, start_cli(dir, args, "/dev/null", limited));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "kelvo-cli: cannot write the support log " + log.string() +
                         ": File too large; lines of this run are missing from it\n");
    EXPECT_EQ(file_bytes(dir / "read.svo").size(), 32u) << "the Read itself succeeded";
    EXPECT_EQ(file_text(log), before) << "nothing of the line that did not fit";

    const CliRun again = run_cli(dir, args);
    EXPECT_EQ(again.status, 0) << again.err;
    const std::string now = file_text(log);
    ASSERT_EQ(now.compare(0, before.size(), before), 0);
    const std::vector<std::string> lines = testing::lines_of_file(log);
    EXPECT_EQ(untimed(lines.back()),
              "kelvo-cli read device=" + sim.slave_path + " board=pwm adapter=05 result=ok");
}

// A trace that cannot be written is said once, naming it, on standard
// error; the transfer and its status are as without a trace.
TEST_F(CliLogTest, ATraceThatCannotBeWrittenIsSaidOnce) {
    fs::create_directories(trace);  // a folder in its place
    SimProcess sim;
    ASSERT_TRUE(sim.start({})) << sim.error;
    const CliRun r = run_cli(dir, {"read", "--trace", "--device", sim.slave_path, "-o", dir / "read.svo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "kelvo-cli: every byte sent and received goes to " + trace.string() +
                         "\nkelvo-cli: cannot write the trace " + trace.string() +
                         ": Is a directory; bytes of this run are missing from it\n");
    EXPECT_EQ(testing::lines_of_file(log).size(), 1u) << "the support log is written all the same";
}

}  // namespace
}  // namespace kelvo
