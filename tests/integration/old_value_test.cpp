// An adapter that answers now and then with an old value (the previous
// request's, or the previous reply frame again) never gets a wrong block
// shown or written: Read config shows the servo's own block and Write leaves
// the servo with what a Write on a clean line leaves, with nothing failed
// either. Against an adapter of our own (tests/integration/old_value_adapter.h)
// and against kelvo-adapter-sim's stale fault.
//
// make test runs a few transfers of each kind. For the full figures, run by
// hand, for instance:
//   KELVO_OLD_VALUE_RUNS=40 build/tests/integration_tests --gtest_filter='OldValue*'
//   KELVO_OLD_VALUE_SIM_RUNS=200 build/tests/integration_tests --gtest_filter='SimStale*'
// (KELVO_OLD_VALUE_ONE_IN sets how often a reply is old, 20 unless given;
// KELVO_OLD_VALUE_SEED another run of old replies.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "device/transfers.h"
#include "editor/codec.h"
#include "editor/editor.h"
#include "files/servo_file.h"
#include "link/port.h"
#include "link/posix_serial.h"
#include "tests/integration/old_value_adapter.h"
#include "tests/integration/sim_bench.h"
#include "tests/support/transfer_words.h"
#include "texts/reason_texts.h"
#include "texts/text_table.h"

namespace kelvo {
namespace {

using test::OldValueAdapter;
using testing::english;

int env_int(const char* name, int fallback) {
    const char* text = std::getenv(name);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

// A servo whose bytes all differ from each other, from the adapter's
// identity and from the 00 a write's acknowledgement carries, so that any
// old value put in place of another shows as a wrong byte. Unbound, so
// that a Write binds it and a wrong identity shows too.
OldValueAdapter::Block distinct_servo() {
    OldValueAdapter::Block b{};
    for (int i = 1; i < 32; ++i) b[size_t(i)] = uint8_t(0x35 + 7 * i);
    b[29] = 0x00;
    return b;
}

// The first of bytes 1-31 where a and b differ; 0 when none does.
template <typename A, typename B>
int first_difference(const A& a, const B& b) {
    for (int i = 1; i < 32; ++i)
        if (a[size_t(i)] != b[size_t(i)]) return i;
    return 0;
}

struct Tally {
    explicit Tally(const char* what) : transfer(what) {}
    const char* transfer;
    int runs = 0;
    int wrong = 0;   // success with a wrong block shown, or a servo left other than asked
    int failed = 0;  // a failure, with nothing wrong on the line but old values
    std::string first;

    // wrong_at: the first byte that differs from what it should be, 0 for none.
    void note(bool ok, int wrong_at, const TransferResult& r) {
        ++runs;
        if (!ok) {
            ++failed;
            if (first.empty()) first = "failed: " + english(r);
        } else if (wrong_at > 0) {
            ++wrong;
            if (first.empty()) first = "wrong byte " + std::to_string(wrong_at);
        }
    }
    void print(const std::string& against) const {
        std::printf("%s: %-5s %d runs, %d wrong, %d failed%s%s\n", against.c_str(), transfer, runs, wrong,
                    failed, first.empty() ? "" : "; first: ", first.c_str());
    }
};

// The editor Write sends from: the defaults with a few values changed.
void edit(Editor& ed) {
    paste_text(ed, ed.boost, "1500", true);
    paste_text(ed, ed.neutral, "1520", true);
}

struct PeerCase {
    const char* name;
    OldValueAdapter::Old old;
    int board;
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

class OldValue : public ::testing::TestWithParam<PeerCase> {};

TEST_P(OldValue, NoWrongBlockIsShownOrWritten) {
    const PeerCase& c = GetParam();
    const int runs = env_int("KELVO_OLD_VALUE_RUNS", 3);
    const OldValueAdapter::Block servo = distinct_servo();
    OldValueAdapter adapter;
    OldValueAdapter::Options options;
    options.block = servo;
    options.one_in = 0;
    ASSERT_TRUE(adapter.start(options)) << adapter.error();
    testing::TempDir dir("old-value");
    LinkTarget target;
    target.device_path = adapter.path();
    target.board_row = c.board;
    target.node_address = 0x25;
    Port port(target, std::make_unique<PosixSerial>(), dir.path);
    ASSERT_TRUE(port.poll_connection()) << port.last_open_message();

    // What a Write leaves on a servo when every reply is right.
    Editor clean;
    edit(clean);
    const TransferResult baseline = WriteConfig(clean, port);
    ASSERT_EQ(baseline.kind, ResultSuccess) << english(baseline);
    const OldValueAdapter::Block written = adapter.block();
    ASSERT_NE(written, servo);

    adapter.stop();
    port.close();
    options.one_in = env_int("KELVO_OLD_VALUE_ONE_IN", 20);
    options.old = c.old;
    options.seed =
        uint64_t(env_int("KELVO_OLD_VALUE_SEED", 0x5EED)) * 16 + uint64_t(c.board) * 4 + uint64_t(c.old);
    ASSERT_TRUE(adapter.start(options)) << adapter.error();
    target.device_path = adapter.path();
    port.set_target(target);
    ASSERT_TRUE(port.poll_connection()) << port.last_open_message();

    Tally reads("Read"), writes("Write");
    for (int run = 0; run < runs; ++run) {
        adapter.set_block(servo);
        Editor ed;
        ConfigBlock shown{};
        const TransferResult r = ReadConfig(ed, port, &shown);
        reads.note(r.kind == ResultSuccess, first_difference(shown, servo), r);

        adapter.set_block(servo);
        Editor out;
        edit(out);
        const TransferResult w = WriteConfig(out, port);
        writes.note(w.kind == ResultSuccess, first_difference(adapter.block(), written), w);
    }
    const std::string against = std::string("old-value adapter (") + c.name + ", 1 reply in " +
                                std::to_string(options.one_in) + " old, " +
                                std::to_string(adapter.old_replies()) + " in all)";
    reads.print(against);
    writes.print(against);
    EXPECT_GT(adapter.old_replies(), 0);
    EXPECT_EQ(reads.wrong, 0) << reads.first;
    EXPECT_EQ(writes.wrong, 0) << writes.first;
    EXPECT_EQ(reads.failed, 0) << reads.first;
    EXPECT_EQ(writes.failed, 0) << writes.first;
}

INSTANTIATE_TEST_SUITE_P(Adapter, OldValue,
                         ::testing::Values(PeerCase{"previous value", OldValueAdapter::Old::Value, 0},
                                           PeerCase{"previous frame", OldValueAdapter::Old::Frame, 1},
                                           PeerCase{"either, CAN", OldValueAdapter::Old::Either, 2}),
                         [](const auto& info) {
                             switch (info.param.old) {
                                 case OldValueAdapter::Old::Value: return std::string("PreviousValue");
                                 case OldValueAdapter::Old::Frame: return std::string("PreviousFrame");
                                 case OldValueAdapter::Old::Either: return std::string("EitherOverCan");
                             }
                             return std::string("Other");
                         });

// The simulator's own stale fault: a reply that carries the data byte of
// the reply before it, one request in 30.
TEST(SimStale, NoWrongBlockIsShownOrWritten) {
    const int runs = env_int("KELVO_OLD_VALUE_SIM_RUNS", 3);
    ConfigBlock servo{};
    const OldValueAdapter::Block distinct = distinct_servo();
    for (int i = 1; i < BlockSize; ++i) servo[size_t(i)] = distinct[size_t(i)];
    // What a Write leaves on a servo when every reply is right.
    ConfigBlock written{};
    {
        test::SimBench bench;
        ASSERT_TRUE(bench.start(servo));
        Editor ed;
        edit(ed);
        const TransferResult w = WriteConfig(ed, *bench.port);
        ASSERT_EQ(w.kind, ResultSuccess) << english(w);
        written = bench.servo_after();
    }
    Tally reads("Read"), writes("Write");
    for (int run = 0; run < runs; ++run) {
        const std::vector<std::string> stale = {"--fault", "stale",  "--fault-one-in",
                                                "30",      "--seed", std::to_string(1000 + run)};
        {
            test::SimBench bench;
            ASSERT_TRUE(bench.start(servo, stale));
            Editor ed;
            ConfigBlock shown{};
            const TransferResult r = ReadConfig(ed, *bench.port, &shown);
            reads.note(r.kind == ResultSuccess, first_difference(shown, servo), r);
        }
        {
            test::SimBench bench;
            ASSERT_TRUE(bench.start(servo, stale));
            Editor ed;
            edit(ed);
            const TransferResult w = WriteConfig(ed, *bench.port);
            writes.note(w.kind == ResultSuccess, first_difference(bench.servo_after(), written), w);
        }
    }
    reads.print("kelvo-adapter-sim --fault stale --fault-one-in 30");
    writes.print("kelvo-adapter-sim --fault stale --fault-one-in 30");
    EXPECT_EQ(reads.wrong, 0) << reads.first;
    EXPECT_EQ(writes.wrong, 0) << writes.first;
    EXPECT_EQ(reads.failed, 0) << reads.first;
    EXPECT_EQ(writes.failed, 0) << writes.first;
}

}  // namespace
}  // namespace kelvo
