// The simulated adapter as a program: frames in and out over its
// pseudo-terminal, its faults, its symlink and its servo file.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "device/crc16.h"
#include "editor/config_block.h"
#include "link/frame.h"
#include "tests/integration/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;
using test::SimProcess;
using testing::file_bytes;
namespace fs = std::filesystem;

// The simulator's terminal, opened the plain way, so these tests depend on
// nothing but the frame functions.
struct RawPort {
    // -1 when the open failed. The constructor does not report that itself, so a test checks fd or
    // sees its first write fail.
    int fd = -1;
    explicit RawPort(const std::string& path) {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return;
        // Raw mode keeps the terminal from echoing, buffering by line or translating bytes.
        // Without it, frame bytes such as 0x0A or 0x03 could be changed or taken as control
        // characters.
        termios tio{};
        ::tcgetattr(fd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    ~RawPort() {
        if (fd >= 0) ::close(fd);
    }
    RawPort(const RawPort&) = delete;
    RawPort& operator=(const RawPort&) = delete;

    // The ASSERT ends only this function, not the test that called it. A write cut short counts as
    // a failure, since half a frame would leave the simulator waiting for the rest.
    void write_bytes(const Bytes& bytes) const {
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // got followed by whatever arrives within timeout_ms; returns early once
    // a complete frame (by its length byte) is there.
    Bytes read_reply(int timeout_ms = 2000, Bytes got = {}) const {
        // One deadline covers the whole call. The time left is worked out afresh on each turn, so
        // a trickle of bytes cannot stretch the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            // The bytes in hand are searched before any wait, so a got that is already complete
            // returns at once. The search starts at every offset because noise may come before the
            // header. The bound p + 4 keeps the length byte at p + 3 inside the buffer. A frame
            // takes its length byte plus 6: a 5-byte reply is 11 bytes on the line. The checksum
            // is not looked at here; reply_data leaves that to parse_frame.
            for (size_t p = 0; p + 4 <= got.size(); ++p) {
                if (got[p] == FrameHeader1 && got[p + 1] == FrameHeader2 && got.size() >= p + got[p + 3] + 6u)
                    return got;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) return got;
            pollfd p{fd, POLLIN, 0};
            // A timeout and a poll error both end the wait with what has come so far, so the
            // caller sees an incomplete or empty result rather than a failure.
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) return got;
            uint8_t buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) return got;
            got.insert(got.end(), buffer, buffer + n);
        }
    }
    // Nothing is drained before sending. Bytes still waiting from an earlier request would be read
    // as the start of this reply, so a test that provokes extra replies has to read them off
    // first.
    Bytes exchange(int mode, const Bytes& message, int timeout_ms = 2000) const {
        send(mode, message);
        return read_reply(timeout_ms);
    }
    // Sends without waiting, for tests that look at the line at chosen moments afterwards. If
    // build_frame yields no bytes, the ASSERT leaves this function before anything is written.
    void send(int mode, const Bytes& message) const {
        uint8_t frame[LinkBufferSize];
        const int n = build_frame(mode, message.data(), static_cast<int>(message.size()), frame);
        ASSERT_GT(n, 0);
        write_bytes(Bytes(frame, frame + n));
    }
};

// The data of raw as one reply frame of mode; empty when it is not one.
Bytes reply_data(const Bytes& raw, int mode) {
    uint8_t data[LinkBufferSize];
    const int n = parse_frame(mode, raw.data(), static_cast<int>(raw.size()), LinkBufferSize, data).count;
    return n > 0 ? Bytes(data, data + n) : Bytes{};
}

// A request is four bytes: 0x22, the command code, the index of the block byte, and a value that a
// read leaves at 0. The reply starts with 0x23 and repeats the command code.
Bytes read_cmd(uint8_t i) { return {0x22, 0x20, i, 0x00}; }
Bytes write_cmd(uint8_t i, uint8_t v) { return {0x22, 0x21, i, v}; }
// Asks for the adapter's identity, which comes back in the data byte of the reply. It is 0x05
// unless --adapter-id sets another.
const Bytes IdCmd = {0x22, 0x32, 0x00, 0x00};

// Builds the 37-byte initialisation message: two command bytes, the block from offset 2, and the
// block's CRC in the last two bytes, low byte first. A CRC of 0x1234 would be stored as 34 12.
// Bytes that neither the block nor the CRC covers stay 0. A crc_flip other than 0 spoils the
// checksum while the block stays intact.
Bytes init_message(const ConfigBlock& block, uint16_t crc_flip = 0) {
    Bytes m(37, 0x00);
    m[0] = 0x22;
    m[1] = 0x31;
    std::copy(block.begin(), block.end(), m.begin() + 2);
    const uint16_t crc = static_cast<uint16_t>(Crc16(0, block.data(), BlockSize) ^ crc_flip);
    m[35] = static_cast<uint8_t>(crc & 0xFF);
    m[36] = static_cast<uint8_t>(crc >> 8);
    return m;
}

// The reply to a request that was carried out. The third byte is the status: 0x02 here, 0x00 when
// the request is refused. data holds the byte read or the identity, and stays 0 for a write or an
// initialisation.
Bytes accepted(uint8_t code, uint8_t data = 0) { return {0x23, code, 0x02, data, 0x00}; }

TEST(AdapterSim, AnswersCommandsInEveryBoardMode) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({})) << sim.error;
    RawPort port(sim.slave_path);
    ASSERT_GE(port.fd, 0);

    EXPECT_EQ(reply_data(port.exchange(1, read_cmd(1)), 1), accepted(0x20, 0xD1));
    // Index 0 cannot be read: the reply is well formed, but its status is 0x00.
    EXPECT_EQ(reply_data(port.exchange(1, read_cmd(0)), 1), (Bytes{0x23, 0x20, 0x00, 0x00, 0x00}));
    // Written in mode 3 and read back in mode 1, which shows that the modes work on one and the
    // same block.
    EXPECT_EQ(reply_data(port.exchange(3, write_cmd(7, 0x55)), 3), accepted(0x21));
    EXPECT_EQ(reply_data(port.exchange(1, read_cmd(7)), 1), accepted(0x20, 0x55));
    EXPECT_EQ(reply_data(port.exchange(1, IdCmd), 1), accepted(0x32, 0x05));

    // CAN: the reply echoes the request's identifier word before the reply.
    EXPECT_EQ(reply_data(port.exchange(2, {0x25, 0x00, 0x00, 0x80, 0x22, 0x20, 0x07, 0x00}), 2),
              (Bytes{0x25, 0x00, 0x00, 0x80, 0x23, 0x20, 0x02, 0x55, 0x00}));

    // A pattern that differs from byte to byte, so a block stored at the wrong offset would show:
    // bytes 1, 9 and 31 become 4, 28 and 94.
    ConfigBlock block{};
    for (int i = 0; i < BlockSize; ++i) block[i] = static_cast<uint8_t>(3 * i + 1);
    // One flipped CRC bit must get the message refused. The read of byte 9 that follows still
    // finds the reference value, so no part of the refused block was stored.
    EXPECT_EQ(reply_data(port.exchange(1, init_message(block, 0x0001)), 1),
              (Bytes{0x23, 0x31, 0x00, 0x00, 0x00}));
    EXPECT_EQ(reply_data(port.exchange(1, read_cmd(9)), 1), accepted(0x20, ReferenceBlock[9]));
    EXPECT_EQ(reply_data(port.exchange(1, init_message(block)), 1), accepted(0x31));
    for (uint8_t i : {1, 9, 31})
        EXPECT_EQ(reply_data(port.exchange(1, read_cmd(i)), 1), accepted(0x20, block[i]));

    EXPECT_EQ(sim.stop(), 0);
}

TEST(AdapterSim, IdentityAndBinding) {
    SimProcess sim;
    // The identity is given as bare hex digits and the binding with a 0x prefix; the replies below
    // show both taken as hex. The binding is byte 29 of the servo's block.
    ASSERT_TRUE(sim.start({"--adapter-id", "3C", "--bound", "0x7e"})) << sim.error;
    RawPort port(sim.slave_path);
    EXPECT_EQ(reply_data(port.exchange(1, IdCmd), 1), accepted(0x32, 0x3C));
    EXPECT_EQ(reply_data(port.exchange(1, read_cmd(29)), 1), accepted(0x20, 0x7E));
}

TEST(AdapterSim, FaultsActOnTheFirstRequestThenItRecovers) {
    struct Case {
        const char* fault;
        bool reply_expected;  // some bytes come back, but not an accepted reply
    };
    const Case cases[] = {
        {"silent", false}, {"refuse", true}, {"badsum", true}, {"badmode", true}, {"noise", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SimProcess sim;
        // The fault is limited to the first request, so the second exchange in the loop can show
        // that the simulator and the line have recovered.
        ASSERT_TRUE(sim.start({"--fault", c.fault, "--fault-first", "1"})) << sim.error;
        RawPort port(sim.slave_path);
        // A silent adapter would use up the whole wait, so that case gets only 300 ms.
        const Bytes first = port.exchange(1, read_cmd(1), c.reply_expected ? 2000 : 300);
        EXPECT_EQ(!first.empty(), c.reply_expected);
        const Bytes data = reply_data(first, 1);
        // Passes in two ways: the bytes do not parse as a frame of mode 1, which leaves data
        // empty, or they parse and carry a status other than 0x02. The size is tested first, so
        // data[2] is not touched when data is empty.
        EXPECT_TRUE(data.size() != 5 || data[2] != 0x02) << "first reply was accepted";
        EXPECT_EQ(reply_data(port.exchange(1, read_cmd(1)), 1), accepted(0x20, 0xD1));
    }
}

TEST(AdapterSim, SplitAndLateRepliesArriveComplete) {
    {
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--fault", "split:700"})) << sim.error;
        RawPort port(sim.slave_path);
        port.send(1, read_cmd(1));
        // The 100 ms end well inside the gap between the two pieces, so only the first piece can
        // be here.
        const Bytes head = port.read_reply(100);
        ASSERT_FALSE(head.empty());
        // The whole reply takes 11 bytes, 5 of data and 6 around them; fewer shows that it really
        // was split.
        EXPECT_LT(head.size(), 11u);
        // The head is handed back in, so that the search for a complete frame runs over both
        // pieces joined.
        EXPECT_EQ(reply_data(port.read_reply(3000, head), 1), accepted(0x20, 0xD1));
    }
    {
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--fault", "late:500"})) << sim.error;
        RawPort port(sim.slave_path);
        port.send(1, read_cmd(1));
        EXPECT_TRUE(port.read_reply(100).empty());
        EXPECT_EQ(reply_data(port.read_reply(3000), 1), accepted(0x20, 0xD1));
    }
}

// A doubled reply's copy comes its gap after the reply and holds back no
// reply asked for meanwhile; --reply-delay holds back every reply.
TEST(AdapterSim, ADoubledReplysCopyComesLaterAndHoldsNothingBack) {
    {
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--fault", "double:400", "--fault-first", "1"})) << sim.error;
        RawPort port(sim.slave_path);
        // The copy is due 400 ms after the reply, so this read returns with the first reply alone
        // and leaves the copy still to come.
        EXPECT_EQ(reply_data(port.exchange(1, read_cmd(1), 300), 1), accepted(0x20, 0xD1));
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(reply_data(port.exchange(1, read_cmd(2), 300), 1), accepted(0x20, ReferenceBlock[2]))
            << "the next reply comes at once, ahead of the copy";
        // Bytes 1 and 2 of the reference block both read D1, so the data cannot tell this reply
        // from the copy. The time can: 250 ms is less than the copy's gap of 400 ms.
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(250));
        EXPECT_EQ(reply_data(port.read_reply(2000), 1), accepted(0x20, 0xD1)) << "then the copy";
    }
    {
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--reply-delay", "300"})) << sim.error;
        RawPort port(sim.slave_path);
        port.send(1, read_cmd(1));
        // Half the delay must pass in silence; the reply is then picked up by the longer wait
        // below.
        EXPECT_TRUE(port.read_reply(150).empty());
        EXPECT_EQ(reply_data(port.read_reply(3000), 1), accepted(0x20, 0xD1));
    }
}

TEST(AdapterSim, FaultOnAndReadbackHitOnlyWhatTheyName) {
    {
        SimProcess sim;
        // --fault-on takes the command code in hex, here the identity request 0x32. Reads before
        // and after it must be answered as usual.
        ASSERT_TRUE(sim.start({"--fault", "silent", "--fault-on", "32"})) << sim.error;
        RawPort port(sim.slave_path);
        EXPECT_EQ(reply_data(port.exchange(1, read_cmd(1)), 1), accepted(0x20, 0xD1));
        EXPECT_TRUE(port.exchange(1, IdCmd, 300).empty());
        EXPECT_EQ(reply_data(port.exchange(1, read_cmd(2)), 1), accepted(0x20, 0xD1));
    }
    {
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--fault", "readback:7", "--fault-first", "1"})) << sim.error;
        RawPort port(sim.slave_path);
        // A read with no write before it is answered truthfully and does not use up the single
        // fault, which the read after the write still meets.
        EXPECT_EQ(reply_data(port.exchange(1, read_cmd(7)), 1), accepted(0x20, ReferenceBlock[7]));
        EXPECT_EQ(reply_data(port.exchange(1, write_cmd(7, 0x40)), 1), accepted(0x21));
        // 0x40 was written but 0x41 comes back. The next read gives 0x40, so the fault changes
        // only the reply and the stored byte is right.
        EXPECT_EQ(reply_data(port.exchange(1, read_cmd(7)), 1), accepted(0x20, 0x41));
        EXPECT_EQ(reply_data(port.exchange(1, read_cmd(7)), 1), accepted(0x20, 0x40));
    }
    {
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--fault", "refuse-init"})) << sim.error;
        RawPort port(sim.slave_path);
        // The message carries a matching CRC, so a bad checksum is not what gets it refused. The
        // write that follows shows that other commands still work.
        EXPECT_EQ(reply_data(port.exchange(1, init_message(ConfigBlock{})), 1)[2], 0x00);
        EXPECT_EQ(reply_data(port.exchange(1, write_cmd(3, 0x01)), 1), accepted(0x21));
    }
}

TEST(AdapterSim, SurvivesGarbageAndReopening) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({})) << sim.error;
    {
        RawPort port(sim.slave_path);
        Bytes junk(3000);
        uint32_t x = 99;
        // A fixed seed gives the same junk on every run, so a failure can be repeated. The top
        // byte of x is used because the low bits of such a generator repeat after short cycles.
        for (auto& b : junk) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(x >> 24);
        }
        port.write_bytes(junk);
        // A header that promises 40 bytes, with a real request right behind it.
        port.write_bytes({0x0A, 0xFE, 0xAC, 0x01, 0x28});
        // The request lies within the 40 bytes the false header promised, so the simulator must
        // still find it there and not lose it as that header's data.
        const Bytes reply = port.exchange(1, IdCmd, 3000);
        // Random bytes may by chance have formed a request and drawn a reply
        // of their own; the identity's reply is the last to arrive.
        Bytes rest = reply;
        // Reads on until the line has been quiet for 300 ms, so that the end of rest is the last
        // reply sent.
        for (Bytes more = port.read_reply(300); !more.empty(); more = port.read_reply(300))
            rest.insert(rest.end(), more.begin(), more.end());
        // Needed before the step back of 11 bytes, one whole identity reply, from the end of rest.
        ASSERT_GE(rest.size(), 11u);
        EXPECT_EQ(reply_data(Bytes(rest.end() - 11, rest.end()), 1), accepted(0x32, 0x05));
    }
    // The tool closes the port and opens it again between its sessions.
    for (int round = 0; round < 3; ++round) {
        // The port closes at the end of each round, so the simulator has to outlive moments when
        // nobody holds its terminal open.
        RawPort port(sim.slave_path);
        ASSERT_GE(port.fd, 0);
        EXPECT_EQ(reply_data(port.exchange(1, read_cmd(1)), 1), accepted(0x20, 0xD1)) << round;
    }
    EXPECT_TRUE(sim.running());
    EXPECT_EQ(sim.stop(), 0);
}

TEST(AdapterSim, LinkFollowsTheSimulatorsLife) {
    const testing::TempDir dir("sim");
    const fs::path link = dir.path / "ports" / "COM3";
    // Both signals must count as a clean end: exit status 0 and the link gone.
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--link", link.string()})) << sim.error;
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link).string(), sim.slave_path);
        {
            RawPort port(link.string());
            EXPECT_EQ(reply_data(port.exchange(1, IdCmd), 1), accepted(0x32, 0x05));
        }
        EXPECT_EQ(sim.stop(sig), 0);
        // symlink_status looks at the link itself. A plain exists(link) would follow it to the
        // vanished terminal and report false even if the link had been left behind.
        EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    }

    // A stale link from an earlier run is replaced.
    fs::create_symlink("/nonexistent/pts", link);
    {
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--link", link.string()})) << sim.error;
        EXPECT_EQ(fs::read_symlink(link).string(), sim.slave_path);
    }
    // No explicit stop here: the destructor of sim has ended the simulator at the close of the
    // block, and the link went with it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));

    // A real file under that name is never replaced.
    testing::put(link, "keep me");
    SimProcess sim;
    // The simulator ends before it prints a terminal path, which is how start() comes to return
    // false with the exit status set. Status 1 sets this apart from a usage error, which gives 2.
    EXPECT_FALSE(sim.start({"--link", link.string()}));
    EXPECT_EQ(sim.exit_status, 1);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(file_bytes(link), (Bytes{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
}

TEST(AdapterSim, BlockFileIsLoadedAndSaved) {
    const testing::TempDir dir("sim");
    const fs::path svo = dir.path / "bench.svo";
    {
        // A missing file starts from the reference block and is created on exit.
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--block", svo.string(), "--save"})) << sim.error;
        RawPort port(sim.slave_path);
        EXPECT_EQ(reply_data(port.exchange(1, write_cmd(3, 0x77)), 1), accepted(0x21));
        // The write changed only the simulator's memory. The file appears when the simulator ends,
        // so it has to be stopped before the file is compared.
        EXPECT_FALSE(fs::exists(svo));
        EXPECT_EQ(sim.stop(), 0);
    }
    // The file holds the bare bytes of the block, so it can be compared with the expected block
    // directly.
    ConfigBlock expected = ReferenceBlock;
    expected[3] = 0x77;
    EXPECT_EQ(file_bytes(svo), Bytes(expected.begin(), expected.end()));
    {
        // Without --save the file is read and left alone.
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--block", svo.string()})) << sim.error;
        RawPort port(sim.slave_path);
        EXPECT_EQ(reply_data(port.exchange(1, read_cmd(3)), 1), accepted(0x20, 0x77));
        // Accepted and held in memory only; the simulator ends with the block, and the file must
        // still hold 0x77 in byte 3.
        EXPECT_EQ(reply_data(port.exchange(1, write_cmd(3, 0x01)), 1), accepted(0x21));
    }
    EXPECT_EQ(file_bytes(svo), Bytes(expected.begin(), expected.end()));

    // A short file: the missing bytes are 0.
    const fs::path short_svo = dir.path / "short.svo";
    // The length is given because the data begins with a zero byte; taken as a C string it would
    // be empty.
    testing::put(short_svo, std::string_view("\x00\x11\x22\x33\x44", 5));
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--block", short_svo.string()})) << sim.error;
    RawPort port(sim.slave_path);
    // Byte 4 is the last one in the file, byte 5 the first one filled in.
    EXPECT_EQ(reply_data(port.exchange(1, read_cmd(4)), 1), accepted(0x20, 0x44));
    EXPECT_EQ(reply_data(port.exchange(1, read_cmd(5)), 1), accepted(0x20, 0x00));
}

TEST(AdapterSim, RejectsBadArguments) {
    // Among the cases, --save stands alone, with no --block to name a file. Each one must end the
    // simulator before it prints a path, with the status for a usage error.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--fault", "explode"},
                                               {"--adapter-id", "123"},
                                               {"--save"},
                                               {"--no-such-option"},
                                               {"--fault-one-in", "0"},
                                               {"--reply-delay", "-1"}}) {
        SimProcess sim;
        EXPECT_FALSE(sim.start(args));
        EXPECT_EQ(sim.exit_status, 2) << args[0];
    }
}

}  // namespace
}  // namespace kelvo
