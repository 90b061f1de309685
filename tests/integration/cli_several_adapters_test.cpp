// kelvo-cli write and init on several adapters at once, each a simulator on
// a pseudo-terminal of its own: every servo holds the file, a failing
// adapter is named while the others are written, four take not much longer
// than one, the backups go into one folder by adapter, write --repeat goes
// round by round, and a signal stops what has not begun writing.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/cli_run.h"
#include "tests/integration/sim_process.h"
#include "tests/support/scoped_env.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using namespace test;  // the kelvo-cli helpers of cli_run.h

std::string hex_id(int id) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", id);
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Simulated adapters, the first of identity 11, the next 12 and so on, each
// with its servo's block in servo<i>.svo of dir (the old block to begin with)
// and its log in sim<i>.log.
struct Bench {
    const TempDir& dir;
    std::vector<std::unique_ptr<SimProcess>> sims;

    static int id(size_t i) { return 0x11 + int(i); }
    fs::path block(size_t i) const { return dir / ("servo" + std::to_string(i) + ".svo"); }
    fs::path log(size_t i) const { return dir / ("sim" + std::to_string(i) + ".log"); }
    const std::string& device(size_t i) const { return sims[i]->slave_path; }

    // faults[i]: the simulator's own faults for adapter i.
    bool start(const Bytes& old, const std::vector<std::vector<std::string>>& faults) {
        for (size_t i = 0; i < faults.size(); ++i) {
            put(block(i), old);
            sims.push_back(std::make_unique<SimProcess>());
            sims.back()->stderr_path = log(i);
            std::vector<std::string> args = {"--adapter-id", hex_id(id(i)), "--block",
                                             block(i),       "--save",      "--log"};
            args.insert(args.end(), faults[i].begin(), faults[i].end());
            if (!sims.back()->start(args)) {
                ADD_FAILURE() << sims.back()->error;
                return false;
            }
        }
        return true;
    }
    // --device for each, in order.
    std::vector<std::string> devices() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < sims.size(); ++i) out.insert(out.end(), {"--device", device(i)});
        return out;
    }
    // Stops every simulator, so that each has saved its servo's block.
    void stop() {
        for (auto& sim : sims) EXPECT_EQ(sim->stop(), 0);
    }
    // What a Write of file leaves on servo i: bound to its adapter.
    static Bytes written(Bytes file, size_t i) {
        file[29] = uint8_t(id(i));
        return file;
    }
};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class CliSeveralAdapters : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(run_cli(dir, {"encode", "boost=1235", "lock=Y", "-o", dir / "old.svo"}).status, 0);
        ASSERT_EQ(run_cli(dir, {"encode", "neutral=1520", "stretch=8", "-o", dir / "new.svo"}).status, 0);
        old = file_bytes(dir / "old.svo");
        file = file_bytes(dir / "new.svo");
    }
    TempDir dir;
    Bytes old, file;
};

// Every adapter's servo holds the file, bound to that adapter; a failing
// one is named with its reason on standard error while every other is
// written and named on standard output, in the order given.
TEST_F(CliSeveralAdapters, EveryServoHoldsTheFileAndAFailingOneIsNamed) {
    struct Case {
        const char* command;
        std::vector<std::vector<std::string>> faults;
        int failing;         // the adapter that fails, -1 for none
        const char* reason;  // in its line
        bool untouched;      // the failing one's servo keeps its old block
    } cases[] = {
        {"write", {{}, {}, {}, {}}, -1, "", false},
        {"init", {{}, {}, {}, {}}, -1, "", false},
        {"write", {{}, {}, {"--fault", "silent"}, {}}, 2, "the adapter does not answer", true},
        {"init", {{}, {}, {"--fault", "silent"}, {}}, 2, "no reply to the identity request", true},
        // The servo may hold what was written; the Write cannot tell.
        {"write", {{}, {"--fault", "readback:5"}, {}, {}}, 1, "byte 5", false},
    };
    for (const Case& c : cases) {
        const bool write = c.command == std::string("write");
        SCOPED_TRACE(std::string(c.command) + ", failing " + std::to_string(c.failing));
        Bench bench{dir, {}};
        ASSERT_TRUE(bench.start(old, c.faults));
        const CliRun r = run_cli(dir, with(with({c.command}, bench.devices()), {dir / "new.svo"}));
        EXPECT_EQ(r.status, c.failing < 0 ? 0 : 1) << r.err;
        std::string out;
        for (size_t i = 0; i < bench.sims.size(); ++i)
            if (int(i) != c.failing) out += bench.device(i) + (write ? ": written\n" : ": initialized\n");
        EXPECT_EQ(r.out, out);
        if (c.failing >= 0) {
            const std::string head = "kelvo-cli: " + bench.device(size_t(c.failing)) + ": " +
                                     (write ? "Write config" : "Initialize") + " failed: ";
            EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
            EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
        bench.stop();
        for (size_t i = 0; i < bench.sims.size(); ++i) {
            // Initialize sends byte 0 too; a Write keeps the servo's.
            Bytes wanted = Bench::written(file, i);
            if (write) wanted[0] = old[0];
            if (int(i) != c.failing) {
                EXPECT_EQ(file_bytes(bench.block(i)), wanted) << i;
            } else if (c.untouched) {
                EXPECT_EQ(file_bytes(bench.block(i)), old) << i;
            }
        }
    }
}

// Each adapter adds its own line to the support log, and --port and
// --device mix, each line of the output naming the adapter as it was given.
TEST_F(CliSeveralAdapters, PortsAndDevicesMixAndEachAdapterLogsItsTransfer) {
    const fs::path ports = fs::path(KELVO_BIN_DIR) / "ports";
    std::error_code ec;
    const bool made_ports = fs::create_directory(ports, ec);
    ASSERT_TRUE(fs::is_directory(ports)) << ec.message();
    // A number of its own, so that parallel runs do not meet.
    const std::string com = "COM" + std::to_string(1000 + static_cast<int>(::getpid() % 8000));
    const fs::path state = dir / "state";
    {
        SimProcess by_number;
        ASSERT_TRUE(by_number.start({"--adapter-id", "3C", "--link", (ports / com).string()}))
            << by_number.error;
        Bench bench{dir, {}};
        ASSERT_TRUE(bench.start(old, {{}, {}}));
        const testing::ScopedEnv logs("XDG_STATE_HOME", state.c_str());
        const CliRun r = run_cli(dir, {"write", "--device", bench.device(0), "--port", com, "--device",
                                       bench.device(1), dir / "new.svo"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out,
                  bench.device(0) + ": written\n" + com + ": written\n" + bench.device(1) + ": written\n");
        const std::string log = file_text(state / "kelvo" / "kelvo.log");
        EXPECT_EQ(lines_of(log).size(), 3u) << log;
        for (const std::string& expected :
             {"device=" + bench.device(0) + " board=pwm adapter=11 result=ok",
              "port=" + com + " device=" + (ports / com).string() + " board=pwm adapter=3C result=ok",
              "device=" + bench.device(1) + " board=pwm adapter=12 result=ok"})
            EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
    }
    if (made_ports) fs::remove(ports, ec);  // only when empty again
}

// The time a kelvo-cli run takes, from its start to its end.
std::chrono::duration<double> timed(const TempDir& dir, const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    const CliRun r = run_cli(dir, args);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 0) << r.err;
    return took;
}

// Four adapters are written in parallel: the run takes at most 1.5 times
// as long as one Write. Each side is the fastest of three runs, which a
// busy machine slows least; the comparison is made again up to three times
// before it counts as failed, so that a burst of load on a CI machine does
// not decide it.
TEST_F(CliSeveralAdapters, FourTakeAtMostOneAndAHalfTimesOne) {
    Bench bench{dir, {}};
    ASSERT_TRUE(bench.start(old, {{}, {}, {}, {}}));
    const std::vector<std::string> one = {"write", "--device", bench.device(0), dir / "new.svo"};
    const std::vector<std::string> four = with(with({"write"}, bench.devices()), {dir / "new.svo"});
    double best = 1e9;
    for (int attempt = 0; attempt < 3 && best > 1.5; ++attempt) {
        std::chrono::duration<double> single{1e9}, several{1e9};
        for (int run = 0; run < 3; ++run) {
            single = std::min(single, timed(dir, one));
            several = std::min(several, timed(dir, four));
        }
        const double ratio = several / single;
        std::printf("one Write %.0f ms, four %.0f ms: %.2f times\n", single.count() * 1000,
                    several.count() * 1000, ratio);
        best = std::min(best, ratio);
    }
    RecordProperty("four_to_one", std::to_string(best));
    EXPECT_LE(best, 1.5);
}

// With several adapters --backup names a folder, made when missing, which
// takes each servo's block as read before its Write, named by the time, the
// adapter and its identity; a file there is refused before anything is sent.
TEST_F(CliSeveralAdapters, BackupsGoIntoOneFolderNamedByAdapter) {
    Bench bench{dir, {}};
    ASSERT_TRUE(bench.start(old, {{}, {}, {}}));
    const fs::path folder = dir / "backups" / "today";
    CliRun r = run_cli(dir, with(with({"write"}, bench.devices()), {"--backup", folder, dir / "new.svo"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> out = lines_of(r.out);
    ASSERT_EQ(out.size(), bench.sims.size()) << r.out;
    for (size_t i = 0; i < bench.sims.size(); ++i) {
        SCOPED_TRACE(i);
        // "/dev/pts/7" is "pts-7".
        std::string part = bench.device(i).substr(std::string("/dev/").size());
        std::replace(part.begin(), part.end(), '/', '-');
        const std::regex line(
            std::regex_replace(bench.device(i), std::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&") +
            ": written; backup of the servo's block: (.*)");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(out[i], m, line)) << out[i];
        const fs::path backup = m[1].str();
        EXPECT_EQ(backup.parent_path(), folder);
        EXPECT_TRUE(std::regex_match(backup.filename().string(),
                                     std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d_" + part +
                                                "_adapter-" + hex_id(Bench::id(i)) + "\\.svo")))
            << backup;
        EXPECT_EQ(file_bytes(backup), old);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);

    put(dir / "a-file.svo", old);
    r = run_cli(dir,
                with(with({"write"}, bench.devices()), {"--backup", dir / "a-file.svo", dir / "old.svo"}));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kelvo-cli: with several adapters, --backup names a folder, and " +
                         (dir / "a-file.svo").string() + " is a file\n");
    bench.stop();
    for (size_t i = 0; i < bench.sims.size(); ++i)
        EXPECT_EQ(file_bytes(bench.block(i)), Bench::written(file, i)) << "the second run wrote nothing";
}

// write --repeat writes every adapter's servo each round, asks for the next
// set, and logs a line per adapter per round with the servo's number
// counting on across the adapters, in the order given.
TEST_F(CliSeveralAdapters, RepeatGoesRoundByRoundAndLogsEachServo) {
    Bench bench{dir, {}};
    ASSERT_TRUE(bench.start(old, {{}, {"--fault", "silent", "--fault-on", "21", "--fault-first", "3"}}));
    put(dir / "answers", std::string("\nq\n"));
    const CliRun r =
        finish_cli(dir, start_cli(dir,
                                  with(with({"write"}, bench.devices()),
                                       {"--repeat", "--log", dir / "bench.csv", dir / "new.svo"}),
                                  dir / "answers"));
    EXPECT_EQ(r.status, 1) << "the second adapter's first Write failed: " << r.err;
    const std::string prompt = "Connect the next servos and press Enter (q to stop)\n";
    EXPECT_EQ(r.out, "servo 1 on " + bench.device(0) + ": written\n" + prompt + "servo 3 on " +
                         bench.device(0) + ": written\n" + "servo 4 on " + bench.device(1) + ": written\n" +
                         prompt + "3 written, 1 failed\n");
    EXPECT_EQ(r.err.rfind("kelvo-cli: servo 2 on " + bench.device(1) + ": Write config failed: ", 0), 0u)
        << r.err;
    EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
    const std::vector<std::string> log = testing::lines_of_file(dir / "bench.csv");
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "time,servo,port,adapter,result,reason,before");
    const struct {
        int servo;
        size_t adapter;
        const char* result;
    } expected[] = {{1, 0, "ok"}, {2, 1, "failed"}, {3, 0, "ok"}, {4, 1, "ok"}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(log[i + 1]);
        const std::string start = std::to_string(expected[i].servo) + "," +
                                  bench.device(expected[i].adapter) + "," +
                                  hex_id(Bench::id(expected[i].adapter)) + "," + expected[i].result + ",";
        EXPECT_NE(log[i + 1].find("," + start), std::string::npos);
    }
    bench.stop();
    for (size_t i = 0; i < bench.sims.size(); ++i)
        EXPECT_EQ(file_bytes(bench.block(i)), Bench::written(file, i));
}

// A signal stops each Write that has not begun writing, at its next pause;
// one that has begun runs to its end. Each is named, and the status is the
// signal's.
TEST_F(CliSeveralAdapters, ASignalStopsEveryWriteThatHasNotBegun) {
    struct Case {
        const char* what;
        int signal;
        int status;
    } cases[] = {{"Ctrl+C", SIGINT, 130}, {"SIGTERM", SIGTERM, 143}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench{dir, {}};
        // The first still reads the servo, slowly; the second writes it slowly.
        ASSERT_TRUE(bench.start(
            old, {{"--fault", "late:90", "--fault-on", "20"}, {"--fault", "late:60", "--fault-on", "21"}}));
        const pid_t cli = start_cli(dir, with(with({"write"}, bench.devices()), {dir / "new.svo"}));
        ASSERT_GT(cli, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (file_text(bench.log(1)).find("write byte 2") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_NE(file_text(bench.log(1)).find("write byte 2"), std::string::npos);
        ASSERT_EQ(file_text(bench.log(0)).find("write byte"), std::string::npos)
            << "the first is still reading";
        ASSERT_EQ(::kill(cli, c.signal), 0);
        const CliRun r = finish_cli(dir, cli);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, bench.device(1) + ": written\n");
        EXPECT_EQ(
            r.err,
            "kelvo-cli: the writes that have begun run to their end, so that no servo is left half written\n"
            "kelvo-cli: " +
                bench.device(0) + ": Write config failed: Cancelled\n");
        bench.stop();
        EXPECT_EQ(file_text(bench.log(0)).find("write byte"), std::string::npos);
        EXPECT_EQ(file_bytes(bench.block(0)), old);
        EXPECT_EQ(file_bytes(bench.block(1)), Bench::written(file, 1));
    }
}

// What cannot work with several adapters is refused before anything is
// sent: a command that takes one, an adapter given twice, a port that
// cannot be opened among others that can.
TEST_F(CliSeveralAdapters, WhatCannotBeDoneOnSeveralSendsNothing) {
    Bench bench{dir, {}};
    ASSERT_TRUE(bench.start(old, {{}, {}}));
    const std::string a = bench.device(0), b = bench.device(1);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"restore", "--device", a, "--device", b, dir / "old.svo"},
         "kelvo-cli: restore: give one adapter: a backup is one servo's block, for that servo alone; see "
         "kelvo-cli restore --help\n"},
        {{"read", "--device", a, "--device", b, "-o", dir / "read.svo"},
         "kelvo-cli: read: give one adapter: read reads one servo; see kelvo-cli read --help\n"},
        {{"compare", "--device", a, "--device", b, dir / "new.svo"},
         "kelvo-cli: compare: give one adapter: compare reads one servo; see kelvo-cli compare --help\n"},
        {{"write", "--device", a, "--device", b, "--device", a, dir / "new.svo"},
         "kelvo-cli: " + a + " is given twice: give each adapter once\n"},
        {{"init", "--device", a, "--device", dir / "no-such-tty", "--device", b, dir / "new.svo"},
         "kelvo-cli: cannot open " + (dir / "no-such-tty").string() + ": no such device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CliRun r = run_cli(dir, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    bench.stop();
    for (size_t i = 0; i < bench.sims.size(); ++i) {
        EXPECT_EQ(file_bytes(bench.block(i)), old);
        EXPECT_EQ(file_text(bench.log(i)).find("] RX "), std::string::npos) << "nothing was sent";
    }
}

}  // namespace
}  // namespace kelvo
