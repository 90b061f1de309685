/*
 * Drives the link's send, receive and poll calls against scripted serial devices and checks both
 * the result and what is left on the device. A request first throws away waiting input, then
 * writes one frame and drains it. A single receive judges one read of up to 64 bytes by itself,
 * while a poll repeats reads until its time limit and can keep an unfinished beginning for the
 * next read. The tables cover replies that are split, repeated, damaged or preceded by stray
 * bytes, and the counter of discarded input. Several tests feed the device from a second thread,
 * which has to be joined before the data it refers to goes away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "link/frame.h"
#include "link/frame_link.h"
#include "reply_frame.h"
#include "tests/support/fake_serial.h"
#include "tests/support/forwarding_serial.h"
#include "tests/support/link_results.h"
#include "tests/support/piece_serial.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

using testing::nothing_waiting;
using testing::rejected;
using testing::reply;
using testing::taken;
using testing::timed_out;

// What a poll that takes count data bytes returns; a count of -1 stands for
// no reply in time.
FrameResult polled(int count) { return count < 0 ? timed_out : taken(count); }

// Framed for mode 1 this becomes FE AC 01 04 22 10 00 00 32 0A, ten bytes: four of header, four of
// data, the sum 0x22 + 0x10 = 0x32 and the terminator. The cut positions and byte indexes in the
// tests below count on this layout.
const Bytes kMessage = {0x22, 0x10, 0x00, 0x00};

// Counts how often the link looks at the device, to catch a busy wait.
class CountingDevice final : public ForwardingSerial {
public:
    // The wrapped device is held by the base class and must outlive this object. Calls not
    // overridden here are left to the base class and are not counted.
    explicit CountingDevice(FakeSerial& inner) : ForwardingSerial(inner) {}
    int read(uint8_t* d, int n) override {
        ++looks;
        return inner_.read(d, n);
    }
    int bytes_waiting() const override {
        ++looks;
        return inner_.bytes_waiting();
    }
    // Mutable because bytes_waiting() is const yet has to count. Both kinds of look add to the one
    // total.
    mutable std::atomic<int> looks{0};
};

// Gives each test a fresh open device and a link on it, so write, drain and purge counts start
// from zero.
class FrameLinkTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a device that
    // did not open.
    void SetUp() override { ASSERT_TRUE(fake.open("fake").ok()); }
    FakeSerial fake;
    // Built from fake, so it has to stay declared after it: members are initialised in the order
    // of declaration.
    FrameLink link{fake};
    uint8_t dest[64] = {};
};

TEST_F(FrameLinkTest, SendFrameWritesTheFrameAfterDiscardingEarlierInput) {
    // A complete and valid mode 1 frame with the one data byte 07. Because it would pass every
    // check, only discarding it before the request keeps it from being taken as the answer.
    fake.feed({0xFE, 0xAC, 0x01, 0x01, 0x07, 0x07, 0x0A});  // a stale reply
    ASSERT_TRUE(link.send_frame(1, kMessage.data(), 4));
    EXPECT_EQ(fake.writes(),
              (std::vector<Bytes>{{0xFE, 0xAC, 0x01, 0x04, 0x22, 0x10, 0x00, 0x00, 0x32, 0x0A}}));
    EXPECT_EQ(fake.bytes_waiting(), 0) << "the stale reply must not survive the request";
    EXPECT_EQ(fake.drain_count(), 1);
    // Confirms from the receiving side that nothing of the old frame was kept inside the link
    // either.
    EXPECT_EQ(link.poll_frame(1, dest, 64, 20), timed_out);
}

TEST_F(FrameLinkTest, SendFrameTakesOnlyTheReplyArrivingAfterTheRequest) {
    fake.feed(reply(1, {0x99}));
    // The answer 0x42 is fed in response to the request, after the stale 0x99. Discarding input
    // once the request is out would lose the answer, and not discarding at all would leave the old
    // reply in front of it.
    fake.set_responder([](FakeSerial& dev, const Bytes&) { dev.feed(reply(1, {0x42})); });
    ASSERT_TRUE(link.send_frame(1, kMessage.data(), 4));
    EXPECT_EQ(link.poll_frame(1, dest, 64, 1000), taken(1));
    EXPECT_EQ(dest[0], 0x42);
}

TEST_F(FrameLinkTest, SendFrameRefusesLengthsOutsideThreeToForty) {
    // One byte longer than the limit, so the refused call with 41 still points at real data.
    const Bytes data(41, 0x01);
    EXPECT_FALSE(link.send_frame(1, data.data(), 2));
    EXPECT_FALSE(link.send_frame(1, data.data(), 41));
    // Both refusals come before anything reaches the device: not even a header is written.
    EXPECT_TRUE(fake.writes().empty());
    EXPECT_TRUE(link.send_frame(1, data.data(), 40));
    // 40 data bytes plus 6 bytes of framing.
    EXPECT_EQ(fake.written().size(), 46u);
}

TEST_F(FrameLinkTest, SendFrameFailsAndPurgesWhenTheDeviceTakesTooLittleOrCannotDrain) {
    // The request needs ten bytes and the device takes five. A partly sent request counts as a
    // failure, and the output is purged so that the fragment does not stay queued in front of the
    // next one.
    fake.set_write_limit(5);
    EXPECT_FALSE(link.send_frame(1, kMessage.data(), 4));
    EXPECT_EQ(fake.purge_output_count(), 1);

    fake.set_write_limit(0);
    EXPECT_FALSE(link.send_frame(1, kMessage.data(), 4));
    EXPECT_EQ(fake.purge_output_count(), 2);

    // A limit of -1 lets the whole frame through again, so the next failure comes from the drain
    // alone.
    fake.set_write_limit(-1);
    fake.set_drain_fails(true);
    EXPECT_FALSE(link.send_frame(1, kMessage.data(), 4));
    EXPECT_EQ(fake.purge_output_count(), 3);

    fake.set_drain_fails(false);
    EXPECT_TRUE(link.send_frame(1, kMessage.data(), 4));
    // A successful send leaves the purge count where it was.
    EXPECT_EQ(fake.purge_output_count(), 3);
}

// A single receive has three outcomes: nothing waiting, a chunk rejected, or a frame taken with
// its data count. A count of 0 is still a taken frame, which must not be confused with the other
// two.
TEST_F(FrameLinkTest, ReceiveFrameJudgesEachChunkByItself) {
    EXPECT_EQ(link.receive_frame(1, dest, 64), nothing_waiting) << "nothing waiting";

    fake.feed(reply(1, {}));
    EXPECT_EQ(link.receive_frame(1, dest, 64), taken(0)) << "a frame without data";
    EXPECT_EQ(fake.bytes_waiting(), 0);

    // The three data bytes make a nine-byte frame; the extra 0A makes ten, which no longer matches
    // the length byte.
    Bytes frame = reply(1, {5, 6, 7});
    frame.push_back(0x0A);
    fake.feed(frame);
    EXPECT_EQ(link.receive_frame(1, dest, 64), rejected) << "a byte after the frame";
    EXPECT_EQ(fake.bytes_waiting(), 0) << "rejected bytes are consumed";

    // Without polling there is no reassembly: both halves are rejected.
    const Bytes whole = reply(1, kMessage);
    // The first half is FE AC 01 04, a correct header without its data. The second half starts
    // with data and has no header, so neither passes alone.
    fake.feed(Bytes(whole.begin(), whole.begin() + 4));
    EXPECT_EQ(link.receive_frame(1, dest, 64), rejected);
    fake.feed(Bytes(whole.begin() + 4, whole.end()));
    EXPECT_EQ(link.receive_frame(1, dest, 64), rejected);

    // Nine data bytes against a capacity of five: the frame is still valid, and the count reports
    // the bytes copied, not the bytes sent.
    fake.feed(reply(1, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(link.receive_frame(1, dest, 5), taken(5));
}

TEST_F(FrameLinkTest, ReceiveFrameTakesAtMost64Bytes) {
    // 70 bytes take two reads: 64 in the first, the remaining 6 in the second.
    Bytes noise(70, 0x00);
    fake.feed(noise);
    EXPECT_EQ(link.receive_frame(1, dest, 64), rejected);
    EXPECT_EQ(fake.bytes_waiting(), 6);
    EXPECT_EQ(link.receive_frame(1, dest, 64), rejected);
    EXPECT_EQ(fake.bytes_waiting(), 0);

    // A valid 10-byte reply behind 64 bytes of noise is found by the poll.
    fake.feed(Bytes(64, 0x00));
    // The noise fills the first read exactly, so the frame starts at the beginning of the second.
    // With noise of another length both would share a read, and leading zeros get the whole read
    // rejected.
    fake.feed(reply(1, kMessage));
    EXPECT_EQ(link.poll_frame(1, dest, 64, 1000), taken(4));
    EXPECT_EQ(Bytes(dest, dest + 4), kMessage);
}

TEST_F(FrameLinkTest, PollFrameCompletesAReplyArrivingInPieces) {
    const Bytes whole = reply(1, kMessage);
    // Every proper beginning, including FE alone, FE AC and FE AC mode.
    for (int cut : {1, 2, 3, 4, 5, 9}) {
        // Each pass starts on an empty line, whatever the one before left behind.
        fake.purge_input();
        std::thread peer([&] {
            fake.feed(Bytes(whole.begin(), whole.begin() + cut));
            // The pause gives the poll time to see the first part alone. A cut at 9 holds back
            // just the terminator, and the frame is still incomplete without it.
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            fake.feed(Bytes(whole.begin() + cut, whole.end()));
        });
        // Clears the data of the previous pass, which would otherwise satisfy the comparison below
        // even if nothing was copied.
        std::fill(std::begin(dest), std::end(dest), 0);
        EXPECT_EQ(link.poll_frame(1, dest, 64, 2000), taken(4)) << "cut after " << cut;
        EXPECT_EQ(Bytes(dest, dest + 4), kMessage);
        peer.join();
    }
}

TEST_F(FrameLinkTest, PollFrameCompletesAReplyInManyPieces) {
    // 12 data bytes make 18 on the wire. Sent one by one with 2 ms between them, they force the
    // link to extend a kept beginning many times.
    const Bytes whole = reply(2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    std::thread peer([&] {
        for (uint8_t b : whole) {
            fake.feed(&b, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    EXPECT_EQ(link.poll_frame(2, dest, 64, 2000), taken(12));
    peer.join();
    EXPECT_EQ(dest[11], 12);
}

TEST_F(FrameLinkTest, PollFrameStillRejectsWhatIsNoBeginning) {
    // In the first case the kept five bytes promise ten in all, and eleven arrive. In the checksum
    // case the data adds up to 0x32 but 0x33 is sent. The other three fail within the first three
    // bytes, so their first piece is never kept and the second has no header of its own.
    const Bytes whole = reply(1, kMessage);
    struct Case {
        const char* what;
        Bytes first;
        Bytes second;
    } cases[] = {
        {"completed with one byte too many", Bytes(whole.begin(), whole.begin() + 5),
         [&] {
             Bytes b(whole.begin() + 5, whole.end());
             b.push_back(0x0A);
             return b;
         }()},
        {"wrong mode in the first piece", {0xFE, 0xAC, 0x03}, Bytes(whole.begin() + 3, whole.end())},
        {"wrong second header byte", {0xFE, 0xAD}, Bytes(whole.begin() + 2, whole.end())},
        {"bad checksum once completed", Bytes(whole.begin(), whole.begin() + 6), {0x00, 0x00, 0x33, 0x0A}},
        {"header byte missing", {0xAC, 0x01}, Bytes(whole.begin() + 3, whole.end())},
    };
    for (const auto& c : cases) {
        fake.purge_input();
        fake.feed(c.first);
        std::thread peer([&] {
            // Well inside the 150 ms of the poll, so the second piece arrives while the link is
            // still waiting and the timeout is not just a result of missing bytes.
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            fake.feed(c.second);
        });
        EXPECT_EQ(link.poll_frame(1, dest, 64, 150), timed_out) << c.what;
        // The thread uses fake and c by reference, so it must end before the next pass purges the
        // device and moves on.
        peer.join();
    }
}

// Builds the content of a single read out of several parts, where a list of separate pieces would
// mean separate reads.
Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Each piece is one read: the next one arrives only once the link has taken
// the one before and waits again.
TEST(FrameLinkResync, AKeptBeginningThatProvesWrongGivesWayToAFrameStartingAfterIt) {
    const Bytes whole = reply(1, kMessage);
    // 58 data bytes plus 6 of framing fill 64 bytes. The values run from F0 upwards and wrap to 00
    // after FF, so an FE also occurs inside the data, where it must not be taken for a new header.
    const Bytes longest = [] {
        Bytes data(58);
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(0xF0 + i);
        return data;
    }();
    // A wrong beginning gives way to a frame starting within the length it claims. FE AC 01 03
    // promises 3 + 6 = 9 bytes; with one 00 after it the real frame starts at offset 5 and is
    // taken, with five it starts at offset 9, past the claimed end, and is not. The frame must
    // also end the read: a trailing 0A or FE spoils it. Exact whole copies count as one reply, but
    // a partial copy or a different reply gets everything rejected.
    struct Case {
        const char* what;
        int mode;
        // The split between reads matters. Bytes that cannot begin a frame cost the whole read
        // they are in, so 00 and the reply together give nothing, while a rejected read leaves a
        // later one unaffected.
        std::vector<Bytes> pieces;
        int expected;  // count of data bytes, or -1
        Bytes data;    // what dest holds when taken
    } cases[] = {
        {"stray FE, then the reply", 1, {{0xFE}, whole}, 4, kMessage},
        {"stray FE, then the reply in pieces",
         1,
         {{0xFE},
          {0xFE, 0xAC},
          {0x01},
          Bytes(whole.begin() + 3, whole.begin() + 7),
          Bytes(whole.begin() + 7, whole.end())},
         4,
         kMessage},
        {"stray FE twice, each by itself", 1, {{0xFE}, {0xFE}, whole}, 4, kMessage},
        {"stray FE AC, then the reply", 1, {{0xFE, 0xAC}, whole}, 4, kMessage},
        {"stray FE AC and mode, then the reply", 1, {{0xFE, 0xAC, 0x01}, whole}, 4, kMessage},
        {"a header whose length the reply overruns", 1, {{0xFE, 0xAC, 0x01, 0x03}, whole}, 4, kMessage},
        {"the frame starts inside the kept bytes",
         1,
         {{0xFE, 0xAC, 0x01, 0x08, 0x00, 0xFE}, Bytes(whole.begin() + 1, whole.end())},
         4,
         kMessage},
        {"stray FE before a CAN reply",
         2,
         {{0xFE}, reply(2, {1, 2, 3, 4, 5, 6, 7, 8, 9})},
         9,
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"stray FE before the longest reply, which fills the buffer",
         1,
         {{0xFE}, reply(1, longest)},
         58,
         longest},
        {"junk of the same read before the frame", 1, {{0xFE}, joined({{0x00}, whole})}, -1, {}},
        {"stray FE in the same read as the reply", 1, {joined({{0xFE}, whole})}, 4, kMessage},
        {"stray FE AC in the same read as the reply", 1, {joined({{0xFE, 0xAC}, whole})}, 4, kMessage},
        {"stray FE, then the reply's first bytes in the same read, then the rest",
         1,
         {joined({{0xFE}, Bytes(whole.begin(), whole.begin() + 3)}), Bytes(whole.begin() + 3, whole.end())},
         4,
         kMessage},
        {"a header cut short by the reply in the same read",
         1,
         {joined({{0xFE, 0xAC, 0x01, 0x03, 0x00}, whole})},
         4,
         kMessage},
        {"junk before the reply in the same read", 1, {joined({{0x00}, whole})}, -1, {}},
        {"the simulator's noise before the reply", 1, {joined({{0x00, 0xFE, 0x55}, whole})}, -1, {}},
        {"a reply, then a stray FE in the same read", 1, {joined({whole, {0xFE}})}, -1, {}},
        {"stray FE, then the reply with a byte after it", 1, {{0xFE}, joined({whole, {0x0A}})}, -1, {}},
        {"stray FE, then a reply of another mode", 1, {{0xFE}, reply(3, kMessage)}, -1, {}},
        {"stray FE, then a reply with a wrong checksum",
         1,
         {{0xFE},
          [&] {
              Bytes b = whole;
              // Index 8 is the checksum, which turns from 0x32 into 0x33.
              b[8] ^= 0x01;
              return b;
          }()},
         -1,
         {}},
        {"a wrong header, then the rest of its length, then the frame",
         1,
         {{0xFE, 0xAC, 0x01, 0x03}, joined({{0x00}, whole})},
         4,
         kMessage},
        {"a wrong header, then bytes past its length before the frame",
         1,
         {{0xFE, 0xAC, 0x01, 0x03}, joined({{0x00, 0x00, 0x00, 0x00, 0x00}, whole})},
         -1,
         {}},
        // A reply sent twice, both copies in one read.
        {"the reply and its copy in the same read", 1, {joined({whole, whole})}, 4, kMessage},
        {"the reply three times in the same read", 1, {joined({whole, whole, whole})}, 4, kMessage},
        {"stray FE, then the reply and its copy", 1, {{0xFE}, joined({whole, whole})}, 4, kMessage},
        {"the reply, its copy and a byte after them", 1, {joined({whole, whole, {0x0A}})}, -1, {}},
        {"the reply and the beginning of its copy",
         1,
         {joined({whole, Bytes(whole.begin(), whole.begin() + 5)})},
         -1,
         {}},
        {"the reply and another reply",
         1,
         {joined({whole, reply(1, {0x23, 0x32, 0x02, 0x05, 0x00})})},
         -1,
         {}},
        {"a frame without data twice, then the reply",
         1,
         {joined({reply(1, {}), reply(1, {})}), whole},
         4,
         kMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New device and link for each case, since a beginning kept by one case would otherwise
        // leak into the next.
        FakeSerial fake;
        ASSERT_TRUE(fake.open("fake").ok());
        PieceSerial device(fake, c.pieces);
        FrameLink link(device);
        uint8_t dest[64] = {};
        EXPECT_EQ(link.poll_frame(c.mode, dest, 64, 2000), polled(c.expected));
        // With -1 expected there is no data to compare, and dest + c.expected would point before
        // the array.
        if (c.expected > 0) {
            EXPECT_EQ(Bytes(dest, dest + c.expected), c.data);
        }
        // Without this a case could pass because the poll ended early, before the deciding piece
        // arrived.
        EXPECT_FALSE(device.pieces_left()) << "every piece was looked at";
    }
}

// The left side is taken by value, so the append changes a copy and good stays intact for the
// other cases.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every byte a clean line brings belongs to the reply that is waited for;
// any other input is thrown away unread, and each time that is counted.
TEST(FrameLinkDiscards, CountEveryThrowingAwayOfInputAndNothingElse) {
    const Bytes good = reply(1, {0x23, 0x20, 0x02, 0x5A, 0x00});
    // The count goes up once per discarding, not per byte or frame: the two bytes 55 AA make 1,
    // and so does an eleven-byte copy. A stray FE passed over adds nothing. An unfinished
    // beginning is counted when the poll gives up on it, whereas silence leaves the count at 0.
    struct Case {
        const char* what;
        std::vector<Bytes> before;  // waiting when the request goes out
        std::vector<Bytes> pieces;  // arriving one at a time as the link waits
        int result;                 // of poll_frame: its count, -1 for none
        long discards;
    } cases[] = {
        {"a reply", {}, {good}, 5, 0},
        {"a reply in three pieces",
         {},
         {Bytes(good.begin(), good.begin() + 2), Bytes(good.begin() + 2, good.begin() + 7),
          Bytes(good.begin() + 7, good.end())},
         5,
         0},
        {"input waiting before the request", {good}, {good}, 5, 1},
        {"a chunk rejected, then the reply", {}, {{0x55, 0xAA}, good}, 5, 1},
        {"a reply and its copy in one chunk: the copy is thrown away", {}, {good + good}, 5, 1},
        {"two different replies in one chunk", {}, {good + reply(1, {0x23, 0x20, 0x02, 0x5B, 0x00})}, -1, 1},
        {"a stray FE passed over for the frame right after it", {}, {{0xFE}, good}, 5, 0},
        {"a beginning that never ends", {}, {Bytes(good.begin(), good.begin() + 5)}, -1, 1},
        {"silence", {}, {}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSerial inner;
        ASSERT_TRUE(inner.open("fake").ok());
        PieceSerial device(inner, c.pieces);
        FrameLink link(device);
        // Fed straight to the inner device so that it is already waiting when send_frame()
        // discards input; the pieces come later, through the wrapper.
        for (const Bytes& b : c.before) inner.feed(b);
        ASSERT_TRUE(link.send_frame(1, kMessage.data(), 4));
        uint8_t dest[64] = {};
        EXPECT_EQ(link.poll_frame(1, dest, 64, 50), polled(c.result));
        EXPECT_EQ(link.discards(), c.discards);
    }
    // Input found waiting when nothing is asked: thrown away and counted.
    FakeSerial fake;
    ASSERT_TRUE(fake.open("fake").ok());
    FrameLink link(fake);
    // With nothing waiting the call returns false and does not count, which is why the total below
    // is 1 after two calls.
    EXPECT_FALSE(link.discard_input());
    fake.feed(good);
    EXPECT_TRUE(link.discard_input());
    EXPECT_EQ(fake.bytes_waiting(), 0);
    EXPECT_EQ(link.discards(), 1);
}

TEST_F(FrameLinkTest, PollFrameAfterARejectedChunkTakesALaterGoodReply) {
    // A well-formed frame apart from its mode, with a matching sum. Rejecting it must not end the
    // poll, which goes on waiting for the good reply.
    fake.feed({0xFE, 0xAC, 0x03, 0x01, 0x01, 0x01, 0x0A});  // wrong mode
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fake.feed(reply(1, {0x77}));
    });
    EXPECT_EQ(link.poll_frame(1, dest, 64, 2000), taken(1));
    EXPECT_EQ(dest[0], 0x77);
    peer.join();
}

TEST_F(FrameLinkTest, PollFrameTimesOutOnSilenceEmptyFramesAndWrongModes) {
    // A frame without data is taken by a single receive with count 0, but a poll does not accept
    // it as an answer and waits on until its time is up.
    struct Case {
        const char* what;
        Bytes input;
    } cases[] = {
        {"silence", {}},
        {"frame without data", reply(1, {})},
        {"mode 3 reply to a mode 1 request", reply(3, kMessage)},
    };
    for (const auto& c : cases) {
        fake.purge_input();
        fake.feed(c.input);
        const auto start = Clock::now();
        EXPECT_EQ(link.poll_frame(1, dest, 64, 60), timed_out) << c.what;
        const auto elapsed = Clock::now() - start;
        // The lower bound catches a poll that gives up at the first unusable input; the upper one
        // leaves room for a slow machine.
        EXPECT_GE(elapsed, std::chrono::milliseconds(60)) << c.what << ": gave up before the time limit";
        EXPECT_LT(elapsed, std::chrono::seconds(2)) << c.what;
    }
}

TEST_F(FrameLinkTest, PollFrameMakesOneAttemptEvenWithNoTime) {
    fake.feed(reply(1, kMessage));
    // The device is looked at before the time limit is applied, so a reply already waiting is
    // found even with a limit of 0. The next two calls find nothing and return without waiting.
    EXPECT_EQ(link.poll_frame(1, dest, 64, 0), taken(4));
    EXPECT_EQ(link.poll_frame(1, dest, 64, 0), timed_out);
    EXPECT_EQ(link.poll_frame(1, dest, 64, -10), timed_out);
}

TEST_F(FrameLinkTest, PollFrameReturnsAsSoonAsTheReplyArrives) {
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        fake.feed(reply(1, kMessage));
    });
    const auto start = Clock::now();
    EXPECT_EQ(link.poll_frame(1, dest, 64, 5000), taken(4));
    // Far below the 5000 ms limit, so a poll that slept through its whole time would fail here.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    peer.join();
}

TEST(FrameLinkWait, PollFrameSleepsInsteadOfSpinning) {
    FakeSerial fake;
    ASSERT_TRUE(fake.open("fake").ok());
    CountingDevice counting(fake);
    FrameLink link(counting);
    uint8_t dest[8];
    EXPECT_EQ(link.poll_frame(1, dest, 8, 200), timed_out);
    // A spinning poll looks thousands of times in 200 ms.
    EXPECT_LT(counting.looks.load(), 20);
}

TEST(FrameLinkWait, PollFrameEndsAtOnceOnAGoneOrClosedDevice) {
    FakeSerial fake;
    ASSERT_TRUE(fake.open("fake").ok());
    FrameLink link(fake);
    uint8_t dest[8];
    std::thread unplug([&] {
        // The delay lets the poll start waiting first, so the device disappears in the middle of
        // the wait and not before it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fake.unplug();
    });
    auto start = Clock::now();
    EXPECT_EQ(link.poll_frame(1, dest, 8, 10000), timed_out);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    unplug.join();
    EXPECT_TRUE(fake.gone());

    // The second half covers a device closed before the poll begins. Here too the 10 s limit must
    // not be waited out.
    fake.close();
    start = Clock::now();
    EXPECT_EQ(link.poll_frame(1, dest, 8, 10000), timed_out);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace kelvo
