#include "device/write_comparison.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/encoded_block.h"
#include "tests/support/fake_adapter.h"
#include "tests/support/line_serial.h"
#include "texts/language.h"
#include "texts/text_table.h"

namespace kelvo {
namespace {

using testing::encoded;

std::vector<std::string> changes_of(const WriteComparison& c) {
    std::vector<std::string> out;
    for (const FieldChange& f : c.changes)
        out.push_back(std::string(f.field->field) + ": " + f.servo + " -> " + f.written);
    return out;
}

TEST(CompareWrite, FieldByFieldAsTheWindowShowsThem) {
    struct Case {
        const char* what;
        std::vector<std::string> file;
        std::vector<std::string> servo;
        std::vector<std::pair<const FieldDef*, uint32_t>> servo_bits;  // set after encoding the servo
        std::vector<std::string> changes;
        bool binds;
        std::vector<int> hidden;
    };
    const Case cases[] = {
        {"the same settings, bound here",
         {"neutral=1520"},
         {"neutral=1520"},
         {{&field::adapter_id, 0x05}},
         {},
         false,
         {}},
        {"an unbound servo is bound", {}, {}, {}, {}, true, {}},
        {"servo kind and values in its units",
         {"servo_kind=gyro", "boost=615"},
         {},
         {{&field::adapter_id, 0x05}},
         {"servo_kind: servo -> gyro", "boost: 1000 -> 612", "dead_band: 6.0 -> 3.0",
          "pulse_lower: 1000 -> 500", "pulse_upper: 2000 -> 1000", "neutral: 1500 -> 750",
          "uncontrolled_pos: 500 -> 250"},
         false,
         {}},
        // The protection settings come from the servo: never a change, even
        // where the file differs; protection 2 is always cleared.
        {"protection settings",
         {"prot1_time=20", "pot_sam_times=9", "prot2en=1"},
         {"prot1en=1", "prot2en=1", "prot2_cancle=1"},
         {{&field::adapter_id, 0x05}},
         {"prot2_cancle: 1 -> 0", "prot2en: 1 -> 0"},
         false,
         {}},
        // Bits no field shows: a reserved byte from N, and a max_duty_1 the
        // decoder does not read.
        {"bits the window does not show",
         {},
         {},
         {{&field::adapter_id, 0x05},
          {&field::reserved_30_0, 0x44},
          {&field::max_duty_1, 0x10},
          {&field::reserved_15_0, 0x99}},
         {},
         false,
         {1, 30}},
        {"a servo bound here with a list beyond its items",
         {},
         {},
         {{&field::adapter_id, 0x05}, {&field::stretch, 6}},
         {"stretch:  -> 4"},
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigBlock servo = encoded(c.servo);
        for (const auto& [f, v] : c.servo_bits) set_field(servo, *f, v);
        const WriteComparison r = compare_write(encoded(c.file), servo, 0x05);
        EXPECT_EQ(changes_of(r), c.changes);
        EXPECT_EQ(r.binds, c.binds);
        if (r.binds) {
            EXPECT_EQ(r.servo_binding, 0x00);
            EXPECT_EQ(r.adapter_id, 0x05);
        }
        std::vector<int> hidden;
        for (const HiddenChange& h : r.hidden) hidden.push_back(h.byte);
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_EQ(r.changes_nothing(), c.changes.empty() && !c.binds && c.hidden.empty());
        // The protection settings are named as left out, in listing order.
        std::vector<std::string> kept;
        for (const FieldControl* f : r.kept) kept.push_back(f->field);
        EXPECT_EQ(kept, (std::vector<std::string>{"prot1_cancle", "prot1en", "prot1_time", "prot2_time",
                                                  "prot1_pwm", "prot2_pwm", "prot_pot_err", "pot_sam_times",
                                                  "prot_pwm_err"}));
    }
}

// The window's list, in both languages, with the captions of the window's
// editor and the user's decimal separator.
TEST(ReadServoBlock, ReadsTheBlockAndTheIdentityAndNothingElse) {
    testing::FakeAdapter adapter;
    ASSERT_TRUE(adapter.open());
    set_field(adapter.servo, field::neutral, 3556);
    adapter.adapter_id = 0x3C;
    ConfigBlock servo{};
    uint8_t id = 0;
    const TransferResult r = read_servo_block(*adapter.port, servo, id);
    ASSERT_EQ(r.kind, ResultSuccess);
    ConfigBlock expected = adapter.servo;
    expected[0] = 0;
    EXPECT_EQ(servo, expected);
    EXPECT_EQ(id, 0x3C);
    EXPECT_TRUE(adapter.of(0x21).empty()) << "nothing is written";

    // A servo bound to another adapter is not compared.
    set_field(adapter.servo, field::adapter_id, 0x07);
    servo = {};
    const TransferResult bound = read_servo_block(*adapter.port, servo, id);
    EXPECT_EQ(bound.kind, ResultFailure);
    EXPECT_EQ(bound.reason.cause.code, FailureCode::BoundElsewhere);
    EXPECT_EQ(servo, ConfigBlock{});
}

// Compare reads the servo as Read does, twice: on a confused line a byte
// read wrong is read again, and the block compared is the servo's.
TEST(ReadServoBlock, AConfusedLineNeverGivesAWrongBlockToCompare) {
    using When = LineSerial::When;
    struct Case {
        const char* what;
        bool displaced;  // the copy of byte 10's reply taken for byte 11's
        size_t reads;
    } cases[] = {{"a copy thrown away by the next request", false, 1 + 31 + 31},
                 {"a copy taken for the next reply: byte 11 again, after a decoy", true, 1 + 31 + 31 + 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::LineBench bench;
        for (int i = 1; i < BlockSize; ++i) bench.adapter.servo[size_t(i)] = uint8_t(0x40 + 3 * i);
        bench.adapter.servo[29] = 0x00;
        testing::Bytes copy;
        bench.play = [&](LineSerial& line, int index, const testing::Bytes&, const sim::ReplyPlan& reply) {
            // Requests: the probe, then the reads of bytes 1 to 31.
            if (index == 10) copy = reply.bytes;
            if (index == 11 && c.displaced) {
                line.arrive(When::WhenWaited, copy);
                line.arrive(When::AfterTaken, reply.bytes);
                return;
            }
            line.arrive(When::Now, reply.bytes);
            if (index == 10 && !c.displaced) line.arrive(When::AfterTaken, reply.bytes);
        };
        ConfigBlock servo{};
        uint8_t id = 0;
        const TransferResult r = read_servo_block(*bench.port, servo, id);
        ASSERT_EQ(r.kind, ResultSuccess);
        EXPECT_EQ(bench.adapter.of(0x20).size(), c.reads);
        ConfigBlock expected = bench.adapter.servo;
        expected[0] = 0;
        EXPECT_EQ(servo, expected);
        EXPECT_EQ(id, bench.adapter.adapter_id);
    }
}

}  // namespace
}  // namespace kelvo
