// The session's support log and trace: one line per transfer of any kind,
// and with the trace every byte between a transfer's begins line and its
// result line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/text_util.h"
#include "editor/codec.h"
#include "files/file_io.h"
#include "files/servo_file.h"
#include "session/log_place.h"
#include "session/session.h"
#include "tests/support/fake_adapter.h"
#include "tests/support/fake_serial.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using Answer = testing::SimulatedAdapter::Answer;
using testing::ScopedEnv;

// A line without its time, the first word.
std::string untimed(const std::string& line) { return line.substr(line.find(' ') + 1); }

// Gives each test a session over a fake serial device that a simulated adapter answers, with its
// log and trace in a temporary folder. A test calls make() first, since fake and session are null
// until then.
class SessionLogTest : public ::testing::Test {
protected:
    Session& make(bool traced) {
        SessionOptions options;
        options.ports_parent = dir.path;
        options.log_file = log;
        if (traced) options.trace = trace;
        options.program = "kelvo-cli";
        // Keeps each report in order, so a test can check both how often the session spoke and
        // which file it named.
        options.log_lost = [this](const FileProblem& p) { told.push_back(p); };
        auto device = std::make_unique<FakeSerial>();
        // The plain pointer is taken before the move, because the session owns the device from
        // then on.
        fake = device.get();
        options.device = std::move(device);
        session = std::make_unique<Session>(std::move(options));
        session->start();
        adapter.attach(*fake);
        // The poll is what opens the port, so the adapter has to be attached by now. With tracing
        // on, the opening becomes the first line of the trace.
        EXPECT_TRUE(session->poll_connection().connected);
        return *session;
    }

    // Stands before log and trace because their initialisers use it, and members are initialised
    // in the order they are declared.
    testing::TempDir dir{"session-log"};
    fs::path log = dir / "state" / "kelvo.log";
    fs::path trace = dir / "state" / "kelvo-trace.log";
    // Owned by the session: it dangles once the session is reset, until make() sets it again.
    FakeSerial* fake = nullptr;
    testing::SimulatedAdapter adapter;
    std::unique_ptr<Session> session;
    std::vector<FileProblem> told;  // what log_lost was told
};

// A log or a trace that cannot be written never stops a transfer: the
// session says so once for each file, naming it, and remembers it (for
// kelvo-cli's exit status). A file that can be written is told nothing.
TEST_F(SessionLogTest, ALineThatCannotBeWrittenIsToldOncePerFile) {
    struct Case {
        const char* what;
        bool log_blocked, trace_blocked;
    } cases[] = {
        {"both written", false, false},
        {"the log cannot be written", true, false},
        {"the trace cannot be written", false, true},
        {"neither can be written", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old session has to be gone before the folder is removed. A closing line written
        // later could bring the trace file back, and create_directories fails where a plain file
        // has the name. Leaving it to make() would be too late, as that destroys the old session
        // only after building the new one.
        session.reset();  // the last one's closing is traced too
        fs::remove_all(dir / "state");
        told.clear();
        // A folder in a file's place: nothing can be appended to it.
        if (c.log_blocked) fs::create_directories(log);
        if (c.trace_blocked) fs::create_directories(trace);
        Session& s = make(true);
        // Two transfers run so that a second failed line for the same file would show up as an
        // extra entry in told.
        EXPECT_EQ(s.read_config().kind, ResultSuccess);
        EXPECT_EQ(s.write_config().kind, ResultSuccess);
        EXPECT_EQ(s.support_log_lost(), c.log_blocked);
        EXPECT_EQ(s.trace_lost(), c.trace_blocked);
        std::vector<FileProblem> expected;
        // The trace's problem is expected first: opening the port already writes to the trace,
        // while the log gets its first line from the first transfer. Opening a folder for writing
        // gives EISDIR.
        if (c.trace_blocked)
            expected.push_back({FileStep::WriteTrace, FileWhy::Errno, path_text(trace), EISDIR, 0});
        if (c.log_blocked)
            expected.push_back({FileStep::WriteLog, FileWhy::Errno, path_text(log), EISDIR, 0});
        EXPECT_EQ(told, expected);
        if (!c.log_blocked) {
            // One line for the Read and one for the Write; the opening of the port goes to the
            // trace alone.
            EXPECT_EQ(testing::lines_of_file(log).size(), 2u);
        }
    }
}

TEST_F(SessionLogTest, EveryTransferAddsOneLine) {
    Session& s = make(false);
    const std::string device = s.port().device_path();
    const fs::path backup = dir / "backup.svo";
    ASSERT_TRUE(replace_servo_file(path_text(backup), ReferenceBlock).ok);

    ASSERT_EQ(s.read_config().kind, ResultSuccess);
    ASSERT_EQ(s.write_config().kind, ResultSuccess);
    ASSERT_EQ(s.init_config().kind, ResultSuccess);
    ASSERT_EQ(s.compare_with_servo().read.kind, ResultSuccess);
    ASSERT_EQ(s.restore_backup(backup).kind, ResultSuccess);
    // The node address shows on the CAN board only: another adapter, and a
    // servo bound to none (the Restore bound this one to adapter 05).
    ASSERT_TRUE(s.take_node_address_text("1A"));
    // No poll follows: the next transfer takes the new board by itself, as its line with board=can
    // and node=1A shows.
    s.select_board(2);
    adapter.adapter_id = 0x3C;
    // Byte 29 holds the id of the adapter the servo is bound to.
    adapter.servo[29] = 0x00;
    ASSERT_EQ(s.read_config().kind, ResultSuccess);
    // Failures: before the identity (none to name), and after it.
    s.select_board(1);
    // With no reply at all the adapter's id is never learnt, so the line has adapter=- and the
    // reason says that nothing was written.
    adapter.answer = [](int, const testing::Bytes&) { return Answer::Silent; };
    EXPECT_EQ(s.write_config().kind, ResultFailure);
    // Refuses the initialisation message, code 0x31, and answers the rest as usual. The id is
    // therefore known by the time the transfer fails, and the line names adapter 3C.
    adapter.answer = [](int, const testing::Bytes& m) {
        return m[1] == 0x31 ? Answer::Refuse : Answer::Normal;
    };
    EXPECT_EQ(s.init_config().kind, ResultFailure);
    // A backup that cannot be read never reaches the adapter: no line.
    EXPECT_EQ(s.restore_backup(dir / "missing.svo").kind, ResultFailure);

    const std::string at = "port=COM1 device=" + device;
    // Nine transfers were asked for and eight lines are expected, in the order of the calls: the
    // restore from the missing file leaves none.
    const std::vector<std::string> expected = {
        "kelvo-cli read " + at + " board=pwm adapter=05 result=ok",
        "kelvo-cli write " + at + " board=pwm adapter=05 result=ok",
        "kelvo-cli init " + at + " board=pwm adapter=05 result=ok",
        "kelvo-cli compare " + at + " board=pwm adapter=05 result=ok",
        "kelvo-cli restore " + at + " board=pwm adapter=05 result=ok",
        "kelvo-cli read " + at + " board=can node=1A adapter=3C result=ok",
        "kelvo-cli write " + at +
            " board=rs485 adapter=- result=failed reason=\"the adapter does not answer: no reply to the "
            "status "
            "request; nothing was written\"",
        "kelvo-cli init " + at +
            " board=rs485 adapter=3C result=failed reason=\"the initialisation failed: the adapter refused "
            "the initialisation message (3 attempts); the adapter refused the block every time it was sent, "
            "so "
            "the servo holds its old block\"",
    };
    const std::vector<std::string> lines = testing::lines_of_file(log);
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(untimed(lines[i]), expected[i]);
        // Looks at the first two digits of the year only, as the rest of the time differs from run
        // to run.
        EXPECT_EQ(lines[i].compare(0, 2, "20"), 0) << "the time comes first: " << lines[i];
    }
    EXPECT_FALSE(fs::exists(trace)) << "no trace unless asked for";
}

TEST_F(SessionLogTest, TheTraceHoldsEveryFrameOfEachTransfer) {
    Session& s = make(true);
    // Drops whatever connecting may have sent, so that writes() returns the Read's frames and
    // nothing else.
    fake->clear_written();
    ASSERT_EQ(s.read_config().kind, ResultSuccess);
    const std::vector<std::vector<uint8_t>> frames = fake->writes();

    const std::vector<std::string> lines = testing::lines_of_file(trace);
    // The least a trace can hold here is the opening, the begins line and the result line.
    ASSERT_GE(lines.size(), 3u);
    const std::string at = "kelvo-cli read port=COM1 device=" + s.port().device_path() + " board=pwm";
    // The opening of the port, then the transfer.
    size_t begins = 0;
    while (begins < lines.size() && untimed(lines[begins]) != at + " begins") ++begins;
    ASSERT_LT(begins, lines.size()) << "no begins line";
    EXPECT_EQ(untimed(lines[0]), "opened " + s.port().device_path());
    std::vector<std::vector<uint8_t>> sent;
    int received = 0;
    // Runs from the line after the begins line to the one before the last, which is the result
    // line and is checked on its own below.
    for (size_t i = begins + 1; i + 1 < lines.size(); ++i) {
        std::istringstream words(untimed(lines[i]));
        std::string what;
        words >> what;
        std::vector<uint8_t> bytes;
        // Each word after the first is one byte in hex; a value above FF or a word that is not hex
        // fails the test.
        for (std::string hex; words >> hex;) {
            uint32_t value = 0;
            ASSERT_TRUE(parse_hex(hex, 0xFF, value)) << lines[i];
            bytes.push_back(uint8_t(value));
        }
        if (what == "sent") sent.push_back(bytes);
        if (what == "received") ++received;
        EXPECT_TRUE(what == "sent" || what == "received") << lines[i];
    }
    EXPECT_EQ(sent, frames) << "exactly the frames that went out";
    // Holds because the simulated adapter answers every message here; a silent one would leave a
    // sent line without its received line.
    EXPECT_EQ(received, int(sent.size())) << "a reply to each";
    EXPECT_EQ(untimed(lines.back()), at + " adapter=05 result=ok");
    // However many frames the trace shows, the log still gets a single line for the transfer.
    EXPECT_EQ(testing::lines_of_file(log).size(), 1u);
}

TEST_F(SessionLogTest, TracingChangesNothingOnTheLine) {
    std::vector<std::vector<uint8_t>> plain, traced;
    for (bool with_trace : {false, true}) {
        make(with_trace);
        fake->clear_written();
        // The final true commits the edit, so both runs write the same changed block.
        paste_text(session->editor(), session->editor().neutral, "1520", true);
        ASSERT_EQ(session->write_config().kind, ResultSuccess);
        (with_trace ? traced : plain) = fake->writes();
        session.reset();
        // The Write has changed the simulated servo. Putting the reference block back lets the
        // traced run start from the same servo as the plain one, so a difference in frames can
        // only come from tracing.
        adapter.servo = ReferenceBlock;
    }
    // Without this, two empty lists would compare equal and the test would pass with nothing sent.
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(traced, plain);
}

TEST(LogPlace, TheStateFolderHoldsTheLogAndTheTraceWhenAskedFor) {
    // HOME is unset so that it cannot supply a state folder when XDG_STATE_HOME is no use, as in
    // the last part of the test.
    const ScopedEnv trace("KELVO_TRACE", nullptr), state("XDG_STATE_HOME", "/srv/state"),
        home("HOME", nullptr);
    struct Case {
        const char* value;  // of KELVO_TRACE; nullptr for unset
        bool traced;
    };
    // The value is judged as text, not as a number: unset, empty and exactly "0" mean no trace,
    // while "00" asks for one.
    for (const Case c : {Case{nullptr, false}, Case{"", false}, Case{"0", false}, Case{"1", true},
                         Case{"yes", true}, Case{"00", true}}) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        EXPECT_EQ(trace_asked(c.value), c.traced);
        trace.set(c.value);
        const LogPlace place = log_place_for_this_run();
        EXPECT_EQ(place.support_log, fs::path("/srv/state/kelvo/kelvo.log"));
        EXPECT_EQ(place.trace, c.traced ? fs::path("/srv/state/kelvo/kelvo-trace.log") : fs::path());
        EXPECT_EQ(log_place_for_this_run(true).trace, fs::path("/srv/state/kelvo/kelvo-trace.log"))
            << "--trace asks for it whatever the environment says";
    }
    trace.set(nullptr);
    // No state folder to be told: neither.
    state.set("relative");
    // The trace is asked for by argument here, so its empty path comes from the lack of a state
    // folder: a relative XDG_STATE_HOME is not used, and HOME is unset.
    const LogPlace none = log_place_for_this_run(true);
    EXPECT_TRUE(none.support_log.empty());
    EXPECT_TRUE(none.trace.empty());
}

}  // namespace
}  // namespace kelvo
