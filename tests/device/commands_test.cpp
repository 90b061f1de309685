/*
 * Drives the block, init, identity, probe and status commands against a fake adapter and checks
 * three things: the exact requests sent, the state of the caller's buffers, and the CommandFailure
 * reported. In most tests a.answer picks the adapter's behaviour per request, by its index or its
 * message bytes, while a.requests records what arrived. Indices count from the last
 * a.requests.clear(), so the order of requests is part of what is tested. ReplyChecks goes one
 * level lower and feeds hand-built frames straight to a port, with no request before them.
 */
#include "device/commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "device/command_set.h"
#include "device/crc16.h"
#include "link/frame.h"
#include "tests/support/fake_adapter.h"

namespace kelvo {
namespace {

using testing::Bytes;
using testing::FakeAdapter;
using Answer = FakeAdapter::Answer;

// ReadBlock sends one read per byte in ascending order, starting at 1. The buffer is filled with
// AA beforehand so that an untouched byte 0 can be told from one that was read or zeroed.
TEST(Commands, ReadBlockAsksForBytesOneToThirtyOneInOrder) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    uint8_t block[32];
    std::fill(block, block + 32, 0xAA);
    ASSERT_TRUE(ReadBlock(*a.port, block, 32));
    EXPECT_EQ(a.requests, testing::commands(0x20, 1, 31));
    EXPECT_EQ(block[0], 0xAA) << "byte 0 is never read";
    for (int i = 1; i < 32; ++i) EXPECT_EQ(block[i], a.servo[size_t(i)]) << i;
    EXPECT_TRUE(a.port->link_confirmed());

    // The size bounds the byte index: size 1 leaves no byte to read, which counts as success with
    // nothing sent, and size 2 reads byte 1 alone.
    a.requests.clear();
    EXPECT_TRUE(ReadBlock(*a.port, block, 1));
    EXPECT_TRUE(a.requests.empty());
    EXPECT_TRUE(ReadBlock(*a.port, block, 2));
    EXPECT_EQ(a.requests, (std::vector<Bytes>{{0x22, 0x20, 0x01, 0x00}}));
}

// Acceptance hangs on bit 1 of the status byte, so 02 and FF both pass and 00 is a refusal. A
// refusal is still a well-formed answer: its data byte is stored and the link's confirmed state
// stays as it was. A short reply, a wrong lead byte or silence clears that state and leaves the
// destination alone.
TEST(Commands, ReplyChecks) {
    struct Case {
        Bytes reply;  // the 5 (or 4) reply bytes as the adapter sends them
        bool confirmed_before;
        bool ok;
        bool confirmed_after;
        int data;            // stored byte, -1 when the destination stays untouched
        CommandFailure why;  // what a failure says
    } cases[] = {
        {{0x23, 0x00, 0x02, 0x5A, 0x00}, false, true, true, 0x5A, {}},
        {{0x23, 0x00, 0xFF, 0x5A, 0x00}, false, true, true, 0x5A, {}},
        {{0x23, 0x00, 0x00, 0x5A, 0x00},
         true,
         false,
         true,
         0x5A,  // refused: stored anyway
         {FailureCode::Refused, Exchange::Command}},
        {{0x23, 0x00, 0x00, 0x5A, 0x00},
         false,
         false,
         false,
         0x5A,
         {FailureCode::Refused, Exchange::Command}},
        {{0x23, 0x00, 0x02, 0x5A},
         true,
         false,
         false,
         -1,  // short
         {FailureCode::ShortReply, Exchange::Command, 0, 4}},
        {{0x24, 0x00, 0x02, 0x5A, 0x00},
         true,
         false,
         false,
         -1,  // wrong lead byte
         {FailureCode::MalformedReply, Exchange::Command, 0, 0, 0x24}},
        {{}, true, false, false, -1, {FailureCode::NoReply, Exchange::Command}},  // silence
    };
    for (const Case& c : cases) {
        // Each case gets its own port, so neither leftover bytes nor link state from one reply can
        // influence the next.
        LinkTarget target;
        target.device_path = "/dev/fake";
        auto fake = std::make_unique<FakeSerial>();
        FakeSerial* dev = fake.get();
        Port port(target, std::move(fake), "/nonexistent");
        ASSERT_TRUE(port.poll_connection());
        if (!c.reply.empty()) {
            uint8_t frame[64];
            dev->feed(frame, build_frame(1, c.reply.data(), int(c.reply.size()), frame));
        }
        // The starting state is set in both directions, so the case does not rest on what opening
        // the port leaves behind.
        if (c.confirmed_before)
            port.confirm_link();
        else
            port.unconfirm_link();
        // 11 differs from the 5A carried by the replies, so finding it afterwards proves that
        // nothing was stored.
        uint8_t data = 0x11;
        CommandFailure why;
        EXPECT_EQ(CheckReply(port, &data, &why), c.ok);
        EXPECT_EQ(port.link_confirmed(), c.confirmed_after);
        EXPECT_EQ(data, c.data < 0 ? 0x11 : c.data);
        EXPECT_EQ(why, c.why) << int(why.code);
    }
}

TEST(Commands, WriteBlockStartsWithStatusWhenUnconfirmedAndGoesOnIfItFails) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    // Only request 0, the status query, goes unanswered. The write must carry on regardless, since
    // the query's outcome does not decide whether the block is sent.
    a.answer = [](int index, const Bytes&) { return index == 0 ? Answer::Silent : Answer::Normal; };
    ConfigBlock block = ReferenceBlock;
    block[5] = 0x2A;
    ASSERT_FALSE(a.port->link_confirmed());
    ASSERT_TRUE(WriteBlock(*a.port, block.data(), 32));
    // One status query, 31 writes and 31 read-backs make 63 requests: index 0, then 1 to 31, then
    // 32 to 62. The two slices below rely on this layout, so the size is asserted first.
    ASSERT_EQ(a.requests.size(), 1u + 31 + 31);
    EXPECT_EQ(a.requests[0], (Bytes{0x22, 0x10, 0x00, 0x00}));
    const std::vector<Bytes> writes(a.requests.begin() + 1, a.requests.begin() + 32);
    EXPECT_EQ(writes, testing::commands(0x21, 1, 31, [&](int i) { return block[size_t(i)]; }));
    const std::vector<Bytes> reads(a.requests.begin() + 32, a.requests.end());
    EXPECT_EQ(reads, testing::commands(0x20, 1, 31));
    EXPECT_EQ(a.servo[5], 0x2A);

    // Confirmed now: the next write has no status query.
    a.requests.clear();
    a.answer = nullptr;
    // The replies to the first write confirmed the link, so only 31 writes and 31 reads remain, 62
    // in all.
    ASSERT_TRUE(WriteBlock(*a.port, block.data(), 32));
    EXPECT_EQ(a.requests.size(), 62u);
}

TEST(Commands, WriteBlockFailsOnTheFirstDifferingReadBack) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    a.corrupt_readback = 7;
    ConfigBlock block = ReferenceBlock;
    // A known value makes the expected failure concrete: 5A is written and acknowledged, but the
    // read-back returns 5B.
    block[7] = 0x5A;
    CommandFailure why;
    int written = -1;
    EXPECT_FALSE(WriteBlock(*a.port, block.data(), 32, &why, &written));
    // All 31 writes go out before the first read-back, so a mismatch at byte 7 cannot cut the
    // write pass short.
    EXPECT_EQ(a.of(0x21).size(), 31u);
    // Bytes 1 to 7, then byte 7 once more right after byte 6, which holds
    // neither value: it comes back as 5B again, so the servo holds that.
    std::vector<int> reads;
    for (const Bytes& m : a.of(0x20)) reads.push_back(m[2]);
    EXPECT_EQ(reads, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 6, 7}));
    EXPECT_EQ(why, (CommandFailure{FailureCode::ReadBackDiffers, Exchange::ReadByte, 7, 0, 0x5B, 0x5A}));
    EXPECT_EQ(written, 31) << "the whole write pass was acknowledged";
    EXPECT_EQ(a.servo[7], 0x5A) << "nothing is undone";
}

// How far the write pass got is the highest byte whose write the adapter
// acknowledged, whatever stopped it.
TEST(Commands, WriteBlockTellsHowFarTheWritePassGot) {
    // Writes go out in ascending order, so a failure at byte n leaves n - 1 acknowledged: a
    // refusal at byte 14 gives 13, and silence at byte 1 gives 0.
    struct Case {
        int failing_byte;  // the write that goes wrong, 0 for none
        Answer answer;
        bool ok;
        int written;
        FailureCode code;
    } cases[] = {
        {0, Answer::Normal, true, 31, FailureCode::None},
        {1, Answer::Silent, false, 0, FailureCode::NoReply},
        {14, Answer::Refuse, false, 13, FailureCode::Refused},
        {31, Answer::Short, false, 30, FailureCode::ShortReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing_byte);
        FakeAdapter a;
        ASSERT_TRUE(a.open());
        // Matching on both command code and byte index keeps the status query and the read-backs
        // normal, so only the chosen write fails.
        a.answer = [&c](int, const Bytes& m) {
            return m[1] == 0x21 && m[2] == c.failing_byte ? c.answer : Answer::Normal;
        };
        CommandFailure why;
        // Starting from -1 shows that the count is really set, even when the result is 0.
        int written = -1;
        EXPECT_EQ(WriteBlock(*a.port, ReferenceBlock.data(), 32, &why, &written), c.ok);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(why.code, c.code);
        if (!c.ok) {
            EXPECT_EQ(why.exchange, Exchange::WriteByte);
            EXPECT_EQ(why.index, c.failing_byte);
        }
    }
}

// The message is 22 31, the 33 data bytes and a two-byte CRC, 37 bytes in total. The CRC sits at
// indices 35 and 36 and covers only the first 32 data bytes.
TEST(Commands, InitMessageCarriesTheBlockAndItsCrcLowByteFirst) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    uint8_t data[33];
    for (int i = 0; i < 33; ++i) data[i] = uint8_t(0x40 + i);
    ASSERT_TRUE(SendInitMessage(*a.port, data, 33));
    ASSERT_EQ(a.requests.size(), 1u);
    const Bytes m = a.requests[0];
    ASSERT_EQ(m.size(), 37u);
    EXPECT_EQ(m[0], 0x22);
    EXPECT_EQ(m[1], 0x31);
    EXPECT_TRUE(std::equal(data, data + 33, m.begin() + 2));
    const uint16_t crc = Crc16(0, data, 32);
    EXPECT_EQ(m[35], crc & 0xFF);
    EXPECT_EQ(m[36], crc >> 8);
    // The last data byte is not covered.
    data[32] = 0xFF;
    ASSERT_TRUE(SendInitMessage(*a.port, data, 33));
    EXPECT_EQ(a.requests[1][35], m[35]);
    EXPECT_EQ(a.requests[1][36], m[36]);
    // An all-zero block ends 00 00 00.
    uint8_t zeros[33] = {};
    // With a start value of 0, the CRC of 32 zero bytes is 0, so the tail is the uncovered data
    // byte followed by two zero CRC bytes.
    ASSERT_TRUE(SendInitMessage(*a.port, zeros, 33));
    EXPECT_EQ(Bytes(a.requests[2].end() - 3, a.requests[2].end()), (Bytes{0, 0, 0}));
}

TEST(Commands, InitMessageIsNotSentInCanMode) {
    FakeAdapter a;
    // The board row has to be chosen before open(). The reported count of 37 is the whole message,
    // not the 33 data bytes passed in.
    a.target.board_row = 2;
    ASSERT_TRUE(a.open());
    uint8_t data[33] = {};
    CommandFailure why;
    EXPECT_FALSE(SendInitMessage(*a.port, data, 33, &why));
    EXPECT_TRUE(a.device->written().empty());
    EXPECT_EQ(why, (CommandFailure{FailureCode::TooLongForCan, Exchange::InitMessage, 0, 37}));
}

// A length the message cannot be built for is refused before anything goes
// out; one it can be built for reaches the link, which refuses what its
// frames cannot carry.
TEST(Commands, InitMessageLengthsOutsideWhatItIsBuiltForAreRefusedUnsent) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    // One byte more than the limit is allocated, so the over-limit length still describes real
    // memory.
    const std::vector<uint8_t> data(InitDataLimit + 1, 0x5A);
    const struct {
        int length;
        FailureCode code;
    } cases[] = {
        {-1, FailureCode::BadLength},
        {0, FailureCode::BadLength},
        {InitDataLimit + 1, FailureCode::BadLength},
        {InitDataLimit, FailureCode::NotSent},  // 68 bytes: longer than a frame carries
    };
    for (const auto& c : cases) {
        CommandFailure why;
        EXPECT_FALSE(SendInitMessage(*a.port, data.data(), c.length, &why)) << c.length;
        EXPECT_EQ(why.code, c.code) << c.length;
        EXPECT_EQ(why.exchange, Exchange::InitMessage) << c.length;
        // For a bad length the count field returns the caller's own number, negative ones
        // included.
        if (c.code == FailureCode::BadLength) {
            EXPECT_EQ(why.count, c.length);
        }
    }
    EXPECT_TRUE(a.device->written().empty());
    EXPECT_TRUE(a.requests.empty());
}

TEST(Commands, AdapterIdAndProbe) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    uint8_t id = 0x77;
    a.answer = [](int, const Bytes&) { return Answer::Refuse; };
    CommandFailure why;
    EXPECT_FALSE(ReadAdapterId(*a.port, id, &why));
    // Unlike CheckReply, which stores a refused reply's data byte, ReadAdapterId changes id only
    // on success.
    EXPECT_EQ(id, 0x77);
    EXPECT_EQ(why, (CommandFailure{FailureCode::Refused, Exchange::Identity}));
    a.answer = nullptr;
    EXPECT_TRUE(ReadAdapterId(*a.port, id));
    EXPECT_EQ(id, 0x05);

    a.requests.clear();
    // A successful read of byte 1 is enough for the probe; the status query is sent only when that
    // read fails.
    EXPECT_TRUE(ProbeDevice(*a.port));
    EXPECT_EQ(a.requests, (std::vector<Bytes>{{0x22, 0x20, 0x01, 0x00}}));

    // Byte 1 unreadable: the probe is one status exchange, whatever it says,
    // and a failure is the status exchange's.
    for (Answer status : {Answer::Normal, Answer::Silent}) {
        a.requests.clear();
        a.answer = [status](int index, const Bytes&) { return index == 0 ? Answer::Refuse : status; };
        // Cleared so that an empty result after a successful status exchange is not confused with
        // an earlier failure. The refused read of byte 1 must not show up here.
        why = {};
        EXPECT_EQ(ProbeDevice(*a.port, &why), status == Answer::Normal);
        ASSERT_EQ(a.requests.size(), 2u);
        EXPECT_EQ(a.requests[1], (Bytes{0x22, 0x10, 0x00, 0x00}));
        const CommandFailure expected = status == Answer::Normal
                                            ? CommandFailure{}
                                            : CommandFailure{FailureCode::NoReply, Exchange::Status};
        EXPECT_EQ(why, expected);
    }
}

TEST(Commands, ReadBlockRetryStartsAgainAtByteOne) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    // The first two attempts fail at their last byte.
    a.answer = [](int index, const Bytes&) {
        // Each full attempt is 31 requests, so indices 30 and 61 are byte 31 of attempts one and
        // two. The third attempt runs from 62 to 92, which gives 93 requests, and index 31 is byte
        // 1 again.
        return (index == 30 || index == 61) ? Answer::BadLead : Answer::Normal;
    };
    ConfigBlock block{};
    EXPECT_TRUE(ReadBlockRetry(*a.port, block.data()));
    EXPECT_EQ(a.requests.size(), 93u);
    EXPECT_EQ(a.requests[31], (Bytes{0x22, 0x20, 0x01, 0x00}));

    a.requests.clear();
    a.answer = [](int index, const Bytes&) { return index < 2 ? Answer::Refuse : Answer::Silent; };
    CommandFailure why;
    EXPECT_FALSE(ReadBlockRetry(*a.port, block.data(), &why));
    // An attempt ends at its first failed byte, so three attempts that fail at byte 1 cost one
    // request each.
    EXPECT_EQ(a.requests.size(), 3u);
    // All three stopped at byte 1: the first attempt's, refused, stands.
    EXPECT_EQ(why, (CommandFailure{FailureCode::Refused, Exchange::ReadByte, 1})) << "the furthest attempt's";

    // The attempt that got furthest names the cause, not the last one.
    a.requests.clear();
    // Attempt one reads bytes 1 to 19 at indices 0 to 18 and meets silence at index 19, byte 20.
    // Attempts two and three are then refused at byte 1, at indices 20 and 21, so byte 20 remains
    // the furthest point.
    a.answer = [](int index, const Bytes&) {
        if (index == 19) return Answer::Silent;  // attempt 1 at byte 20
        return index > 19 && index < 30 ? Answer::Refuse : Answer::Normal;
    };
    EXPECT_FALSE(ReadBlockRetry(*a.port, block.data(), &why));
    EXPECT_EQ(why, (CommandFailure{FailureCode::NoReply, Exchange::ReadByte, 20}))
        << "the furthest attempt's";
}

// The adapter is deliberately left unopened. The 50 ms bound shows that the query returns without
// sitting out a reply timeout, and the empty output shows that nothing was written first.
TEST(Commands, ClosedPortFailsAtOnceWithoutWaiting) {
    FakeAdapter a;
    const auto start = std::chrono::steady_clock::now();
    CommandFailure why;
    EXPECT_FALSE(QueryStatus(*a.port, &why));
    EXPECT_EQ(why, (CommandFailure{FailureCode::PortNotOpen, Exchange::Status}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_TRUE(a.device->written().empty());
}

}  // namespace
}  // namespace kelvo
