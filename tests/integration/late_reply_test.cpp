// Replies that come late, against kelvo-adapter-sim: a reply that misses its
// wait must never be taken for the answer to a later request. Read config,
// Write config and Initialize either give the servo's exact block or fail;
// none reports success with a wrong one. Delays just past the wait (103 ms)
// were the ones that shifted a read block by one byte; jitter holds back a
// random reply now and then, as a flaky adapter does.
//
// scripts/late-matrix.sh runs the same check with more delays, 20 runs a
// cell, on a loaded machine.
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

// A gyro servo that a shifted block cannot pass for: every byte differs from
// its neighbours.
ConfigBlock servo_block() {
    ConfigBlock b = ReferenceBlock;
    set_field(b, field::servo_kind, 1);
    set_field(b, field::boost, 100);
    set_field(b, field::neutral, 3456);
    b[15] = 0x5A;
    b[29] = 0x00;
    return b;
}

// The editor's changes that Write and Initialize send.
void edit(Editor& ed) {
    paste_text(ed, ed.boost, "1500", true);
    paste_text(ed, ed.prot1_time, "4.2", true);
}

enum class Op { Read, Write, Init };

struct Outcome {
    TransferResult result;
    ConfigBlock block{};  // what was read, or the servo's block afterwards
};

Outcome run(Op op, const std::vector<std::string>& faults) {
    test::SimBench bench;
    Outcome out;
    if (!bench.start(servo_block(), faults)) {
        ADD_FAILURE() << "the bench did not start";
        return out;
    }
    Editor ed;
    switch (op) {
        case Op::Read: out.result = ReadConfig(ed, *bench.port, &out.block); return out;
        case Op::Write:
            edit(ed);
            out.result = WriteConfig(ed, *bench.port);
            break;
        case Op::Init:
            edit(ed);
            out.result = InitConfig(ed, *bench.port);
            break;
    }
    out.block = bench.servo_after();
    return out;
}

struct Cell {
    const char* fault;
    const char* seed;
};

void PrintTo(const Cell& c, std::ostream* os) { *os << c.fault << " seed " << c.seed; }

class LateReplies : public ::testing::TestWithParam<Cell> {};

TEST_P(LateReplies, GiveTheExactBlockOrAFailure) {
    const std::vector<std::string> faults = {"--fault", GetParam().fault, "--seed", GetParam().seed};
    for (const Op op : {Op::Read, Op::Write, Op::Init}) {
        SCOPED_TRACE(op == Op::Read ? "read" : op == Op::Write ? "write" : "init");
        const Outcome clean = run(op, {});
        ASSERT_EQ(clean.result.kind, ResultSuccess) << english(clean.result);
        const Outcome late = run(op, faults);
        if (late.result.kind == ResultSuccess) {
            EXPECT_EQ(late.block, clean.block) << "success reported with a wrong block";
        } else {
            EXPECT_EQ(late.result.kind, ResultFailure);
            EXPECT_FALSE(english(late.result).empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, LateReplies,
                         ::testing::Values(Cell{"late:103", "1"}, Cell{"late:105", "1"},
                                           Cell{"late:150", "1"}, Cell{"late:300", "1"},
                                           Cell{"jitter:300", "1"}, Cell{"jitter:300", "2"},
                                           Cell{"jitter:300", "3"}, Cell{"jitter:300", "4"}),
                         [](const auto& info) {
                             std::string name = std::string(info.param.fault) + "_" + info.param.seed;
                             for (char& c : name)
                                 if (c == ':') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace kelvo
