// An adapter that puts one stray FE on the line before every reply: Read
// config, Write config and Initialize still go through, on every board, with
// the real POSIX serial device against kelvo-adapter-sim. The FE comes 4 ms
// before the reply, so that the link mostly reads it by itself, or together
// with the reply, so that both lie in one read (the tool listens for the
// initialisation reply only 150 ms after the message, when both are always
// waiting).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "device/transfers.h"
#include "editor/codec.h"
#include "editor/editor.h"
#include "tests/integration/sim_bench.h"
#include "tests/support/transfer_words.h"
#include "texts/reason_texts.h"
#include "texts/text_table.h"

namespace kelvo {
namespace {

using testing::english;

struct StrayCase {
    int board;
    const char* fault;
};

void PrintTo(const StrayCase& c, std::ostream* os) { *os << "board " << c.board << ", " << c.fault; }

class StrayByte : public ::testing::TestWithParam<StrayCase> {};

TEST_P(StrayByte, ReadWriteAndInitializeGoThrough) {
    const int board = GetParam().board;
    const std::vector<std::string> stray = {"--fault", GetParam().fault};
    ConfigBlock servo = ReferenceBlock;
    servo[15] = 0x5A;
    {
        test::SimBench bench(board);
        ASSERT_TRUE(bench.start(servo, stray));
        Editor ed;
        ConfigBlock read{};
        const TransferResult r = ReadConfig(ed, *bench.port, &read);
        EXPECT_EQ(r.kind, ResultSuccess) << english(r);
        EXPECT_EQ(read[15], 0x5A);
    }
    {
        test::SimBench bench(board);
        ASSERT_TRUE(bench.start(servo, stray));
        Editor ed;
        paste_text(ed, ed.boost, "1500", true);
        const TransferResult r = WriteConfig(ed, *bench.port);
        EXPECT_EQ(r.kind, ResultSuccess) << english(r);
        EXPECT_EQ(get_field(bench.servo_after(), field::boost), 116u);
    }
    if (board == 2) return;  // Initialize is not offered over CAN
    {
        test::SimBench bench(board);
        ASSERT_TRUE(bench.start(servo, stray));
        Editor ed;
        paste_text(ed, ed.prot1_time, "4.2", true);
        const TransferResult r = InitConfig(ed, *bench.port);
        EXPECT_EQ(r.kind, ResultSuccess) << english(r);
        EXPECT_EQ(get_field(bench.servo_after(), field::prot1_time), 42u);
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, StrayByte,
                         ::testing::Values(StrayCase{0, "stray"}, StrayCase{1, "stray"},
                                           StrayCase{2, "stray"}, StrayCase{0, "stray:0"},
                                           StrayCase{2, "stray:0"}),
                         [](const auto& info) {
                             const int b = info.param.board;
                             return std::string(b == 0   ? "Pwm"
                                                : b == 1 ? "Rs485"
                                                         : "Can") +
                                    (std::string(info.param.fault) == "stray" ? "FeAhead" : "FeWithTheReply");
                         });

}  // namespace
}  // namespace kelvo
