// A confused line never gives a wrong block. The servo's block is always
// read twice, ascending and then descending, and a byte the two passes
// disagree on is read again until two reads agree; every sign of a confused
// line (input a request's purge throws away, a chunk the frame checks
// reject, a frame arriving when no request waits) during the second pass
// has it made again, and a Write's read-back on a confused line is made
// again too, until one ran on a clean line.
//
// The line is played exactly (tests/support/line_serial.h): each scene says
// when the bytes of a reply arrive, relative to the link's own calls.
#include <gtest/gtest.h>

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

size_t count_of(const LineBench& bench, uint8_t code) { return bench.adapter.of(code).size(); }

struct ReadScene {
    const char* what;
    // Request index of the reply the scene acts on: 0 is the probe, 1 to 31
    // the reads of bytes 1 to 31, 32 the identity.
    int at;
    LineBench::Play play;
    bool succeeds;
    size_t block_reads;  // reads of bytes, the probe's included; 0: not counted
    size_t identity_reads;
    int disagree_at;  // on failure: the byte whose reads never agreed; 0 when none was confirmed
};

// A line slower than the pause after each request: every reply comes only
// once the link waits for it. A copy of reply at (what a doubled reply
// leaves on the line) comes before the next request's reply, so that from
// there on each request takes the reply to the one before it.
LineBench::Play slow_line(int at = -1) {
    return [at](LineSerial& line, int index, const Bytes&, const sim::ReplyPlan& reply) {
        line.arrive(When::WhenWaited, reply.bytes);
        if (index == at) line.arrive(When::WhenWaited, reply.bytes);
    };
}

// Plays reply bytes at once except at the scene's index.
LineBench::Play at_index(int at, const std::function<void(LineSerial&, const Bytes&)>& play) {
    return [at, play](LineSerial& line, int index, const Bytes&, const sim::ReplyPlan& reply) {
        if (index == at)
            play(line, reply.bytes);
        else
            line.arrive(When::Now, reply.bytes);
    };
}

TEST(ConfusedLine, ReadTakesABlockOnlyWhenTwoReadsAgree) {
    // The probe, the first pass and the second; the identity between the
    // passes and after them. A byte read again follows a decoy: two reads.
    const size_t twice = 1 + 31 + 31, again = twice + 2, thrice = twice + 31;
    Bytes copy;      // a reply kept for a later request
    int copies = 0;  // copies of a reply put on the line so far
    const ReadScene scenes[] = {
        {"a clean line", 0, nullptr, true, twice, 2, 0},
        {"a reply in two pieces, which the link puts together", 10,
         at_index(10,
                  [](LineSerial& line, const Bytes& r) {
                      line.arrive(When::WhenWaited, Bytes(r.begin(), r.begin() + 4));
                      line.arrive(When::WhenWaited, Bytes(r.begin() + 4, r.end()));
                  }),
         true, twice, 2, 0},
        {"the copy of byte 10's reply, thrown away as the read of byte 11 goes out", 10,
         at_index(10,
                  [](LineSerial& line, const Bytes& r) {
                      line.arrive(When::Now, r);
                      line.arrive(When::AfterTaken, r);
                  }),
         true, twice, 2, 0},
        {"the copy of byte 10's reply taken for byte 11's, whose own reply comes after it", 10,
         [&copy](LineSerial& line, int index, const Bytes&, const sim::ReplyPlan& reply) {
             if (index == 10) copy = reply.bytes;
             if (index == 11) {
                 line.arrive(When::WhenWaited, copy);
                 line.arrive(When::AfterTaken, reply.bytes);
                 return;
             }
             line.arrive(When::Now, reply.bytes);
         },
         true, again, 2, 0},
        {"junk read by itself before byte 10's reply", 10,
         at_index(10,
                  [](LineSerial& line, const Bytes& r) {
                      line.arrive(When::WhenWaited, {0x55, 0xAA, 0x01});
                      line.arrive(When::WhenWaited, r);
                  }),
         true, twice, 2, 0},
        {"a stray FE passed over for byte 10's reply right after it, which came whole", 10,
         at_index(10,
                  [](LineSerial& line, const Bytes& r) {
                      line.arrive(When::WhenWaited, {0xFE});
                      line.arrive(When::WhenWaited, r);
                  }),
         true, twice, 2, 0},
        {"a look-alike of byte 10's reply with another value, the reply itself after it", 10,
         at_index(10,
                  [](LineSerial& line, const Bytes& r) {
                      line.arrive(When::WhenWaited, with_data(r, uint8_t(r[7] ^ 0xFF)));
                      line.arrive(When::AfterTaken, r);
                  }),
         true, again, 2, 0},
        {"a slow line", 0, slow_line(), true, twice, 2, 0},
        {"a slow line where the copy of byte 30's reply is taken for byte 31's, and from there on each "
         "request takes the reply to the one before",
         // No byte agrees, so the identity is the decoy of each read again of
         // byte 31, and never reads back as itself.
         30, slow_line(30), false, 0, 2 + 3, 31},
        {"a copy of byte 10's reply in the first two reads: the third confirms", 0,
         [&copies](LineSerial& line, int, const Bytes& m, const sim::ReplyPlan& reply) {
             line.arrive(When::Now, reply.bytes);
             if (m[1] == 0x20 && m[2] == 10 && ++copies < 3) line.arrive(When::AfterTaken, reply.bytes);
         },
         true, thrice, 3, 0},
        {"a copy of byte 10's reply in every read: nothing is confirmed", 0,
         [](LineSerial& line, int, const Bytes& m, const sim::ReplyPlan& reply) {
             line.arrive(When::Now, reply.bytes);
             if (m[1] == 0x20 && m[2] == 10) line.arrive(When::AfterTaken, reply.bytes);
         },
         false, thrice + 31, 4, 0},
        {"a frame after the identity's reply, when no request waits any more", 32,
         at_index(32,
                  [](LineSerial& line, const Bytes& r) {
                      line.arrive(When::Now, r);
                      line.arrive(When::AfterTaken, r);
                  }),
         true, thrice, 3, 0},
    };
    for (const ReadScene& s : scenes) {
        SCOPED_TRACE(s.what);
        LineBench bench;
        bench.adapter.servo = distinct_servo();
        bench.play = s.play;
        Editor ed;
        const std::string neutral = ed.neutral.text;
        ConfigBlock read{};
        const TransferResult r = ReadConfig(ed, *bench.port, &read);
        if (s.succeeds) {
            ASSERT_EQ(r.kind, ResultSuccess) << english(r);
            ConfigBlock servo = bench.adapter.servo;
            servo[0] = 0;
            EXPECT_EQ(read, servo);
        } else {
            ASSERT_EQ(r.kind, ResultFailure) << "a wrong block reported as read";
            EXPECT_EQ(r.reason.cause.code,
                      s.disagree_at > 0 ? FailureCode::ReadsDisagree : FailureCode::LineConfused);
            EXPECT_EQ(r.reason.cause.index, s.disagree_at);
            EXPECT_EQ(ed.neutral.text, neutral) << "the editor is left as it was";
        }
        if (s.block_reads > 0) {
            EXPECT_EQ(count_of(bench, 0x20), s.block_reads);
        }
        EXPECT_EQ(count_of(bench, 0x32), s.identity_reads);
    }
}

// The two passes are compared over all 31 bytes, at either end of the
// block too: a servo whose byte changes once its first read is done is read
// again there and shown as it is now; one whose byte changes at every read
// fails the Read at that byte.
TEST(ConfusedLine, TheTwoReadsAreComparedInEveryByte) {
    for (const bool every_read : {false, true}) {
        for (const int changed : {1, 17, 30, 31}) {
            SCOPED_TRACE(std::to_string(changed) + (every_read ? ", at every read" : ", once"));
            LineBench bench;
            bench.adapter.servo = distinct_servo();
            int reads_of_changed = 0;
            bench.play = [&](LineSerial& line, int index, const Bytes& message, const sim::ReplyPlan& reply) {
                line.arrive(When::Now, reply.bytes);
                // A sign during the first read: the copy of byte 5's reply.
                if (index == 5) line.arrive(When::AfterTaken, reply.bytes);
                // The servo's byte changes once its first read (after the
                // probe's) is done, or after each of its reads.
                if (message[1] != 0x20 || message[2] != changed) return;
                ++reads_of_changed;
                if (every_read || reads_of_changed == (changed == 1 ? 2 : 1))
                    bench.adapter.servo[size_t(changed)] ^= uint8_t(0x08 << (reads_of_changed % 3));
            };
            Editor ed;
            ConfigBlock read{};
            const TransferResult r = ReadConfig(ed, *bench.port, &read);
            if (every_read) {
                ASSERT_EQ(r.kind, ResultFailure);
                EXPECT_EQ(r.reason.cause,
                          (CommandFailure{FailureCode::ReadsDisagree, Exchange::None, changed}));
                EXPECT_EQ(english(r),
                          "two reads of the servo's block disagreed at byte " + std::to_string(changed));
            } else {
                ASSERT_EQ(r.kind, ResultSuccess) << english(r);
                ConfigBlock now = bench.adapter.servo;
                now[0] = 0;
                EXPECT_EQ(read, now);
            }
        }
    }
}

// Write reads the servo's block for the protection settings it keeps: a
// byte misread on a confused line is read again and the servo's own value
// kept, and a block that cannot be confirmed is never written back.
TEST(ConfusedLine, WriteKeepsNothingFromAMisreadBlock) {
    // Requests: probe 0, identity 1, the reads of bytes 1 to 31 at 2 to 32.
    struct Case {
        const char* what;
        std::function<LineBench::Play(Bytes& copy)> play;
        int disagree_at;  // 0: the Write goes through
    } cases[] = {
        {"the copy of the reply to byte 20 (prot1_pwm, which Write keeps) taken for byte 21's",
         [](Bytes& copy) -> LineBench::Play {
             return [&copy](LineSerial& line, int index, const Bytes&, const sim::ReplyPlan& reply) {
                 if (index == 21) copy = reply.bytes;
                 if (index == 22) {
                     line.arrive(When::WhenWaited, copy);
                     line.arrive(When::AfterTaken, reply.bytes);
                     return;
                 }
                 line.arrive(When::Now, reply.bytes);
             };
         },
         0},
        {"a slow line where the copy of the reply to byte 30 is taken for byte 31's, and from there on each "
         "request takes the reply to the one before",
         [](Bytes&) { return slow_line(31); }, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineBench bench;
        bench.adapter.servo = distinct_servo();
        const ConfigBlock before = bench.adapter.servo;
        Bytes copy;
        bench.play = c.play(copy);
        Editor ed;
        paste_text(ed, ed.neutral, "1520", true);
        const TransferResult r = WriteConfig(ed, *bench.port);
        if (c.disagree_at == 0) {
            ASSERT_EQ(r.kind, ResultSuccess) << english(r);
            for (const FieldDef* f : write_plan().from_servo)
                EXPECT_EQ(get_field(bench.adapter.servo, *f), get_field(before, *f)) << f->name;
            continue;
        }
        ASSERT_EQ(r.kind, ResultFailure) << "a Write over a misread block";
        EXPECT_EQ(r.reason.cause,
                  (CommandFailure{FailureCode::ReadsDisagree, Exchange::None, c.disagree_at}));
        EXPECT_EQ(r.reason.write.outcome, WriteOutcome::Nothing);
        EXPECT_TRUE(bench.adapter.of(0x21).empty());
        EXPECT_EQ(bench.adapter.servo, before);
    }
}

// The read-back is the Write's proof: on a confused line it is taken only
// when a second read-back agrees, and a byte the servo did not keep is
// written again.
TEST(ConfusedLine, AReadBackOnAConfusedLineIsCheckedAgain) {
    LineBench bench;
    bench.adapter.servo = distinct_servo();
    Editor ed;
    paste_text(ed, ed.neutral, "1520", true);
    ConfigBlock sent{};
    EncodeBlock(ed, sent);
    // Requests: probe 0, identity 1, reads 2-32, writes 33-63, read-backs
    // 64-94. The servo acknowledges the write of byte 12 (neutral) but
    // keeps its old value; the read-back of byte 12 is answered by a
    // look-alike carrying the value written, its own reply coming after it.
    const uint8_t old12 = bench.adapter.servo[12];
    bool lost_once = false;
    bench.play = [&](LineSerial& line, int index, const Bytes& message, const sim::ReplyPlan& reply) {
        if (message[1] == 0x21 && message[2] == 12 && !lost_once) {
            bench.adapter.servo[12] = old12;
            lost_once = true;
        }
        if (index == 64 + 11) {
            line.arrive(When::WhenWaited, with_data(reply.bytes, message[2] == 12 ? sent[12] : 0));
            line.arrive(When::AfterTaken, reply.bytes);
            return;
        }
        line.arrive(When::Now, reply.bytes);
    };
    const TransferResult r = WriteConfig(ed, *bench.port);
    ASSERT_EQ(r.kind, ResultSuccess) << english(r);
    EXPECT_EQ(bench.adapter.servo[12], sent[12]) << "success means the servo holds what was written";
    for (int i = 1; i < BlockSize; ++i) EXPECT_EQ(bench.adapter.servo[size_t(i)], r.stored[size_t(i)]) << i;
    // The first attempt's second read-back found byte 12 old: all 31 bytes
    // written again and read back.
    EXPECT_EQ(bench.adapter.of(0x21).size(), 62u);
}

// A read-back that meets a sign of a confused line every time is never
// taken: the Write fails, saying all bytes were written but the read-back
// could not be confirmed.
TEST(ConfusedLine, AReadBackThatCannotBeConfirmedFailsTheWrite) {
    LineBench bench;
    bool writing = false;
    bench.play = [&](LineSerial& line, int, const Bytes& message, const sim::ReplyPlan& reply) {
        line.arrive(When::Now, reply.bytes);
        if (message[1] == 0x21) writing = true;
        // Every read-back of byte 5 brings a copy of its reply after it.
        if (writing && message[1] == 0x20 && message[2] == 5) line.arrive(When::AfterTaken, reply.bytes);
    };
    Editor ed;
    const TransferResult r = WriteConfig(ed, *bench.port);
    ASSERT_EQ(r.kind, ResultFailure);
    EXPECT_EQ(r.reason.cause.code, FailureCode::LineConfused);
    EXPECT_EQ(r.reason.write, (WriteProgress{WriteOutcome::All, 31, 31, 0}));
    EXPECT_EQ(
        reason_text(r.reason, LanguageEnglish),
        "writing the block failed: the line stayed confused: replies nobody asked for or junk kept coming, "
        "so no read could be confirmed (3 attempts); all 31 bytes were written, but the read-back could not "
        "be confirmed on a clean line");
}

// On a clean line the second pass and the identity read with it are all a
// Read and a Write send more: no third read, no second read-back, nothing
// for Initialize.
TEST(ConfusedLine, ACleanLineCostsOnlyTheSecondPass) {
    LineBench read;
    Editor ed;
    ASSERT_EQ(ReadConfig(ed, *read.port).kind, ResultSuccess);
    EXPECT_EQ(read.adapter.requests.size(), size_t(1 + 31 + 1 + 31 + 1));
    LineBench write;
    ASSERT_EQ(WriteConfig(ed, *write.port).kind, ResultSuccess);
    EXPECT_EQ(write.adapter.requests.size(), size_t(1 + 1 + 31 + 1 + 31 + 31 + 31));
    LineBench init;
    ASSERT_EQ(InitConfig(ed, *init.port).kind, ResultSuccess);
    EXPECT_EQ(init.adapter.requests.size(), 2u);
}

}  // namespace
}  // namespace kelvo
