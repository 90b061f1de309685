// Read config, Write config and Initialize end to end: the real POSIX serial
// device against kelvo-adapter-sim on a pseudo-terminal, the way a servo
// bench uses them.
#include <gtest/gtest.h>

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

using Bench = test::SimBench;

// Takes a copy of the text in each edit field, to compare before and after a transfer. Check boxes
// and radio buttons are not part of it.
std::vector<std::string> texts(Editor& ed) {
    std::vector<std::string> out;
    for (Edit* e : ed.edits) out.push_back(e->text);
    return out;
}

// A servo with settings that are easy to recognise once decoded: boost 100 shows as "650" and
// neutral 3456 as "750". Byte 29 is 0xFF, which a read accepts although the adapter is 05; 0x07
// there would make it fail.
ConfigBlock gyro_servo() {
    ConfigBlock b = ReferenceBlock;
    set_field(b, field::servo_kind, 1);
    set_field(b, field::boost, 100);  // 650 us
    set_field(b, field::neutral, 3456);
    b[29] = 0xFF;
    return b;
}

// The parameter is the board row given to the bench: 0 for PWM, 1 for RS485, 2 for CAN.
class AllBoards : public ::testing::TestWithParam<int> {};

TEST_P(AllBoards, ReadDecodesTheServo) {
    Bench bench(GetParam());
    ASSERT_TRUE(bench.start(gyro_servo()));
    Editor ed;
    ConfigBlock read{};
    const TransferResult r = ReadConfig(ed, *bench.port, &read);
    ASSERT_EQ(r.kind, ResultSuccess) << english(r);
    EXPECT_TRUE(ed.gyro_button.checked);
    EXPECT_EQ(ed.boost.text, "650");
    EXPECT_EQ(ed.neutral.text, "750");
    ConfigBlock expected = gyro_servo();
    // The simulator refuses a read of index 0, so the block read has 0 there whatever the servo's
    // file holds.
    expected[0] = 0;
    EXPECT_EQ(read, expected);
}

TEST_P(AllBoards, WriteKeepsTheServosOwnSettingsAndBindsIt) {
    Bench bench(GetParam());
    ConfigBlock servo = ReferenceBlock;
    // The servo starts with values that differ from what the editor will hold, so the checks at
    // the end can tell which bytes a write replaces and which it leaves to the servo.
    set_field(servo, field::reserved_4_4, 3);
    servo[15] = 0x5A;
    servo[18] = 0xD8;  // prot2en, prot1en, prot2_cancle, prot1_cancle
    set_field(servo, field::prot1_time, 300);
    servo[21] = 0x40;
    servo[24] = 0x80;
    servo[25] = 0x11;
    servo[28] = 0xC0;
    servo[29] = 0x00;
    ASSERT_TRUE(bench.start(servo));
    Editor ed;
    // Of the entries made here, boost reaches the servo, encoded as 116. The prot1 time does not:
    // the servo keeps its 300. Ticking prot2 has no effect either, as byte 18 shows.
    paste_text(ed, ed.boost, "1500", true);
    paste_text(ed, ed.prot1_time, "1", true);
    paste_text(ed, ed.pot_sam_times, "99", true);
    ed.prot2_enabled.checked = true;
    const TransferResult r = WriteConfig(ed, *bench.port);
    ASSERT_EQ(r.kind, ResultSuccess) << english(r);
    // Closes the port and stops the simulator, which saves its block only then. No transfer can
    // follow on this bench.
    const ConfigBlock after = bench.servo_after();
    EXPECT_EQ(get_field(after, field::boost), 116u);
    EXPECT_EQ(get_field(after, field::reserved_4_4), 0u);
    EXPECT_EQ(after[15], 0x5A);
    // 0xD8 is 1101 1000 and 0x48 is 0100 1000: the two prot2 bits, 0x80 and 0x10, are gone, and
    // the two prot1 bits, 0x40 and 0x08, remain.
    EXPECT_EQ(after[18], 0x48) << "prot1 kept, prot2 cleared";
    EXPECT_EQ(get_field(after, field::prot1_time), 300u);
    EXPECT_EQ(after[21], 0x40);
    EXPECT_EQ(after[24], 0x00);
    EXPECT_EQ(after[25], 0x11);
    // The upper half of byte 28 survives the write (0xC0 reads as 0xC), while the reserved field
    // in byte 4 was set to 0.
    EXPECT_EQ(get_field(after, field::reserved_28_4), 0xCu);
    // The servo began with 0x00 here, and the write has put in the identity of the simulated
    // adapter, 05.
    EXPECT_EQ(after[29], 0x05);
}

TEST_P(AllBoards, InitializeSendsTheWholeBlockExceptOnCan) {
    Bench bench(GetParam());
    ConfigBlock servo = ReferenceBlock;
    servo[29] = 0x07;  // bound elsewhere: Initialize does not care
    servo[15] = 0x33;
    ASSERT_TRUE(bench.start(servo));
    Editor ed;
    paste_text(ed, ed.prot1_time, "4.2", true);
    const TransferResult r = InitConfig(ed, *bench.port);
    // Fetched before the branch, because the CAN case needs it too: there the servo's block must
    // be unchanged to the last byte.
    const ConfigBlock after = bench.servo_after();
    if (GetParam() == 2) {
        EXPECT_EQ(r.kind, ResultFailure);
        EXPECT_EQ(after, servo) << "nothing reached the servo";
        return;
    }
    ASSERT_EQ(r.kind, ResultSuccess) << english(r);
    // The expected block comes from the editor alone, so nothing of the servo's earlier settings
    // may survive. Byte 29 is the exception: it takes the adapter's identity.
    ConfigBlock expected;
    EncodeBlock(ed, expected);
    expected[29] = 0x05;
    EXPECT_EQ(after, expected);
    // Checked apart from EncodeBlock, which also built the expected block and would hide an error
    // of its own. The time counts in tenths, so "4.2" is 42.
    EXPECT_EQ(get_field(after, field::prot1_time), 42u);
}

// These names become part of the test names, where GoogleTest wants them unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Boards, AllBoards, ::testing::Values(0, 1, 2), [](const auto& info) {
    return std::string(info.param == 0 ? "Pwm" : info.param == 1 ? "Rs485" : "Can");
});

TEST(Binding, ServoBoundToAnotherAdapter) {
    ConfigBlock servo = ReferenceBlock;
    servo[29] = 0x07;
    {
        Bench bench;
        ASSERT_TRUE(bench.start(servo));
        Editor ed;
        // An entry of the user's, so that the comparison below would notice if the failed read had
        // overwritten the editor.
        paste_text(ed, ed.boost, "2000", true);
        const auto before = texts(ed);
        const TransferResult r = ReadConfig(ed, *bench.port);
        EXPECT_EQ(r.kind, ResultFailure);
        EXPECT_EQ(english(r), "servo is bound to adapter 07, this adapter is 05");
        EXPECT_EQ(texts(ed), before);
        // A write must be stopped by the binding as well, and the servo's block is then compared
        // whole to show that nothing was changed.
        EXPECT_EQ(WriteConfig(ed, *bench.port).kind, ResultFailure);
        EXPECT_EQ(bench.servo_after(), servo);
    }
    {
        Bench bench;
        // With identity 00 a read is turned down, but Initialize goes through and puts the 00 into
        // byte 29.
        ASSERT_TRUE(bench.start(servo, {"--adapter-id", "00"}));
        Editor ed;
        EXPECT_EQ(english(ReadConfig(ed, *bench.port)), "the adapter has no identity (00)");
        EXPECT_EQ(InitConfig(ed, *bench.port).kind, ResultSuccess);
        EXPECT_EQ(bench.servo_after()[29], 0x00) << "initialised, and left unbound";
    }
}

TEST(Faults, EachKindEndsInFailureAndLeavesTheEditor) {
    struct Case {
        std::vector<std::string> args;
        int which;  // 0 read, 1 write, 2 init
        const char* reason_part;
    } cases[] = {
        {{"--fault", "silent"}, 0, "no reply"},
        {{"--fault", "refuse"}, 0, "refused"},
        {{"--fault", "badsum"}, 0, "no reply"},
        {{"--fault", "badmode"}, 0, "no reply"},
        {{"--fault", "late:250"}, 0, "no reply"},  // beyond the next request's wait too
        {{"--fault", "short"}, 0, "a short reply (4 bytes)"},
        {{"--fault", "badlead"}, 0, "a malformed reply (24 instead of 23)"},
        {{"--fault", "silent", "--fault-on", "32"}, 0, "no reply to the identity request"},
        {{"--fault", "readback:7"}, 1, "read-back of byte 7"},
        {{"--fault", "refuse-init"}, 2, "refused the initialisation message"},
    };
    // The cases have no --fault-first, so the fault stays on and repeated attempts cannot get
    // round it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        Bench bench;
        ASSERT_TRUE(bench.start(ReferenceBlock, c.args));
        Editor ed;
        paste_text(ed, ed.neutral, "1600", true);
        const auto before = texts(ed);
        const TransferResult r = c.which == 0   ? ReadConfig(ed, *bench.port)
                                 : c.which == 1 ? WriteConfig(ed, *bench.port)
                                                : InitConfig(ed, *bench.port);
        EXPECT_EQ(r.kind, ResultFailure);
        EXPECT_NE(english(r).find(c.reason_part), std::string::npos) << english(r);
        // A read is the transfer that fills the editor, so it is the one that could leave it half
        // changed when it fails.
        if (c.which == 0) {
            EXPECT_EQ(texts(ed), before);
        }
    }
}

TEST(Faults, RetriesRecoverFromAFirstFailure) {
    struct Case {
        std::vector<std::string> args;
        int which;
    } cases[] = {
        {{"--fault", "silent", "--fault-on", "20", "--fault-first", "2"}, 0},
        {{"--fault", "silent", "--fault-on", "21", "--fault-first", "1"}, 1},
        {{"--fault", "refuse", "--fault-on", "31", "--fault-first", "2"}, 2},
        {{"--fault", "split"}, 0},  // a reply in two pieces is put back together
        {{"--fault", "split"}, 1},
    };
    // --fault-on 20, 21 and 31 are the command codes for read, write and initialise, in hex. The
    // faults end after one or two requests, so success shows that the tool asked again. The trace
    // adds which, since a fault name occurs in more than one case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + std::to_string(c.which));
        Bench bench;
        ASSERT_TRUE(bench.start(ReferenceBlock, c.args));
        Editor ed;
        const TransferResult r = c.which == 0   ? ReadConfig(ed, *bench.port)
                                 : c.which == 1 ? WriteConfig(ed, *bench.port)
                                                : InitConfig(ed, *bench.port);
        EXPECT_EQ(r.kind, ResultSuccess) << english(r);
    }
}

TEST(Port, PressingReadWithTheAdapterGoneFailsQuickly) {
    Bench bench;
    ASSERT_TRUE(bench.start(ReferenceBlock));
    // Ends the simulator while the port is still open, as when an adapter is unplugged. The
    // bench's destructor stops it again, which does nothing once the process is gone.
    bench.sim.stop();
    Editor ed;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadConfig(ed, *bench.port).kind, ResultFailure);
    // The limit makes sure that a dead device ends the read soon, without a full wait for each
    // byte of the block.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(bench.port->poll_connection()) << "a vanished device counts as closed";
}

}  // namespace
}  // namespace kelvo
