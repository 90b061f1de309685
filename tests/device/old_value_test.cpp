// An adapter that answers a request with an old value, the previous
// request's or its previous reply frame again, well-formed and in time, so
// that nothing on the line shows it: the block a transfer takes is the
// servo's all the same. The second pass, in the other order, brings such a
// byte from its other neighbour; the byte is read again after a decoy that
// holds another value; the identity and a Write's read-back are proven so
// too.
//
// Each scene says which replies are old, by the request they answer
// (tests/support/line_serial.h plays them exactly).
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "device/transfers.h"
#include "editor/codec.h"
#include "editor/editor.h"
#include "tests/support/line_serial.h"
#include "tests/support/transfer_words.h"
#include "texts/reason_texts.h"
#include "texts/text_table.h"

namespace kelvo {
namespace {

using testing::Bytes;
using testing::distinct_servo;
using testing::english;
using testing::LineBench;
using testing::with_data;
using When = LineSerial::When;

// Which requests are answered with an old value: by the request (its
// position from 0 and its message) and the number of earlier requests of
// the same message.
using Old = std::function<bool(int index, const Bytes& message, int seen_before)>;

// Plays every reply at once; those old says are old carry the previous
// reply's data byte (whole_frame: are the previous reply frame again).
LineBench::Play old_replies(Old old, bool whole_frame) {
    struct State {
        Bytes last_frame;
        std::vector<Bytes> messages;
    };
    auto state = std::make_shared<State>();
    return
        [old, whole_frame, state](LineSerial& line, int index, const Bytes& m, const sim::ReplyPlan& reply) {
            int seen = 0;
            for (const Bytes& earlier : state->messages) seen += earlier == m ? 1 : 0;
            state->messages.push_back(m);
            Bytes frame = reply.bytes;
            if (!state->last_frame.empty() && old(index, m, seen))
                frame = whole_frame ? state->last_frame : with_data(reply.bytes, state->last_frame.at(7));
            state->last_frame = frame;
            line.arrive(When::Now, frame);
        };
}

// A read of byte i, the n-th (from 0) of that byte.
Old read_of(int i, int n = 0) {
    return [i, n](int, const Bytes& m, int seen) { return m[1] == 0x20 && m[2] == i && seen == n; };
}

Old identity_read(int n) {
    return [n](int, const Bytes& m, int seen) { return m[1] == 0x32 && seen == n; };
}

Old any_of(std::vector<Old> olds) {
    return [olds](int index, const Bytes& m, int seen) {
        for (const Old& o : olds)
            if (o(index, m, seen)) return true;
        return false;
    };
}

// The reads of bytes, by index, in order.
std::vector<int> byte_reads(const LineBench& bench) {
    std::vector<int> out;
    for (const Bytes& m : bench.adapter.requests)
        if (m[1] == 0x20) out.push_back(m[2]);
    return out;
}

TEST(OldValue, ReadShowsTheServosOwnBlock) {
    struct Scene {
        const char* what;
        Old old;
        size_t extra_reads;  // reads of bytes beyond the probe and the two passes
    } scenes[] = {
        {"byte 12 in the first pass", read_of(12), 2},
        {"byte 12 in the second pass", read_of(12, 1), 2},
        {"byte 1 in the second pass, the last", read_of(1, 2), 2},
        {"bytes 5 and 20 in the first pass, 21 in the second",
         any_of({read_of(5), read_of(20), read_of(21, 1)}), 6},
        {"the identity between the passes (byte 31's value)", identity_read(0), 1},
        {"the identity after the passes (byte 1's value)", identity_read(1), 1},
        // Byte 31 twice after a decoy each time, and a decoy before the
        // identity is read again.
        {"byte 31 in the first pass, and the identity and byte 31 after it carry that on",
         any_of({read_of(31), identity_read(0), read_of(31, 1)}), 5},
        {"no reply old", [](int, const Bytes&, int) { return false; }, 0},
    };
    for (const bool whole_frame : {false, true}) {
        for (const Scene& s : scenes) {
            SCOPED_TRACE(std::string(s.what) +
                         (whole_frame ? ", the previous frame" : ", the previous value"));
            LineBench bench;
            bench.adapter.servo = distinct_servo();
            bench.play = old_replies(s.old, whole_frame);
            Editor ed;
            ConfigBlock read{};
            const TransferResult r = ReadConfig(ed, *bench.port, &read);
            ASSERT_EQ(r.kind, ResultSuccess) << english(r);
            ConfigBlock servo = bench.adapter.servo;
            servo[0] = 0;
            EXPECT_EQ(read, servo);
            EXPECT_EQ(r.adapter_id, bench.adapter.adapter_id);
            EXPECT_EQ(byte_reads(bench).size(), 1 + 31 + 31 + s.extra_reads);
        }
    }
}

// A byte read again follows a read of a byte that holds neither value seen
// for it, and that read back as it should: right after an old reply the
// read again would otherwise repeat it.
TEST(OldValue, AByteReadAgainFollowsADecoyOfAnotherValue) {
    LineBench bench;
    bench.adapter.servo = distinct_servo();
    bench.play = old_replies(read_of(12), true);
    Editor ed;
    ASSERT_EQ(ReadConfig(ed, *bench.port).kind, ResultSuccess);
    const std::vector<int> reads = byte_reads(bench);
    ASSERT_EQ(reads.size(), 1u + 31 + 31 + 2);
    // Byte 11's value came for byte 12 in the first pass, so byte 11 is no
    // decoy: byte 13 is, then byte 12 again.
    EXPECT_EQ(reads[63], 13);
    EXPECT_EQ(reads[64], 12);
}

// A servo whose neighbours hold the same value as the byte read old still
// reads right, and so does one with a run of equal bytes.
TEST(OldValue, EqualNeighboursNeedNoMoreReads) {
    LineBench bench;
    ConfigBlock servo = ReferenceBlock;  // zeros from byte 19 on
    bench.adapter.servo = servo;
    bench.play = old_replies(any_of({read_of(22), read_of(25, 1)}), false);
    Editor ed;
    ConfigBlock read{};
    ASSERT_EQ(ReadConfig(ed, *bench.port, &read).kind, ResultSuccess);
    servo[0] = 0;
    EXPECT_EQ(read, servo);
    EXPECT_EQ(byte_reads(bench).size(), 1u + 31 + 31) << "an old zero among zeros is the servo's zero";
}

// Write keeps the servo's own protection settings and binds it to this
// adapter, whatever reply was old while it read them; a read-back that
// differs only because its reply was old is read again, not written again.
TEST(OldValue, WriteKeepsTheServosOwnSettingsAndWritesOnce) {
    struct Scene {
        const char* what;
        Old old;
    } scenes[] = {
        {"byte 21 (prot1_pwm) in the first pass", read_of(21)},
        {"byte 19 (prot1_time) in the second pass", read_of(19, 1)},
        {"the identity at the start (the probe's value)", identity_read(0)},
        {"the identity between the passes (byte 31's value)", identity_read(1)},
        {"byte 12's read-back", read_of(12, 2)},
        {"byte 1's read-back (the last write's acknowledgement)", read_of(1, 3)},
    };
    LineBench clean;
    clean.adapter.servo = distinct_servo();
    Editor ed;
    paste_text(ed, ed.neutral, "1520", true);
    ASSERT_EQ(WriteConfig(ed, *clean.port).kind, ResultSuccess);
    for (const bool whole_frame : {false, true}) {
        for (const Scene& s : scenes) {
            SCOPED_TRACE(std::string(s.what) +
                         (whole_frame ? ", the previous frame" : ", the previous value"));
            LineBench bench;
            bench.adapter.servo = distinct_servo();
            bench.play = old_replies(s.old, whole_frame);
            const TransferResult r = WriteConfig(ed, *bench.port);
            ASSERT_EQ(r.kind, ResultSuccess) << english(r);
            EXPECT_EQ(bench.adapter.servo, clean.adapter.servo)
                << "the servo holds what a clean Write leaves";
            EXPECT_EQ(bench.adapter.of(0x21).size(), 31u) << "written once";
        }
    }
}

// A read-back that differs every time it is read again is the servo's:
// the Write fails there after its attempts, naming the byte.
TEST(OldValue, AByteTheServoDoesNotKeepStillFailsTheWrite) {
    LineBench bench;
    bench.adapter.servo = distinct_servo();
    bench.adapter.corrupt_readback = 9;
    Editor ed;
    const TransferResult r = WriteConfig(ed, *bench.port);
    ASSERT_EQ(r.kind, ResultFailure);
    EXPECT_EQ(r.reason.cause.code, FailureCode::ReadBackDiffers);
    EXPECT_EQ(r.reason.cause.index, 9);
    EXPECT_EQ(r.reason.write.outcome, WriteOutcome::All);
    EXPECT_EQ(bench.adapter.of(0x21).size(), 31u * 3);
}

}  // namespace
}  // namespace kelvo
