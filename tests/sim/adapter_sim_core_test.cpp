// Unit tests of the simulated adapter's request/reply logic, without a port.
#include "sim/adapter_sim_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "device/crc16.h"
#include "link/frame.h"

namespace kelvo::sim {
namespace {

using Bytes = std::vector<uint8_t>;

// The left side is taken by value, so the caller's bytes stay as they are; Bytes{0xFE} + good
// yields a new sequence with the FE in front.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Only mode and data are filled in; raw keeps its default, since these tests hand the request
// straight to answer_request without the stream assembler.
Request request(int mode, const Bytes& data) {
    Request r;
    r.mode = static_cast<uint8_t>(mode);
    r.data = data;
    return r;
}

Bytes frame_of(int mode, const Bytes& data) {
    uint8_t out[LinkBufferSize];
    const int n = build_frame(mode, data.data(), static_cast<int>(data.size()), out);
    return Bytes(out, out + n);
}

// The data of the reply frame in plan, checked the way the tool checks it;
// empty when it would not be accepted as one frame of that mode.
Bytes reply_data(const ReplyPlan& plan, int mode) {
    uint8_t data[LinkBufferSize];
    const int n =
        parse_frame(mode, plan.bytes.data(), static_cast<int>(plan.bytes.size()), LinkBufferSize, data).count;
    if (!plan.send || n <= 0) return {};
    return Bytes(data, data + n);
}

// Builds the 37-byte initialisation message: 22 31, the 32 block bytes, one trailer byte at index
// 34, then the CRC with its low byte first.
Bytes init_message(const ConfigBlock& block, bool good_crc = true, uint8_t trailer = 0x00) {
    Bytes m = {0x22, 0x31};
    m.insert(m.end(), block.begin(), block.end());
    m.push_back(trailer);
    // The CRC runs over the block alone, not over 22 31 or the trailer, which is why a test can
    // change the trailer and still have the message accepted.
    uint16_t crc = Crc16(0, block.data(), BlockSize);
    // Flipping one bit always gives a different CRC, whatever the block holds, so the bad message
    // can never match by chance.
    if (!good_crc) crc = static_cast<uint16_t>(crc ^ 0x0100);
    m.push_back(static_cast<uint8_t>(crc & 0xFF));
    m.push_back(static_cast<uint8_t>(crc >> 8));
    return m;
}

// Runs from A0 to BF, so each value tells its own index: byte 5 holds A5. A block stored shifted
// or in part would show up at once.
ConfigBlock test_block() {
    ConfigBlock b{};
    for (int i = 0; i < BlockSize; ++i) b[i] = static_cast<uint8_t>(0xA0 + i);
    return b;
}

// One simulated adapter with its faults. The state carries over from one ask to the next, so a
// test can write and then read back, and plan may be changed between two calls. Tests that need a
// clean start make a new one.
struct Adapter {
    AdapterState state;
    FaultPlan plan;
    ReplyPlan last;
    // Sends message in mode and returns the accepted reply's data.
    Bytes ask(const Bytes& message, int mode = 1) {
        // The whole plan is kept in last because the returned data shows nothing of delays, gaps,
        // the split or the raw frame bytes.
        last = answer_request(state, plan, request(mode, message));
        return reply_data(last, mode);
    }
};

// Both message and reply are the bytes inside the frame, without header and checksum; what names
// the case in a failure.
struct CommandCase {
    const char* what;
    Bytes message;
    Bytes reply;
};

// In a reply the third byte is 02 for done and 00 for refused, and the fourth carries the value. A
// refusal still repeats the command byte, even when the lead byte was wrong. Indexes 1 to 31 are
// readable here; 0 and 32 are the refused neighbours.
TEST(AdapterSimCommands, AnswersEachCommand) {
    const CommandCase cases[] = {
        {"status", {0x22, 0x10, 0x00, 0x00}, {0x23, 0x10, 0x02, 0x00, 0x00}},
        {"read byte 1", {0x22, 0x20, 0x01, 0x00}, {0x23, 0x20, 0x02, 0xD1, 0x00}},
        {"read byte 3", {0x22, 0x20, 0x03, 0x00}, {0x23, 0x20, 0x02, 0x4C, 0x00}},
        {"read byte 31", {0x22, 0x20, 0x1F, 0x00}, {0x23, 0x20, 0x02, 0x00, 0x00}},
        {"read byte 0", {0x22, 0x20, 0x00, 0x00}, {0x23, 0x20, 0x00, 0x00, 0x00}},
        {"read byte 32", {0x22, 0x20, 0x20, 0x00}, {0x23, 0x20, 0x00, 0x00, 0x00}},
        {"write byte 0", {0x22, 0x21, 0x00, 0x55}, {0x23, 0x21, 0x00, 0x00, 0x00}},
        {"write byte 32", {0x22, 0x21, 0x20, 0x55}, {0x23, 0x21, 0x00, 0x00, 0x00}},
        {"adapter id", {0x22, 0x32, 0x00, 0x00}, {0x23, 0x32, 0x02, 0x05, 0x00}},
        {"unknown command", {0x22, 0x44, 0x00, 0x00}, {0x23, 0x44, 0x00, 0x00, 0x00}},
        {"wrong lead byte", {0x21, 0x10, 0x00, 0x00}, {0x23, 0x10, 0x00, 0x00, 0x00}},
        {"three-byte read", {0x22, 0x20, 0x01}, {0x23, 0x20, 0x00, 0x00, 0x00}},
    };
    for (const CommandCase& c : cases) {
        // A new adapter for each case keeps one command from affecting the next. No case holds an
        // accepted write, so the block must still be the reference block afterwards.
        Adapter a;
        EXPECT_EQ(a.ask(c.message), c.reply) << c.what;
        EXPECT_EQ(a.state.block, ReferenceBlock) << c.what;
    }
}

TEST(AdapterSimCommands, WriteIsReadBackAndRefusedWriteChangesNothing) {
    Adapter a;
    // The reply to a write has 00 where a read has its value, so only the read that follows proves
    // that 5A was stored.
    EXPECT_EQ(a.ask({0x22, 0x21, 0x07, 0x5A}), (Bytes{0x23, 0x21, 0x02, 0x00, 0x00}));
    EXPECT_EQ(a.ask({0x22, 0x20, 0x07, 0x00}), (Bytes{0x23, 0x20, 0x02, 0x5A, 0x00}));
    // Index 1F is 31, the last byte of the block and so the highest that can be written.
    EXPECT_EQ(a.ask({0x22, 0x21, 0x1F, 0x02}), (Bytes{0x23, 0x21, 0x02, 0x00, 0x00}));
    EXPECT_EQ(a.state.block[31], 0x02);

    const ConfigBlock before = a.state.block;
    // Index 0 lies inside the block but is refused for single writes; 0x40 is 64 and lies beyond
    // its end. Neither may touch the stored bytes.
    a.ask({0x22, 0x21, 0x00, 0x77});
    a.ask({0x22, 0x21, 0x40, 0x77});
    EXPECT_EQ(a.state.block, before);
}

// With its servo taken out the adapter still knows itself, and refuses
// everything that needs the servo; the probe then fails.
TEST(AdapterSimCommands, WithoutAServoOnlyTheIdentityIsAnswered) {
    Adapter a;
    // Set before the first request and left so for all cases below; they share this adapter, so a
    // write carried out by mistake would show in the block check after the loop.
    a.state.servo_present = false;
    const CommandCase cases[] = {
        {"status", {0x22, 0x10, 0x00, 0x00}, {0x23, 0x10, 0x00, 0x00, 0x00}},
        {"read byte 1", {0x22, 0x20, 0x01, 0x00}, {0x23, 0x20, 0x00, 0x00, 0x00}},
        {"write byte 7", {0x22, 0x21, 0x07, 0x5A}, {0x23, 0x21, 0x00, 0x00, 0x00}},
        {"adapter id", {0x22, 0x32, 0x00, 0x00}, {0x23, 0x32, 0x02, 0x05, 0x00}},
    };
    for (const CommandCase& c : cases) EXPECT_EQ(a.ask(c.message), c.reply) << c.what;
    EXPECT_EQ(a.state.block, ReferenceBlock);
    // With the servo back the old value D1 is read again: taking it out makes requests fail but
    // does not clear the block.
    a.state.servo_present = true;
    EXPECT_EQ(a.ask({0x22, 0x20, 0x01, 0x00}), (Bytes{0x23, 0x20, 0x02, 0xD1, 0x00}));
}

TEST(AdapterSimCommands, InitialisationTakesTheBlockOnlyWithItsCrc) {
    const ConfigBlock block = test_block();
    {
        Adapter a;
        EXPECT_EQ(a.ask(init_message(block)), (Bytes{0x23, 0x31, 0x02, 0x00, 0x00}));
        // This is the one way here to change byte 0, which a single-byte write refuses.
        EXPECT_EQ(a.state.block, block);  // byte 0 included
        // Byte 5 of the test block is A0 + 5, so the read goes to the new block and not to the
        // reference one.
        EXPECT_EQ(a.ask({0x22, 0x20, 0x05, 0x00})[3], 0xA5);
    }
    {
        // The byte after the block is not covered by the CRC.
        Adapter a;
        EXPECT_EQ(a.ask(init_message(block, true, 0x99))[2], 0x02);
        EXPECT_EQ(a.state.block, block);
    }
    {
        Adapter a;
        // The message differs from the accepted one in a single CRC bit. The block has to be
        // checked before it is stored, or the refusal would leave the new bytes behind.
        EXPECT_EQ(a.ask(init_message(block, false)), (Bytes{0x23, 0x31, 0x00, 0x00, 0x00}));
        EXPECT_EQ(a.state.block, ReferenceBlock);
    }
    {
        // A message of another length is not the initialisation message.
        Adapter a;
        Bytes shorter = init_message(block);
        // Index 34 is 2 + 32, the trailer. Without it the message has 36 bytes while block and CRC
        // are still right, so only the length can be the reason for the refusal.
        shorter.erase(shorter.begin() + 34);
        EXPECT_EQ(a.ask(shorter)[2], 0x00);
        EXPECT_EQ(a.state.block, ReferenceBlock);
    }
    {
        // A block that is all zero has CRC 0000.
        Adapter a;
        EXPECT_EQ(a.ask(init_message(ConfigBlock{}))[2], 0x02);
        EXPECT_EQ(a.state.block, ConfigBlock{});
    }
}

TEST(AdapterSimModes, ReplyRepeatsTheModeAndCanCarriesTheIdentifierWord) {
    // Modes 1 and 3 carry the bare command, so the same message gets the same reply data in both.
    for (int mode : {1, 3}) {
        Adapter a;
        EXPECT_EQ(a.ask({0x22, 0x20, 0x01, 0x00}, mode), (Bytes{0x23, 0x20, 0x02, 0xD1, 0x00})) << mode;
        // Byte 2 of a frame is its mode.
        EXPECT_EQ(a.last.bytes[2], mode);
    }
    Adapter a;
    // In mode 2 the first four bytes are the identifier word and the command starts at index 4.
    // The reply puts the same word in front; the second request uses another word to show that it
    // is copied and not fixed.
    EXPECT_EQ(a.ask({0x25, 0x00, 0x00, 0x80, 0x22, 0x20, 0x01, 0x00}, 2),
              (Bytes{0x25, 0x00, 0x00, 0x80, 0x23, 0x20, 0x02, 0xD1, 0x00}));
    EXPECT_EQ(a.ask({0x7F, 0x01, 0x00, 0x80, 0x22, 0x21, 0x03, 0x11}, 2),
              (Bytes{0x7F, 0x01, 0x00, 0x80, 0x23, 0x21, 0x02, 0x00, 0x00}));
    EXPECT_EQ(a.state.block[3], 0x11);
    // A CAN frame too short for a command is refused, not misread.
    EXPECT_EQ(a.ask({0x25, 0x00, 0x00}, 2), (Bytes{0x25, 0x00, 0x00, 0x00, 0x23, 0x00, 0x00, 0x00, 0x00}));

    // No board path has mode 4: no reply, nothing done.
    const ReplyPlan none = answer_request(a.state, a.plan, request(4, {0x22, 0x21, 0x03, 0x22}));
    EXPECT_FALSE(none.send);
    // The mode 4 request was a write of 22 to byte 3, so the 11 from the earlier write shows that
    // it was dropped before it was carried out.
    EXPECT_EQ(a.state.block[3], 0x11);
}

TEST(AdapterSimFaults, EachFaultShowsOnTheLine) {
    const Bytes read1 = {0x22, 0x20, 0x01, 0x00};
    // The undisturbed reply to read1, byte for byte; the cases below compare with it to show what
    // a fault changed and what it left alone.
    const Bytes good = frame_of(1, {0x23, 0x20, 0x02, 0xD1, 0x00});
    // Makes a new adapter with a single fault, so neither faults nor counters pass from one case
    // to the next.
    auto with = [](FaultKind kind, int value = 0) {
        Adapter a;
        a.plan.faults.push_back({kind, value});
        return a;
    };
    {
        Adapter a = with(FaultKind::Silent);
        a.ask(read1);
        EXPECT_FALSE(a.last.send);
    }
    {
        Adapter a = with(FaultKind::Refuse);
        EXPECT_EQ(a.ask(read1)[2], 0x00);
    }
    {
        Adapter a = with(FaultKind::BadSum);
        EXPECT_TRUE(a.ask(read1).empty());
        // The checksum is the last byte but one. Putting the good one back must restore the whole
        // frame, which proves that the fault altered nothing else.
        Bytes fixed = a.last.bytes;
        fixed[fixed.size() - 2] = good[good.size() - 2];
        EXPECT_EQ(fixed, good);
    }
    {
        Adapter a = with(FaultKind::BadMode);
        EXPECT_TRUE(a.ask(read1).empty());
        ASSERT_EQ(a.last.bytes.size(), good.size());
        EXPECT_NE(a.last.bytes[2], 1);
        // The wrong mode is still one that exists, so the frame is turned down because it is not
        // the mode asked for, not because its mode is unknown.
        EXPECT_TRUE(a.last.bytes[2] == 2 || a.last.bytes[2] == 3);
    }
    {
        Adapter a = with(FaultKind::Split, 40);
        EXPECT_EQ(a.ask(read1), (Bytes{0x23, 0x20, 0x02, 0xD1, 0x00}));
        // A split at 0 or at the full size would leave one piece empty and so split nothing. The
        // bytes themselves are unchanged, which is why the reply is still accepted.
        EXPECT_GT(a.last.split_at, 0u);
        EXPECT_LT(a.last.split_at, a.last.bytes.size());
        EXPECT_EQ(a.last.split_gap_ms, 40);
        // The 40 ms belong to the gap between the two pieces; the first piece is not held back.
        EXPECT_EQ(a.last.delay_ms, 0);
    }
    {
        Adapter a = with(FaultKind::Late, 250);
        EXPECT_EQ(a.ask(read1), (Bytes{0x23, 0x20, 0x02, 0xD1, 0x00}));
        EXPECT_EQ(a.last.delay_ms, 250);
        // A late reply waits as a whole, 250 ms before its first byte, and is not cut as well.
        EXPECT_EQ(a.last.split_at, 0u);
    }
    {
        Adapter a = with(FaultKind::Noise);
        a.ask(read1);
        ASSERT_GT(a.last.bytes.size(), good.size());
        // Noise goes in front of the frame and leaves the frame itself alone, so the last
        // good.size() bytes must equal it. The size check above must stop the test first, or the
        // start of this range could lie before the buffer.
        EXPECT_EQ(Bytes(a.last.bytes.end() - static_cast<long>(good.size()), a.last.bytes.end()), good);
    }
    {
        Adapter a = with(FaultKind::Stray, 4);
        a.ask(read1);
        EXPECT_EQ(a.last.bytes, (Bytes{0xFE} + good));
        // lead counts the bytes sent ahead by themselves and lead_gap_ms is the pause after them.
        // The FE is also the byte a frame starts with, so the receiver sees that start twice.
        EXPECT_EQ(a.last.lead, 1u) << "the FE goes by itself";
        EXPECT_EQ(a.last.lead_gap_ms, 4);
        EXPECT_EQ(a.last.split_at, 0u);
    }
    {
        // Split as well: the split stays inside the frame, behind the FE.
        Adapter a = with(FaultKind::Stray, 9);
        a.plan.faults.push_back({FaultKind::Split, 20});
        a.ask(read1);
        EXPECT_EQ(a.last.bytes, (Bytes{0xFE} + good));
        EXPECT_EQ(a.last.lead, 1u);
        // split_at counts from the start of bytes, the stray FE included. A value of 1 would fall
        // on the border behind the FE and leave the frame whole, so it has to be above 1.
        EXPECT_GT(a.last.split_at, 1u);
        EXPECT_LT(a.last.split_at, a.last.bytes.size());
    }
    // A short or a wrongly led reply is still one good frame; only the
    // message inside is wrong. Both keep the CAN identifier word.
    for (int mode : {1, 2}) {
        const Bytes word = {0x25, 0x00, 0x00, 0x80};
        // Within the loop this name hides the helper request(); ask still calls the helper, as it
        // was defined outside.
        Bytes request = read1;
        Bytes head;
        if (mode == 2) {
            request.insert(request.begin(), word.begin(), word.end());
            head = word;
        }
        // Puts the identifier word in front of the expected reply. head is empty in mode 1, so
        // there the reply stays as given.
        auto expect = [&head](Bytes reply) {
            reply.insert(reply.begin(), head.begin(), head.end());
            return reply;
        };
        // Short drops the last of the five message bytes. That ask returns data at all shows that
        // the frame's length and checksum fit the shortened message.
        Adapter s = with(FaultKind::Short);
        EXPECT_EQ(s.ask(request, mode), expect({0x23, 0x20, 0x02, 0xD1})) << mode;
        Adapter b = with(FaultKind::BadLead);
        EXPECT_EQ(b.ask(request, mode), expect({0x24, 0x20, 0x02, 0xD1, 0x00})) << mode;
    }
}

// The delays of n reads under jitter:max from seed; every reply still the
// right one.
std::vector<int> jitter_delays(uint64_t seed, int max, int n) {
    Adapter a;
    // The seed must be in place before the first request, because the random draws go on from this
    // state with each one.
    a.state.random = seed;
    a.plan.faults.push_back({FaultKind::Jitter, max});
    std::vector<int> delays;
    for (int i = 0; i < n; ++i) {
        // Goes round the readable bytes: i = 0 gives 1, i = 30 gives 31 and i = 31 gives 1 again.
        // Byte 0 is left out since its read is refused.
        const uint8_t index = uint8_t(1 + i % 31);
        EXPECT_EQ(a.ask({0x22, 0x20, index, 0x00}), (Bytes{0x23, 0x20, 0x02, a.state.block[index], 0x00}));
        delays.push_back(a.last.delay_ms);
    }
    return delays;
}

TEST(AdapterSimFaults, JitterHoldsBackSomeRepliesByARandomDelayThatTheSeedRepeats) {
    const std::vector<int> delays = jitter_delays(7, 300, 2000);
    int late = 0;
    int longest = 0;
    // One above the largest delay allowed, so the first late reply always replaces it; longest
    // starts at 0 for the same reason.
    int shortest = 301;
    for (const int d : delays) {
        EXPECT_GE(d, 0);
        EXPECT_LE(d, 300);
        if (d > 0) {
            ++late;
            longest = std::max(longest, d);
            shortest = std::min(shortest, d);
        }
    }
    // About one in 32, spread over the whole span.
    EXPECT_GT(late, 35);
    // 2000 / 32 is about 62, so the bounds of 35 and 95 leave room for chance but catch a fault
    // that acts far too rarely or too often.
    EXPECT_LT(late, 95);
    EXPECT_GT(longest, 250);
    EXPECT_LT(shortest, 50);
    EXPECT_EQ(jitter_delays(7, 300, 2000), delays) << "the same seed, the same delays";
    // Another seed must give other delays; without this check a generator that ignored its seed
    // would pass.
    EXPECT_NE(jitter_delays(8, 300, 2000), delays);
}

// A confused line: a reply sent twice, junk before a reply, a reply with the
// previous request's value. Every reply itself stays the right one, but for
// the stale one.
TEST(AdapterSimFaults, ConfusedLineFaultsAddToTheRightReply) {
    const Bytes read1 = {0x22, 0x20, 0x01, 0x00};
    const Bytes read2 = {0x22, 0x20, 0x02, 0x00};
    const Bytes good1 = frame_of(1, {0x23, 0x20, 0x02, ReferenceBlock[1], 0x00});
    const Bytes good2 = frame_of(1, {0x23, 0x20, 0x02, ReferenceBlock[2], 0x00});
    {
        Adapter a;
        a.plan.faults.push_back({FaultKind::Double, 12});
        EXPECT_EQ(a.ask(read1), (Bytes{0x23, 0x20, 0x02, ReferenceBlock[1], 0x00}));
        // The second copy stands in again and not in bytes, so bytes still parses as a single
        // frame.
        EXPECT_EQ(a.last.again, good1) << "the same frame once more";
        EXPECT_EQ(a.last.again_gap_ms, 12);
    }
    {
        // Without a gap the copy comes 5 to 20 ms later, drawn from the seed.
        Adapter a;
        a.plan.faults.push_back({FaultKind::Double, 0});
        std::vector<int> gaps;
        // There are 16 possible gaps, 5 to 20, so 200 draws make it all but certain that both ends
        // turn up. The exact minimum and maximum then show that both are included.
        for (int i = 0; i < 200; ++i) {
            a.ask(read1);
            EXPECT_EQ(a.last.again, good1);
            gaps.push_back(a.last.again_gap_ms);
        }
        EXPECT_EQ(*std::min_element(gaps.begin(), gaps.end()), 5);
        EXPECT_EQ(*std::max_element(gaps.begin(), gaps.end()), 20);
    }
    {
        // Junk by itself ahead of the reply: random bytes or a whole frame
        // that the tool would take for a reply, both kinds from the seed.
        Adapter a;
        a.plan.faults.push_back({FaultKind::Junk, 3});
        int frames = 0;
        for (int i = 0; i < 64; ++i) {
            a.ask(read1);
            // Has to hold before going on: the code below cuts bytes at lead into the junk and the
            // real reply.
            ASSERT_GT(a.last.lead, 0u);
            EXPECT_EQ(a.last.lead_gap_ms, 3);
            EXPECT_EQ(Bytes(a.last.bytes.begin() + std::ptrdiff_t(a.last.lead), a.last.bytes.end()), good1);
            const Bytes junk(a.last.bytes.begin(), a.last.bytes.begin() + std::ptrdiff_t(a.last.lead));
            // Wraps the junk as a reply of its own so that reply_data can judge it. send must be
            // set, or the result would be empty whatever the bytes are.
            ReplyPlan alone;
            alone.send = true;
            alone.bytes = junk;
            if (reply_data(alone, 1).size() == CommandReplySize) {
                ++frames;
            } else {
                EXPECT_LE(junk.size(), 8u);
            }
        }
        EXPECT_GT(frames, 10);
        // Both kinds should be common among the 64 rounds; 10 and 54 lie equally far from half of
        // them, 32.
        EXPECT_LT(frames, 54);
    }
    {
        // Stale: each reply carries what the one before it carried.
        Adapter a;
        // Asked before the fault is added, so that there is an earlier value for the first stale
        // reply to carry.
        a.ask(read1);
        a.plan.faults.push_back({FaultKind::Stale, 0});
        EXPECT_EQ(a.ask(read2)[3], ReferenceBlock[1]);
        // The reply to read2 went out with byte 1, yet this one carries byte 2: what is remembered
        // is the right value of the previous request, not the stale one that was sent.
        EXPECT_EQ(a.ask(read1)[3], ReferenceBlock[2]);
        a.plan.faults.clear();
        EXPECT_EQ(a.ask(read2), (Bytes{0x23, 0x20, 0x02, ReferenceBlock[2], 0x00}));
        EXPECT_EQ(a.last.bytes, good2);
    }
}

TEST(AdapterSimFaults, OneInNAndTheReplyDelay) {
    // One request in 4 misbehaves, the same ones for the same seed.
    auto silent_ones = [](uint64_t seed) {
        Adapter a;
        a.state.random = seed;
        a.plan.faults.push_back({FaultKind::Silent, 0});
        a.plan.one_in = 4;
        std::vector<int> lost;
        for (int i = 0; i < 400; ++i) {
            a.ask({0x22, 0x10, 0x00, 0x00});
            if (!a.last.send) lost.push_back(i);
        }
        // The counter goes up only for requests the fault acted on, not for all 400.
        EXPECT_EQ(a.state.faulted_requests, int(lost.size()));
        return lost;
    };
    const std::vector<int> lost = silent_ones(3);
    EXPECT_GT(lost.size(), 70u);
    // A quarter of 400 is 100, so 70 and 130 allow for chance on either side.
    EXPECT_LT(lost.size(), 130u);
    EXPECT_EQ(silent_ones(3), lost);
    EXPECT_NE(silent_ones(4), lost);

    // Every reply waits the delay, a late one on top of it.
    Adapter a;
    a.plan.reply_delay_ms = 4;
    a.ask({0x22, 0x10, 0x00, 0x00});
    EXPECT_EQ(a.last.delay_ms, 4);
    a.plan.faults.push_back({FaultKind::Late, 30});
    a.ask({0x22, 0x10, 0x00, 0x00});
    // The two add up: 4 ms for every reply and 30 ms for the late fault.
    EXPECT_EQ(a.last.delay_ms, 34);
}

TEST(AdapterSimFaults, SilentAndRefusedRequestsAreNotCarriedOut) {
    for (FaultKind kind : {FaultKind::Silent, FaultKind::Refuse}) {
        Adapter a;
        a.plan.faults.push_back({kind, 0});
        // A write and an initialisation are the two ways to change the block, so both are tried.
        // The replies do not matter here, only that nothing was stored.
        a.ask({0x22, 0x21, 0x03, 0x99});
        a.ask(init_message(test_block()));
        EXPECT_EQ(a.state.block, ReferenceBlock);
    }
}

TEST(AdapterSimFaults, ReadbackActsOnlyOnTheWrittenByte) {
    Adapter a;
    a.plan.faults.push_back({FaultKind::Readback, 7});
    EXPECT_EQ(a.ask({0x22, 0x20, 0x07, 0x00})[3], ReferenceBlock[7]);  // not written yet
    a.ask({0x22, 0x21, 0x07, 0x5A});
    // Byte 8 is written too, to show that a write alone does not bring on the fault; the index
    // must be the one named in it.
    a.ask({0x22, 0x21, 0x08, 0x5A});
    // The stored 5A is reported as 5B in a reply that otherwise says done, so only comparing the
    // value can reveal it.
    EXPECT_EQ(a.ask({0x22, 0x20, 0x07, 0x00}), (Bytes{0x23, 0x20, 0x02, 0x5B, 0x00}));
    EXPECT_EQ(a.ask({0x22, 0x20, 0x08, 0x00})[3], 0x5A);
    EXPECT_EQ(a.state.block[7], 0x5A);  // the stored byte is right; only its read is wrong
}

TEST(AdapterSimFaults, RefuseInitLeavesOtherCommandsAlone) {
    Adapter a;
    a.plan.faults.push_back({FaultKind::RefuseInit, 0});
    EXPECT_EQ(a.ask({0x22, 0x20, 0x01, 0x00})[2], 0x02);
    // The message itself is a good one, with the right length and CRC, so the refusal can come
    // only from the fault.
    EXPECT_EQ(a.ask(init_message(test_block()))[2], 0x00);
    EXPECT_EQ(a.state.block, ReferenceBlock);
}

TEST(AdapterSimFaults, FirstNCountsOnlyRequestsTheFaultActedOn) {
    Adapter a;
    a.plan.faults.push_back({FaultKind::Silent, 0});
    a.plan.first = 2;
    a.ask({0x22, 0x10, 0x00, 0x00});
    EXPECT_FALSE(a.last.send);
    a.ask({0x22, 0x10, 0x00, 0x00});
    EXPECT_FALSE(a.last.send);
    // The first two requests used up the budget of 2, so the third is answered although the fault
    // is still in the plan.
    EXPECT_EQ(a.ask({0x22, 0x10, 0x00, 0x00})[2], 0x02);

    // The readback fault waits for its byte; the reads before it do not use
    // up the budget.
    Adapter b;
    b.plan.faults.push_back({FaultKind::Readback, 7});
    b.plan.first = 1;
    // These 31 reads include byte 7 itself, which has not been written yet, so the fault has had
    // no chance to act on any of them.
    for (int i = 1; i < BlockSize; ++i) b.ask({0x22, 0x20, static_cast<uint8_t>(i), 0x00});
    b.ask({0x22, 0x21, 0x07, 0x40});
    EXPECT_EQ(b.ask({0x22, 0x20, 0x07, 0x00})[3], 0x41);
    // The read before this one used the single allowed fault, so the same byte now gives its true
    // value 40.
    EXPECT_EQ(b.ask({0x22, 0x20, 0x07, 0x00})[3], 0x40);
}

TEST(AdapterSimFaults, FaultOnLimitsToTheNamedCommands) {
    Adapter a;
    a.plan.faults.push_back({FaultKind::Silent, 0});
    a.plan.only_commands = {CmdReadAdapterId};
    EXPECT_EQ(a.ask({0x22, 0x20, 0x01, 0x00})[3], 0xD1);
    a.ask({0x22, 0x32, 0x00, 0x00});
    EXPECT_FALSE(a.last.send);
    EXPECT_EQ(a.ask({0x22, 0x10, 0x00, 0x00})[2], 0x02);

    // In CAN mode the filter looks at the command behind the identifier word.
    a.ask({0x25, 0x00, 0x00, 0x80, 0x22, 0x32, 0x00, 0x00}, 2);
    // Here the command 32 is at index 5, while index 1 holds a 00 of the identifier word; a filter
    // that looked at index 1 would let this request through.
    EXPECT_FALSE(a.last.send);
}

TEST(AdapterSimFaults, FaultByteLimitsToReadsAndWritesOfThatByte) {
    Adapter a;
    a.plan.faults.push_back({FaultKind::Silent, 0});
    a.plan.only_commands = {CmdWriteByte};
    // Both filters have to match: a write to another byte and a read of byte 14 are left alone.
    // 0x0D below is 13 and 0x0E is 14.
    a.plan.only_bytes = {14};
    a.ask({0x22, 0x21, 0x0D, 0x11});
    EXPECT_TRUE(a.last.send) << "byte 13 is written";
    const uint8_t before = a.state.block[14];
    // Inverting all bits gives a value that surely differs from the stored one, so a write carried
    // out in spite of the silence would show in the read after it.
    a.ask({0x22, 0x21, 0x0E, uint8_t(before ^ 0xFF)});
    EXPECT_FALSE(a.last.send) << "byte 14 is not";
    EXPECT_EQ(a.ask({0x22, 0x20, 0x0E, 0x00})[3], before) << "its read, another command, answers";

    // Without a command filter every read and write of the byte misbehaves,
    // and nothing else does.
    a.plan.only_commands.clear();
    a.ask({0x22, 0x20, 0x0E, 0x00});
    EXPECT_FALSE(a.last.send);
    EXPECT_EQ(a.ask({0x22, 0x10, 0x00, 0x00})[2], 0x02);
    EXPECT_EQ(a.ask({0x22, 0x32, 0x00, 0x00})[3], 0x05);
}

TEST(AdapterSimFaults, ParsesFaultWords) {
    // kind and value count only when ok is true; the refused words just have fillers there.
    struct Case {
        const char* text;
        bool ok;
        FaultKind kind;
        int value;
    };
    const Case cases[] = {
        {"silent", true, FaultKind::Silent, 0},
        {"refuse", true, FaultKind::Refuse, 0},
        {"split", true, FaultKind::Split, 5},
        {"split:30", true, FaultKind::Split, 30},
        {"badsum", true, FaultKind::BadSum, 0},
        {"badmode", true, FaultKind::BadMode, 0},
        {"late:200", true, FaultKind::Late, 200},
        {"readback:7", true, FaultKind::Readback, 7},
        {"readback:31", true, FaultKind::Readback, 31},
        {"refuse-init", true, FaultKind::RefuseInit, 0},
        {"noise", true, FaultKind::Noise, 0},
        {"short", true, FaultKind::Short, 0},
        {"badlead", true, FaultKind::BadLead, 0},
        {"stray", true, FaultKind::Stray, 4},
        {"stray:0", true, FaultKind::Stray, 0},
        {"stray:25", true, FaultKind::Stray, 25},
        {"stray:-4", false, {}, 0},
        {"stray:60001", false, {}, 0},
        {"jitter", true, FaultKind::Jitter, 300},
        {"jitter:120", true, FaultKind::Jitter, 120},
        {"jitter:-1", false, {}, 0},
        {"jitter:60001", false, {}, 0},
        {"double", true, FaultKind::Double, 0},
        {"double:12", true, FaultKind::Double, 12},
        {"double:-1", false, {}, 0},
        {"junk", true, FaultKind::Junk, 2},
        {"junk:0", true, FaultKind::Junk, 0},
        {"junk:60001", false, {}, 0},
        {"stale", true, FaultKind::Stale, 0},
        {"stale:1", false, {}, 0},
        {"short:4", false, {}, 0},
        {"late", false, {}, 0},
        {"late:", false, {}, 0},
        {"late:-1", false, {}, 0},
        {"late:12x", false, {}, 0},
        {"readback:0", false, {}, 0},
        {"readback:32", false, {}, 0},
        {"silent:3", false, {}, 0},
        {"Silent", false, {}, 0},
        {"", false, {}, 0},
        {"crash", false, {}, 0},
    };
    for (const Case& c : cases) {
        // New for each word, so that neither a value nor an error text left from the word before
        // can make a check pass.
        Fault f;
        std::string error;
        ASSERT_EQ(parse_fault(c.text, f, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(f.kind, c.kind) << c.text;
            EXPECT_EQ(f.value, c.value) << c.text;
        } else {
            // A refusal has to give a reason as well as returning false.
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
}

TEST(AdapterSimFaults, ParsesHexBytes) {
    // Takes one or two hex digits in either case, with or without 0x. v is shared by the checks,
    // so each accepted text gives a value unlike the one before it.
    uint8_t v = 0;
    EXPECT_TRUE(parse_hex_byte("05", v));
    EXPECT_EQ(v, 0x05);
    EXPECT_TRUE(parse_hex_byte("0x3C", v));
    EXPECT_EQ(v, 0x3C);
    EXPECT_TRUE(parse_hex_byte("ff", v));
    EXPECT_EQ(v, 0xFF);
    EXPECT_TRUE(parse_hex_byte("A", v));
    EXPECT_EQ(v, 0x0A);
    for (const char* bad : {"", "100", "0x", "G1", "-1", " 5", "0x123"})
        EXPECT_FALSE(parse_hex_byte(bad, v)) << bad;
}

// ---- reassembly ---------------------------------------------------------------

std::vector<Request> take_all(StreamAssembler& s) {
    // Takes frames until none is complete; the start of an unfinished frame stays in s, so a later
    // feed can go on from there.
    std::vector<Request> out;
    Request r;
    while (take_request(s, r)) out.push_back(r);
    return out;
}

TEST(AdapterSimStream, FramesSurviveAnySplitAndGarbage) {
    const Bytes m1 = {0x22, 0x20, 0x01, 0x00};
    const Bytes m2 = {0x25, 0x00, 0x00, 0x80, 0x22, 0x10, 0x00, 0x00};
    Bytes stream = {0x00, 0x0A, 0xFE, 0xFE};  // garbage, a lone FE before the real FE
    Bytes f1 = frame_of(1, m1);
    stream.insert(stream.end(), f1.begin(), f1.end());
    Bytes bad = frame_of(3, m1);
    // Only the checksum byte is changed, so this frame looks right up to its end and must be
    // dropped there without taking the good frame behind it along.
    bad[bad.size() - 2] ^= 0x01;  // wrong checksum
    stream.insert(stream.end(), bad.begin(), bad.end());
    stream.insert(stream.end(), {0xFE, 0xAC, 0x01, 0x02});  // a length no request has
    Bytes f2 = frame_of(2, m2);
    stream.insert(stream.end(), f2.begin(), f2.end());

    // Tries each cut from 0 to the full size, so every border inside garbage, header, data and
    // checksum is met once. At both ends one of the two pieces is empty.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        StreamAssembler s;
        feed_bytes(s, stream.data(), cut);
        // Frames are taken out between the two pieces as well, so the second piece meets a buffer
        // that has already been partly used up.
        std::vector<Request> got = take_all(s);
        feed_bytes(s, stream.data() + cut, stream.size() - cut);
        for (Request& r : take_all(s)) got.push_back(r);
        ASSERT_EQ(got.size(), 2u) << "cut at " << cut;
        EXPECT_EQ(got[0].mode, 1);
        EXPECT_EQ(got[0].data, m1);
        // raw is the frame as it came in, without the garbage before it.
        EXPECT_EQ(got[0].raw, f1);
        EXPECT_EQ(got[1].mode, 2);
        EXPECT_EQ(got[1].data, m2);
        EXPECT_FALSE(has_partial(s)) << "cut at " << cut;
    }
}

TEST(AdapterSimStream, ByteByByte) {
    const Bytes f = frame_of(1, init_message(test_block()));
    StreamAssembler s;
    Request r;
    // Stops one byte before the end, so at no step of the loop is the frame complete.
    for (size_t i = 0; i + 1 < f.size(); ++i) {
        feed_bytes(s, &f[i], 1);
        ASSERT_FALSE(take_request(s, r)) << i;
        EXPECT_TRUE(has_partial(s));
    }
    feed_bytes(s, &f.back(), 1);
    ASSERT_TRUE(take_request(s, r));
    EXPECT_EQ(r.data, init_message(test_block()));
}

TEST(AdapterSimStream, StaleHeaderGivesWayToTheFrameAfterIt) {
    // A garbage header claims 40 data bytes; the real request behind it would
    // wait for ever unless the stale start is given up.
    Bytes stream = {0xFE, 0xAC, 0x01, 0x28, 0x11};
    const Bytes f = frame_of(1, {0x22, 0x32, 0x00, 0x00});
    stream.insert(stream.end(), f.begin(), f.end());
    StreamAssembler s;
    feed_bytes(s, stream.data(), stream.size());
    Request r;
    // The false header asks for 40 data bytes, but only 11 follow it, the whole real request among
    // them, so no frame can be complete yet.
    EXPECT_FALSE(take_request(s, r));
    ASSERT_TRUE(has_partial(s));
    std::vector<uint8_t> dropped;
    drop_stale(s, &dropped);
    // Bytes thrown away by drop_stale and by this call go into the same list; together they must
    // be exactly the five garbage bytes in their order, with none of the real request.
    ASSERT_TRUE(take_request(s, r, &dropped));
    EXPECT_EQ(r.data, (Bytes{0x22, 0x32, 0x00, 0x00}));
    EXPECT_EQ(dropped, (Bytes{0xFE, 0xAC, 0x01, 0x28, 0x11}));
}

TEST(AdapterSimStream, GarbageAloneLeavesNothingButAPossibleStart) {
    Bytes junk(1000);
    uint32_t x = 7;
    for (auto& b : junk) {
        // A fixed start value gives the same junk in every run. The unsigned product wraps round,
        // which is well defined, and the top byte is used because the low bits of such a sequence
        // repeat soon.
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    junk.push_back(0xFE);
    StreamAssembler s;
    feed_bytes(s, junk.data(), junk.size());
    for (Request& r : take_all(s)) {
        // Random bytes may by chance form a frame; it must be a whole one.
        EXPECT_GE(r.data.size(), 3u);
        EXPECT_LE(r.data.size(), 40u);
    }
    // Whatever is left is at most a frame that has started and not finished.
    ASSERT_TRUE(has_partial(s));
    // The FE added at the end guarantees that something is left; whatever came before a possible
    // start must be gone.
    EXPECT_EQ(s.pending.front(), 0xFE);
    // A frame has 6 bytes besides its data, so one with 40 data bytes is 46 long and an unfinished
    // one at most 45.
    EXPECT_LE(s.pending.size(), 45u);
}

}  // namespace
}  // namespace kelvo::sim
