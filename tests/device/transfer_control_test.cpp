// Stopping a transfer and watching it: where a stop takes effect, what a
// stopped transfer leaves behind, the point after which a Write no longer
// stops, and the progress it reports on the way.
#include "device/transfer_control.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "device/commands.h"
#include "device/transfers.h"
#include "editor/codec.h"
#include "editor/editor.h"
#include "tests/support/encoded_block.h"
#include "tests/support/fake_adapter.h"
#include "texts/reason_texts.h"
#include "texts/text_table.h"

namespace kelvo {

// GoogleTest finds this through argument-dependent lookup when a comparison fails, which is why it
// stands in kelvo itself and not in the unnamed namespace below. Without it a mismatch in the long
// progress lists would be printed as raw bytes.
void PrintTo(const TransferProgress& p, std::ostream* os) {
    *os << "{stage " << int(p.stage) << ", byte " << p.index << " of " << p.count << ", attempt " << p.attempt
        << " of " << p.attempts << (p.cancellable ? ", cancellable}" : ", past the point}");
}

namespace {

using testing::Bytes;
using testing::encoded;
using testing::FakeAdapter;
using Answer = FakeAdapter::Answer;

// Unscoped, so that the rows of the case tables can name a transfer with one plain word.
enum Transfer { Read, Write, Init, Restore };

const char* name_of(Transfer t) {
    switch (t) {
        case Read: return "Read";
        case Write: return "Write";
        case Init: return "Initialize";
        case Restore: return "Restore";
    }
    // Reached only for a value outside the enumeration; the switch has no default, which lets a
    // compiler warn when a new transfer is added and not handled.
    return "?";
}

// Gives the four transfers one signature so that a table row can choose among them. Only Restore
// uses backup, and it is also the one that takes no editor; the other three ignore backup.
TransferResult run(Transfer t, Editor& ed, Port& port, TransferControl* control, const ConfigBlock& backup) {
    switch (t) {
        case Read: return ReadConfig(ed, port, nullptr, control);
        case Write: return WriteConfig(ed, port, control);
        case Init: return InitConfig(ed, port, control);
        case Restore: return RestoreConfig(port, backup, control);
    }
    return {};
}

// A servo block that no transfer here would write: a Write, a Restore of
// ReferenceBlock and an Initialize all change it.
ConfigBlock servo_block() {
    ConfigBlock b = ReferenceBlock;
    set_field(b, field::boost, 77);
    // Each change is there for a transfer that would undo it. A Write clears prot2en and sends the
    // editor's 0 for byte 30. An Initialize sends 0 for bytes 15 and 30, while a Write would keep
    // byte 15.
    set_field(b, field::prot2en, 1);
    b[15] = 0x5C;
    b[30] = 0x21;
    return b;
}

// Moves two fields off the editor's defaults, so that an editor overwritten by a stopped Read, or
// reset to its defaults, would differ from the snapshot taken before the run.
void edit(Editor& ed) {
    paste_text(ed, ed.boost, "1500", true);
    paste_text(ed, ed.neutral, "1600", true);
}

// A stop takes effect before the next message would go out: the exchange
// under way when it was asked for still ends, and nothing follows it. A
// Write stops only until its first write command; past that it finishes,
// later attempts included.
TEST(TransferCancel, StopsAtTheNextMessageOrNotAtAll) {
    const auto normal = [](int, const Bytes&) { return Answer::Normal; };
    // Read's requests: the probe 0, the bytes up 1-31, the identity 32, the
    // bytes down 33-63 (byte 31 first), the identity 64. Write's and
    // Restore's: the probe 0, the identity 1, the bytes up 2-32, the
    // identity 33, the bytes down 34-64, the writes 65-95, the read-backs
    // 96-126.
    constexpr int ReadDown = 33, ReadEnd = 65, WriteUp = 2, WriteDown = 34, FirstWrite = 65, WriteEnd = 127;
    struct Case {
        const char* what;
        Transfer transfer;
        int stop_at;  // the request whose exchange the stop comes in, -1 before the transfer starts
        std::function<Answer(int, const Bytes&)> answer;
        bool stopped;
        size_t requests;       // sent in all
        CommandFailure cause;  // of a stop: the exchange that did not go out
        const char* said = "Cancelled";
    } cases[] = {
        {"before Read", Read, -1, normal, true, 0, {FailureCode::Cancelled, Exchange::ReadByte, 1}},
        {"in Read's probe", Read, 0, normal, true, 1, {FailureCode::Cancelled, Exchange::ReadByte, 1}},
        {"in Read's block", Read, 10, normal, true, 11, {FailureCode::Cancelled, Exchange::ReadByte, 11}},
        {"at Read's last byte", Read, 31, normal, true, 32, {FailureCode::Cancelled, Exchange::Identity}},
        {"in a failing attempt of Read",
         Read,
         5,
         [](int i, const Bytes&) { return i == 5 ? Answer::Silent : Answer::Normal; },
         true,
         6,
         {FailureCode::Cancelled, Exchange::ReadByte, 1}},
        {"in Read's second pass, at byte 24",
         Read,
         ReadDown + 7,
         normal,
         true,
         ReadDown + 8,
         {FailureCode::Cancelled, Exchange::ReadByte, 23}},
        {"with Read's last message", Read, ReadEnd - 1, normal, false, ReadEnd, {}},
        {"before Write", Write, -1, normal, true, 0, {FailureCode::Cancelled, Exchange::ReadByte, 1}},
        {"in Write's identity", Write, 1, normal, true, 2, {FailureCode::Cancelled, Exchange::ReadByte, 1}},
        {"in Write's read",
         Write,
         WriteUp + 18,
         normal,
         true,
         WriteUp + 19,
         {FailureCode::Cancelled, Exchange::ReadByte, 20}},
        {"in the identity between Write's passes",
         Write,
         WriteDown - 1,
         normal,
         true,
         WriteDown,
         {FailureCode::Cancelled, Exchange::ReadByte, 31}},
        {"at the last byte before writing",
         Write,
         FirstWrite - 1,
         normal,
         true,
         FirstWrite,
         {FailureCode::Cancelled, Exchange::WriteByte, 1}},
        {"with Write's first byte", Write, FirstWrite, normal, false, WriteEnd, {}},
        {"in Write's read-back", Write, WriteEnd - 15, normal, false, WriteEnd, {}},
        {"after the first byte, with a failing attempt",
         Write,
         FirstWrite + 2,
         [](int i, const Bytes&) { return i == FirstWrite + 7 ? Answer::Silent : Answer::Normal; },
         false,
         FirstWrite + 8 + 1 + 62,
         {}},
        {"before Restore", Restore, -1, normal, true, 0, {FailureCode::Cancelled, Exchange::ReadByte, 1}},
        {"at Restore's last byte before writing",
         Restore,
         FirstWrite - 1,
         normal,
         true,
         FirstWrite,
         {FailureCode::Cancelled, Exchange::WriteByte, 1}},
        {"with Restore's first byte", Restore, FirstWrite, normal, false, WriteEnd, {}},
        {"before Initialize", Init, -1, normal, true, 0, {FailureCode::Cancelled, Exchange::Identity}},
        {"in Initialize's identity",
         Init,
         0,
         normal,
         true,
         1,
         {FailureCode::Cancelled, Exchange::InitMessage}},
        // The stop says what the message before it left.
        {"between Initialize's attempts",
         Init,
         1,
         [](int, const Bytes& m) { return m[1] == 0x31 ? Answer::Refuse : Answer::Normal; },
         true,
         2,
         {FailureCode::Cancelled, Exchange::InitMessage},
         "Cancelled; the adapter refused the block every time it was sent, so the servo holds its old block"},
        {"with Initialize's message", Init, 1, normal, false, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name_of(c.transfer)) + ", stop " + c.what);
        FakeAdapter a;
        ASSERT_TRUE(a.open());
        a.servo = servo_block();
        const ConfigBlock before = a.servo;
        TransferControl control;
        int backups = 0;
        control.before_write = [&](const ConfigBlock& servo, uint8_t id) {
            ++backups;
            EXPECT_EQ(id, 0x05);
            for (int i = 1; i < BlockSize; ++i) EXPECT_EQ(servo[size_t(i)], before[size_t(i)]) << i;
        };
        if (c.stop_at < 0) control.request_cancel();
        a.answer = [&](int index, const Bytes& m) {
            if (index == c.stop_at) control.request_cancel();
            return c.answer(index, m);
        };
        Editor ed;
        edit(ed);
        const ConfigBlock shown = encoded(ed);
        const TransferResult r = run(c.transfer, ed, *a.port, &control, ReferenceBlock);
        const std::string said = reason_text(r.reason, LanguageEnglish);
        SCOPED_TRACE(said);
        EXPECT_EQ(a.requests.size(), c.requests);
        EXPECT_TRUE(control.cancel_requested());
        if (c.stopped) {
            EXPECT_EQ(r.kind, ResultFailure);
            EXPECT_EQ(r.reason.step, FailedStep::Cancelled);
            EXPECT_EQ(r.reason.cause, c.cause);
            EXPECT_EQ(r.reason.write.outcome, WriteOutcome::NotWrite);
            EXPECT_EQ(said, c.said);
            if (said == "Cancelled") {
                EXPECT_EQ(reason_text(r.reason, LanguageChinese), "已取消");
            }
            EXPECT_TRUE(a.of(0x21).empty()) << "nothing written";
            EXPECT_EQ(a.servo, before) << "the servo holds what it held";
            EXPECT_EQ(encoded(ed), shown) << "the editor shows what it showed";
            EXPECT_TRUE(control.cancellable());
        } else {
            EXPECT_EQ(r.kind, ResultSuccess);
            // Carried out in full, as without a stop.
            ConfigBlock expected = before;
            if (c.transfer == Write) expected = merge_for_write(shown, before, 0x05);
            if (c.transfer == Restore) {
                expected = ReferenceBlock;
                expected[29] = 0x05;  // bound to the adapter in use
            }
            if (c.transfer == Init) expected = shown;
            if (c.transfer == Init) expected[29] = 0x05;
            for (int i = 1; i < BlockSize; ++i) EXPECT_EQ(a.servo[size_t(i)], expected[size_t(i)]) << i;
            if (c.transfer == Read) {
                EXPECT_EQ(encoded(ed)[3], before[3]) << "the servo's boost is shown";
            }
            EXPECT_EQ(control.cancellable(), c.transfer == Init || c.transfer == Read);
        }
        const bool wrote = c.transfer == Write || c.transfer == Restore;
        EXPECT_EQ(backups, wrote && (!c.stopped || c.stop_at >= FirstWrite - 1) ? 1 : 0)
            << "Write offers the servo's block once, before the point of no return";
    }
}

// WriteBlock on its own: its status query still comes before the point of
// no return.
TEST(TransferCancel, WriteBlocksStatusQueryIsBeforeThePoint) {
    for (const bool during_query : {false, true}) {
        SCOPED_TRACE(during_query ? "a stop during the status query" : "a stop before WriteBlock");
        FakeAdapter a;
        ASSERT_TRUE(a.open());
        // The query is sent only while the link is unconfirmed. Within a full Write the reads have
        // confirmed it already, so this path needs WriteBlock called directly on a freshly opened
        // port.
        ASSERT_FALSE(a.port->link_confirmed());
        const ConfigBlock before = a.servo;
        TransferControl control;
        if (!during_query) control.request_cancel();
        a.answer = [&](int, const Bytes&) {
            control.request_cancel();
            return Answer::Normal;
        };
        ConfigBlock block = ReferenceBlock;
        block[5] = 0x2A;
        CommandFailure why;
        // Starts at -1 so that the 0 checked below must have been stored by WriteBlock, even when
        // it stops before sending a message.
        int written = -1;
        EXPECT_FALSE(WriteBlock(*a.port, block.data(), BlockSize, &why, &written, &control));
        const CommandFailure not_sent = during_query
                                            ? CommandFailure{FailureCode::Cancelled, Exchange::WriteByte, 1}
                                            : CommandFailure{FailureCode::Cancelled, Exchange::Status};
        EXPECT_EQ(why, not_sent);
        EXPECT_EQ(written, 0);
        const std::vector<Bytes> sent =
            during_query ? std::vector<Bytes>{{0x22, 0x10, 0x00, 0x00}} : std::vector<Bytes>{};
        EXPECT_EQ(a.requests, sent);
        EXPECT_EQ(a.servo, before);
        EXPECT_TRUE(control.cancellable());
    }
}

// Three controls, one for each order of events: a stop before the point, a stop after it, and a
// stop that is overridden. finish_unless_stopped both asks and decides, so its result has to be
// obeyed: false means that nothing may be written.
TEST(TransferControl, APointOfNoReturnOutlastsEveryStop) {
    TransferControl stopped;
    stopped.request_cancel();
    EXPECT_TRUE(stopped.must_stop());
    EXPECT_FALSE(stopped.finish_unless_stopped()) << "a stop that came first is obeyed";
    EXPECT_TRUE(stopped.cancellable());
    EXPECT_TRUE(stopped.progress().cancellable);

    TransferControl going;
    EXPECT_TRUE(going.finish_unless_stopped());
    EXPECT_FALSE(going.cancellable());
    EXPECT_FALSE(going.progress().cancellable);
    going.request_cancel();
    EXPECT_TRUE(going.cancel_requested()) << "asked for, ";
    EXPECT_FALSE(going.must_stop()) << "but not obeyed";
    EXPECT_TRUE(going.finish_unless_stopped()) << "later attempts go on as well";

    // finish_regardless passes the point even though a stop came first. After it
    // finish_unless_stopped returns true, where the first control above got false.
    TransferControl regardless;
    regardless.request_cancel();
    regardless.finish_regardless();
    EXPECT_FALSE(regardless.must_stop());
    EXPECT_TRUE(regardless.finish_unless_stopped());
}

// The progress as it stood when each request reached the adapter.
std::vector<TransferProgress> progress_of(Transfer t,
                                          const std::function<Answer(int, const Bytes&)>& answer) {
    // The snapshot is taken before the answer is chosen, so there is one entry for each request,
    // failed ones included. The checks are EXPECT and not ASSERT because GoogleTest's ASSERT
    // macros need a function that returns void.
    FakeAdapter a;
    EXPECT_TRUE(a.open());
    TransferControl control;
    std::vector<TransferProgress> seen;
    a.answer = [&](int index, const Bytes& m) {
        seen.push_back(control.progress());
        return answer ? answer(index, m) : Answer::Normal;
    };
    Editor ed;
    const TransferResult r = run(t, ed, *a.port, &control, ReferenceBlock);
    EXPECT_EQ(r.kind, ResultSuccess) << reason_text(r.reason, LanguageEnglish);
    return seen;
}

// The progress of a stage over bytes first to last, counting down when
// last is below first.
void add_bytes(std::vector<TransferProgress>& out, TransferStage stage, int first, int last, int attempt,
               bool cancellable) {
    const int step = last < first ? -1 : 1;
    for (int i = first; i != last + step; i += step) out.push_back({stage, i, 31, attempt, 3, cancellable});
}

TEST(TransferProgress, CountsUpThroughTheStages) {
    constexpr TransferProgress Probing{TransferStage::Probing, 0, 0, 0, 0, true};
    constexpr TransferProgress Identity{TransferStage::ReadingIdentity, 0, 0, 0, 0, true};

    // Read: the probe, the block in its second attempt after the first
    // failed at byte 31, the identity, the block down, the identity.
    std::vector<TransferProgress> read = {Probing};
    add_bytes(read, TransferStage::ReadingBlock, 1, 31, 1, true);
    add_bytes(read, TransferStage::ReadingBlock, 1, 31, 2, true);
    read.push_back(Identity);
    add_bytes(read, TransferStage::ReadingBlock, 31, 1, 1, true);
    read.push_back(Identity);
    EXPECT_EQ(
        progress_of(Read, [](int i, const Bytes&) { return i == 31 ? Answer::BadLead : Answer::Normal; }),
        read);

    // Write: the write pass fails at byte 8 in its first attempt; the second
    // begins with a status query. Past the first write nothing stops it.
    std::vector<TransferProgress> write = {Probing, Identity};
    add_bytes(write, TransferStage::ReadingBlock, 1, 31, 1, true);
    write.push_back(Identity);
    add_bytes(write, TransferStage::ReadingBlock, 31, 1, 1, true);
    add_bytes(write, TransferStage::Writing, 1, 8, 1, false);
    write.push_back({TransferStage::Writing, 0, 31, 2, 3, false});
    add_bytes(write, TransferStage::Writing, 1, 31, 2, false);
    add_bytes(write, TransferStage::Checking, 1, 31, 2, false);
    EXPECT_EQ(
        progress_of(Write, [](int i, const Bytes&) { return i == 72 ? Answer::Silent : Answer::Normal; }),
        write);

    // Initialize: the identity, then the message twice.
    std::vector<TransferProgress> init = {Identity};
    init.push_back({TransferStage::Initializing, 0, 0, 1, 3, true});
    init.push_back({TransferStage::Initializing, 0, 0, 2, 3, true});
    EXPECT_EQ(progress_of(Init, [](int i, const Bytes&) { return i == 1 ? Answer::Refuse : Answer::Normal; }),
              init);
}

// A backup asked for and not made keeps Write and Restore from writing
// anything: they fail with the backup's problem, the servo as it was.
TEST(TransferControl, ARefusedWriteWritesNothing) {
    for (const Transfer t : {Write, Restore}) {
        SCOPED_TRACE(name_of(t));
        FakeAdapter a;
        ASSERT_TRUE(a.open());
        const ConfigBlock before = a.servo;
        const FileProblem full{FileStep::Write, FileWhy::Errno, "/dev/full", ENOSPC, 0};
        TransferControl control;
        // refuse_write is called from inside the callback, the last moment before the first write
        // command. The transfer looks at it when the callback returns.
        control.before_write = [&](const ConfigBlock&, uint8_t) { control.refuse_write(full); };
        Editor ed;
        edit(ed);
        ConfigBlock backup = ReferenceBlock;
        backup[3] = 0x11;
        const TransferResult r = run(t, ed, *a.port, &control, backup);
        ASSERT_EQ(r.kind, ResultFailure);
        EXPECT_EQ(r.reason.step, FailedStep::NotBackedUp);
        EXPECT_EQ(r.reason.file, full);
        // The outcome is Nothing and not NotWrite: this is a failure of a Write and not a stop, so
        // the text adds that nothing was written.
        EXPECT_EQ(r.reason.write.outcome, WriteOutcome::Nothing);
        EXPECT_EQ(
            reason_text(r.reason, LanguageEnglish),
            "the servo's block could not be backed up: cannot write /dev/full: No space left on device; "
            "nothing was written");
        EXPECT_EQ(reason_text(r.reason, LanguageChinese),
                  "舵机配置无法备份：无法写入 /dev/full：设备上没有空间；未写入任何内容");
        EXPECT_TRUE(a.of(0x21).empty());
        EXPECT_EQ(a.servo, before);
    }
}

}  // namespace
}  // namespace kelvo
