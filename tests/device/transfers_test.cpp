#include "device/transfers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "device/commands.h"
#include "editor/codec.h"
#include "editor/editor.h"
#include "tests/support/encoded_block.h"
#include "tests/support/fake_adapter.h"
#include "tests/support/transfer_words.h"
#include "texts/reason_texts.h"
#include "texts/text_table.h"

namespace kelvo {
namespace {

using testing::Bytes;
using testing::encoded;
using testing::english;
using testing::FakeAdapter;
using Answer = FakeAdapter::Answer;

// What a failed Write says before it has written anything.
constexpr WriteProgress NothingWritten{WriteOutcome::Nothing, 0, 31, 0};

// The block is read up and then down, with the identity after each pass.
TEST(ReadConfig, IsProbeThenBlockTwiceWithTheIdentityThenDecode) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    set_field(a.servo, field::boost, 77);
    a.servo[29] = 0xFF;
    Editor ed;
    ConfigBlock read{};
    const TransferResult r = ReadConfig(ed, *a.port, &read);
    ASSERT_EQ(r.kind, ResultSuccess) << english(r);
    std::vector<Bytes> expected = {{0x22, 0x20, 0x01, 0x00}};
    for (const Bytes& m : testing::commands(0x20, 1, 31)) expected.push_back(m);
    expected.push_back({0x22, 0x32, 0x00, 0x00});
    for (const Bytes& m : testing::commands(0x20, 31, 1)) expected.push_back(m);
    expected.push_back({0x22, 0x32, 0x00, 0x00});
    EXPECT_EQ(a.requests, expected);
    EXPECT_EQ(ed.boost.text, "1012");
    ConfigBlock servo_without_byte0 = a.servo;
    servo_without_byte0[0] = 0;
    EXPECT_EQ(read, servo_without_byte0);
}

// A servo identity of 0xFF or 0x00 counts as unbound, and one equal to the adapter's is accepted.
// Another one, as in 07 against 05, stops Read and Write. An adapter that reports 0x00 or 0xFF has
// no identity, which stops them too, even for an unbound servo. Initialize applies neither rule
// and puts the adapter's value into byte 29 as it is, so 05 with adapter FF ends as FF.
TEST(Transfers, Binding) {
    struct Case {
        uint8_t servo_id, adapter_id;
        bool read_ok, write_ok, init_ok;
        uint8_t id_after_write, id_after_init;
        // For BoundElsewhere the last two values are the servo's identity and then the adapter's,
        // here 0x07 and 0x05; for NoIdentity the value is what the adapter reported.
        CommandFailure why;  // of the failed Read and Write, if any
    } cases[] = {
        {0xFF, 0x05, true, true, true, 0x05, 0x05, {}},
        {0x00, 0x05, true, true, true, 0x05, 0x05, {}},
        {0x05, 0x05, true, true, true, 0x05, 0x05, {}},
        {0x07,
         0x05,
         false,
         false,
         true,
         0x07,
         0x05,
         {FailureCode::BoundElsewhere, Exchange::None, 0, 0, 0x07, 0x05}},
        {0xFF, 0x00, false, false, true, 0xFF, 0x00, {FailureCode::NoIdentity, Exchange::None, 0, 0, 0x00}},
        {0x05, 0xFF, false, false, true, 0x05, 0xFF, {FailureCode::NoIdentity, Exchange::None, 0, 0, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.servo_id) + "/" + std::to_string(c.adapter_id));
        // Each transfer gets its own adapter and servo, since a successful Write or Initialize
        // changes byte 29 and would turn the next transfer's case into a different one.
        for (int which = 0; which < 3; ++which) {
            FakeAdapter a;
            ASSERT_TRUE(a.open());
            a.servo[29] = c.servo_id;
            a.adapter_id = c.adapter_id;
            Editor ed;
            // 1500 differs from the 1000 that the servo's block decodes to, so the text alone
            // tells whether a Read has touched the editor.
            paste_text(ed, ed.boost, "1500", true);
            if (which == 0) {
                const TransferResult r = ReadConfig(ed, *a.port);
                EXPECT_EQ(r.adapter_id, c.adapter_id) << "the identity read, refused or not";
                EXPECT_EQ(r.kind == ResultSuccess, c.read_ok);
                EXPECT_EQ(r.reason.cause, c.why);
                // Refusals over identity are reported as Single, the step of exchanges made
                // outside the block passes, although the exchange itself succeeded: the cause has
                // Exchange::None.
                EXPECT_EQ(r.reason.step, c.read_ok ? FailedStep::None : FailedStep::Single);
                EXPECT_EQ(r.reason.write.outcome, WriteOutcome::NotWrite);
                EXPECT_EQ(ed.boost.text, c.read_ok ? "1000" : "1500") << "a failed Read leaves the editor";
            } else if (which == 1) {
                const TransferResult r = WriteConfig(ed, *a.port);
                EXPECT_EQ(r.kind == ResultSuccess, c.write_ok) << english(r);
                EXPECT_EQ(r.adapter_id, c.adapter_id);
                EXPECT_EQ(a.servo[29], c.id_after_write);
                if (!c.write_ok) {
                    // The identities are compared before the first write command, so a refused
                    // Write leaves the servo untouched, not merely unbound.
                    EXPECT_TRUE(a.of(0x21).empty()) << "nothing may be written";
                    EXPECT_EQ(a.servo[3], ReferenceBlock[3]);
                    EXPECT_EQ(r.reason.cause, c.why);
                    EXPECT_EQ(r.reason.write, NothingWritten) << "and the reason says so";
                }
            } else {
                const TransferResult r = InitConfig(ed, *a.port);
                EXPECT_EQ(r.kind == ResultSuccess, c.init_ok) << english(r);
                EXPECT_EQ(r.adapter_id, c.adapter_id);
                EXPECT_EQ(a.servo[29], c.id_after_init);
            }
        }
    }
}

TEST(WriteConfig, IsProbeIdentityReadWriteReadBack) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    Editor ed;
    const TransferResult r = WriteConfig(ed, *a.port);
    ASSERT_EQ(r.kind, ResultSuccess) << english(r);
    // Probe, identity, 31 reads up, identity, 31 reads down, 31 writes, 31
    // read-backs: LinkConfirmed is true from the reads, so no status query.
    const Bytes identity = {0x22, 0x32, 0x00, 0x00};
    std::vector<Bytes> expected = {{0x22, 0x20, 0x01, 0x00}, identity};
    for (const Bytes& m : testing::commands(0x20, 1, 31)) expected.push_back(m);
    expected.push_back(identity);
    for (const Bytes& m : testing::commands(0x20, 31, 1)) expected.push_back(m);
    ConfigBlock sent = encoded(ed);
    sent[29] = 0x05;
    for (const Bytes& m : testing::commands(0x21, 1, 31, [&](int i) { return sent[size_t(i)]; }))
        expected.push_back(m);
    for (const Bytes& m : testing::commands(0x20, 1, 31)) expected.push_back(m);
    EXPECT_EQ(a.requests, expected);
}

// The servo's reserved and protection bits are set to odd values, the editor's protection fields
// to others, and the write then shows for each whether it kept the servo's bits, cleared them or
// took the editor's.
TEST(WriteConfig, KeepsTheServosProtectionAndReservedBits) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    ConfigBlock servo = ReferenceBlock;
    set_field(servo, field::reserved_4_4, 3);   // cleared by the write
    set_field(servo, field::reserved_10_5, 1);  // from the editor: 0
    set_field(servo, field::reserved_10_7, 1);  // cleared
    // Both times are wider than a byte, and their bits 8 and 9 share byte 13. 0x2AB has 2 in those
    // bits and 0x155 has 1, so a mix-up of the two fields or a lost upper part would show.
    set_field(servo, field::prot1_time, 0x2AB);
    set_field(servo, field::prot2_time, 0x155);
    servo[15] = 0x99;  // reserved: kept
    servo[18] = 0xFF;  // prot1 bits kept, prot2 and reserved cleared
    servo[21] = 0x31;
    servo[22] = 0x32;
    servo[23] = 0x33;
    servo[24] = 0xFF;  // bits 0-6 kept, bit 7 cleared
    servo[25] = 0x35;
    servo[26] = 0x36;
    set_field(servo, field::reserved_28_4, 0xA);  // kept
    servo[30] = 0x77;                             // from the editor: 0
    a.servo = servo;

    Editor ed;
    // These edits must not reach the servo: protection settings are carried over from the servo,
    // so what the editor holds for them is ignored in a Write. An Initialize, by contrast, sends
    // them.
    paste_text(ed, ed.prot1_time, "7", true);
    paste_text(ed, ed.prot1_pwm, "50", true);
    paste_text(ed, ed.pot_sam_times, "9", true);
    // Checked here and also set in the servo by the 0xFF in byte 18, yet the write clears it:
    // prot2en is fixed at 0, whatever either side holds.
    ed.prot2_enabled.checked = true;
    ed.prot1_enabled.checked = false;
    paste_text(ed, ed.boost, "1200", true);
    const TransferResult r = WriteConfig(ed, *a.port);
    ASSERT_EQ(r.kind, ResultSuccess) << english(r);

    const ConfigBlock& s = a.servo;
    EXPECT_EQ(get_field(s, field::reserved_4_4), 0u);
    // Byte 6 is a fixed value, taken from neither the editor nor the servo.
    EXPECT_EQ(s[6], 0x04);
    EXPECT_EQ(get_field(s, field::reserved_10_5), 0u);
    EXPECT_EQ(get_field(s, field::reserved_10_7), 0u);
    EXPECT_EQ(get_field(s, field::prot1_time), 0x2ABu);
    EXPECT_EQ(get_field(s, field::prot2_time), 0x155u);
    EXPECT_EQ(s[15], 0x99);
    // Of the eight bits set in the servo's 0xFF only prot1en and prot1_cancle stay, bits 3 and 6:
    // 0x40 + 0x08 = 0x48.
    EXPECT_EQ(s[18], 0x48);
    EXPECT_EQ(s[21], 0x31);
    EXPECT_EQ(s[22], 0x32);
    EXPECT_EQ(s[23], 0x33);
    EXPECT_EQ(s[24], 0x7F);
    EXPECT_EQ(s[25], 0x35);
    EXPECT_EQ(s[26], 0x36);
    EXPECT_EQ(get_field(s, field::reserved_28_4), 0xAu);
    EXPECT_EQ(s[30], 0x00);
    EXPECT_EQ(s[29], 0x05);
    // 1200 is stored as 92, on the same scale that shows a stored 77 as 1012.
    EXPECT_EQ(get_field(s, field::boost), 92u) << "the editor's own fields are written";
}

// Treats the plan as a map of bits. No two fields may claim the same bit, and bytes 1 to 31 must
// be claimed in full, so a new or resized field that is missing from the plan, or is listed twice,
// fails here with its byte number.
TEST(WritePlan, NamesTheSourceOfEveryBitSentExactlyOnce) {
    const WritePlan& plan = write_plan();
    struct Source {
        const char* name;
        std::vector<const FieldDef*> fields;
    };
    std::vector<const FieldDef*> fixed;
    for (const FixedField& x : plan.fixed) fixed.push_back(x.field);
    std::vector<const FieldDef*> editor(plan.from_editor.begin(), plan.from_editor.end());
    // The binding field has its own place in the plan because its value is the adapter's identity
    // and not a field of the editor. It is added here only so that byte 29 counts as covered.
    editor.push_back(plan.binding);
    const Source sources[] = {
        {"servo", {plan.from_servo.begin(), plan.from_servo.end()}},
        {"fixed", fixed},
        {"editor", editor},
    };
    ConfigBlock covered{};
    for (const Source& s : sources) {
        for (const FieldDef* f : s.fields) {
            // The overlap is checked before this field's bits are added to covered; in the other
            // order each field would collide with itself.
            const ConfigBlock bits = mask_of({f});
            for (int i = 0; i < BlockSize; ++i)
                EXPECT_EQ(covered[size_t(i)] & bits[size_t(i)], 0)
                    << f->name << " (" << s.name << ") is already planned in byte " << i;
            for (int i = 0; i < BlockSize; ++i) covered[size_t(i)] |= bits[size_t(i)];
        }
    }
    EXPECT_EQ(covered[0], 0) << "byte 0 is not sent";
    for (int i = 1; i < BlockSize; ++i) EXPECT_EQ(covered[size_t(i)], 0xFF) << "byte " << i;
    EXPECT_EQ(plan.binding, &field::adapter_id);
}

TEST(WritePlan, SendsWhatTheDevicesWriteTableSays) {
    // Every bit set in the editor's block and clear in the servo's, then the
    // other way round: each bit shows whether it comes from N, from C or is
    // fixed. Byte 0 is never sent.
    ConfigBlock ones;
    // With all ones on one side and all zeros on the other, a 1 in the result comes from the
    // editor's side or is fixed at 1, and a 0 comes from the servo's side or is fixed at 0.
    ones.fill(0xFF);
    const ConfigBlock zeros{};
    ConfigBlock from_editor = ones;
    from_editor[0] = 0;
    from_editor[4] = 0xCF;   // reserved bits 4-5 cleared
    from_editor[6] = 0x04;   // fixed_flags
    from_editor[10] = 0x7F;  // reserved bit 7 cleared
    from_editor[13] = 0x0F;  // prot1_time, prot2_time bits 8-9 from C
    from_editor[15] = 0x00;  // reserved, from C
    from_editor[18] = 0x00;  // prot1 bits from C, prot2 and reserved cleared
    for (int i = 19; i <= 26; ++i) from_editor[size_t(i)] = 0x00;  // protection settings from C
    from_editor[28] = 0x0F;                                        // reserved high nibble from C
    from_editor[29] = 0x5A;
    EXPECT_EQ(merge_for_write(ones, zeros, 0x5A), from_editor);

    // Reading both results together settles each bit. Set in both means fixed at 1, as 0x04 in
    // byte 6. Clear in both means cleared, as bit 7 of byte 10, where the results are 0x7F and
    // 0x00. Set in one only names the source: byte 13 gives 0x0F and 0xF0, so its low half is the
    // editor's and its high half the servo's. Byte 29 is 0x5A both times because it is the
    // identity passed in.
    ConfigBlock from_servo{};
    from_servo[6] = 0x04;
    from_servo[13] = 0xF0;
    from_servo[15] = 0xFF;
    from_servo[18] = 0x48;  // prot1en, prot1_cancle
    for (int i = 19; i <= 26; ++i) from_servo[size_t(i)] = 0xFF;
    from_servo[24] = 0x7F;  // reserved bit 7 cleared
    from_servo[28] = 0xF0;
    from_servo[29] = 0x5A;
    EXPECT_EQ(merge_for_write(zeros, ones, 0x5A), from_servo);
}

TEST(WriteConfig, RetriesWithAStatusQueryAfterAMissingReply) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    // Requests 0-65 read (probe, identity, two passes with the identity
    // between); request 73 is the 8th write of the first attempt.
    const size_t first_write = 1 + 1 + 31 + 1 + 31;
    a.answer = [&](int index, const Bytes&) {
        return size_t(index) == first_write + 7 ? Answer::Silent : Answer::Normal;
    };
    Editor ed;
    const TransferResult r = WriteConfig(ed, *a.port);
    ASSERT_EQ(r.kind, ResultSuccess) << english(r);
    ASSERT_EQ(a.requests.size(), first_write + 8 + 1 + 62);
    EXPECT_EQ(a.requests[first_write], (Bytes{0x22, 0x21, 0x01, a.requests[first_write][3]}));
    EXPECT_EQ(a.requests[first_write + 8], (Bytes{0x22, 0x10, 0x00, 0x00}));
    EXPECT_EQ(a.requests[first_write + 9], a.requests[first_write]);
}

// A silent adapter fails at different steps: a Read begins with the probe and names
// Exchange::Status, while an Initialize has no probe and fails at the identity. The short reply
// carries 4, the number of bytes that did come, and the malformed one carries 0x24, the lead byte
// received.
TEST(Transfers, FailureReasonsNameTheStepTheExchangeAndTheFault) {
    struct Case {
        int which;  // 0 read, 1 write, 2 init
        std::function<Answer(int, const Bytes&)> answer;
        FailedStep step;
        CommandFailure cause;
        // Depends on the order of steps. A Write asks for the identity before the block, so a
        // failure at byte 9 comes after it. A Read asks last, so a failure at byte 12 leaves no
        // identity.
        bool identity_read;  // whether the adapter's identity came before the failure
    } cases[] = {
        {0,
         [](int, const Bytes&) { return Answer::Silent; },
         FailedStep::Probe,
         {FailureCode::NoReply, Exchange::Status},
         false},
        {2,
         [](int, const Bytes&) { return Answer::Silent; },
         FailedStep::Single,
         {FailureCode::NoReply, Exchange::Identity},
         false},
        {2,
         [](int, const Bytes& m) { return m[1] == 0x31 ? Answer::Refuse : Answer::Normal; },
         FailedStep::InitBlock,
         {FailureCode::Refused, Exchange::InitMessage},
         true},
        {1,
         [](int, const Bytes& m) { return m[1] == 0x21 && m[2] == 9 ? Answer::Short : Answer::Normal; },
         FailedStep::WriteBlock,
         {FailureCode::ShortReply, Exchange::WriteByte, 9, 4},
         true},
        {0,
         [](int i, const Bytes& m) { return i > 0 && m[2] == 12 ? Answer::BadLead : Answer::Normal; },
         FailedStep::ReadBlock,
         {FailureCode::MalformedReply, Exchange::ReadByte, 12, 0, 0x24},
         false},
        {1,
         [](int, const Bytes& m) { return m[1] == 0x32 ? Answer::Refuse : Answer::Normal; },
         FailedStep::Single,
         {FailureCode::Refused, Exchange::Identity},
         false},
    };
    for (const Case& c : cases) {
        FakeAdapter a;
        ASSERT_TRUE(a.open());
        a.answer = c.answer;
        Editor ed;
        const TransferResult r = c.which == 0   ? ReadConfig(ed, *a.port)
                                 : c.which == 1 ? WriteConfig(ed, *a.port)
                                                : InitConfig(ed, *a.port);
        SCOPED_TRACE(english(r));
        EXPECT_EQ(r.kind, ResultFailure);
        EXPECT_EQ(r.reason.step, c.step);
        EXPECT_EQ(r.reason.cause, c.cause);
        EXPECT_EQ(r.reason.write.outcome == WriteOutcome::NotWrite, c.which != 1)
            << "only Write says what it wrote";
        // An identity that was never read is reported as no value, which keeps it apart from an
        // adapter that answered 0x00.
        EXPECT_EQ(r.adapter_id, c.identity_read ? std::optional<uint8_t>(a.adapter_id) : std::nullopt);
    }
}

// What a failed Write leaves on the servo: the bytes up to the highest one
// any attempt got acknowledged are new, the rest are as they were.
TEST(WriteConfig, SaysHowMuchOfTheBlockReachedTheServo) {
    const auto edit = [](Editor& ed) {
        paste_text(ed, ed.boost, "1500", true);
        paste_text(ed, ed.neutral, "1600", true);
    };
    Editor sent;
    edit(sent);
    const ConfigBlock wanted = merge_for_write(encoded(sent), ReferenceBlock, 0x05);
    const CommandFailure wrong_byte_7{FailureCode::ReadBackDiffers, Exchange::ReadByte, 7, 0,
                                      uint8_t(wanted[7] ^ 0x01),    wanted[7]};
    struct Case {
        const char* what;
        // Which write gets no reply in each attempt (counted from 1), 0 for none.
        std::function<int(int attempt)> failing_write;
        std::optional<int> corrupt_readback;
        WriteProgress write;
        CommandFailure cause;
    } cases[] = {
        {"byte 14 in every attempt",
         [](int) { return 14; },
         {},
         {WriteOutcome::Part, 13, 31, 0, 14},
         {FailureCode::NoReply, Exchange::WriteByte, 14}},
        {"byte 20, then byte 5",
         [](int attempt) { return attempt == 1 ? 20 : 5; },
         {},
         {WriteOutcome::Part, 19, 31, 0, 20},
         {FailureCode::NoReply, Exchange::WriteByte, 20}},
        {"byte 1 in every attempt",
         [](int) { return 1; },
         {},
         {WriteOutcome::Nothing, 0, 31, 0, 1},
         {FailureCode::NoReply, Exchange::WriteByte, 1}},
        {"a wrong read-back of byte 7",
         [](int) { return 0; },
         7,
         {WriteOutcome::All, 31, 31, 7},
         wrong_byte_7},
        {"a wrong read-back, then byte 5",
         [](int attempt) { return attempt == 1 ? 0 : 5; },
         7,
         {WriteOutcome::All, 31, 31, 7},
         wrong_byte_7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAdapter a;
        ASSERT_TRUE(a.open());
        int attempt = 0;
        a.answer = [&](int, const Bytes& m) {
            if (m[1] != 0x21) return Answer::Normal;
            if (m[2] == 1) ++attempt;
            return m[2] == c.failing_write(attempt) ? Answer::Silent : Answer::Normal;
        };
        a.corrupt_readback = c.corrupt_readback;
        Editor ed;
        edit(ed);
        const TransferResult r = WriteConfig(ed, *a.port);
        SCOPED_TRACE(english(r));
        ASSERT_EQ(r.kind, ResultFailure);
        EXPECT_EQ(attempt, 3);
        EXPECT_EQ(r.reason.step, FailedStep::WriteBlock);
        EXPECT_EQ(r.reason.cause, c.cause) << "the furthest attempt's";
        EXPECT_EQ(r.reason.write, c.write);
        for (int i = 1; i < BlockSize; ++i) {
            const ConfigBlock& holds = i <= c.write.written ? wanted : ReferenceBlock;
            EXPECT_EQ(a.servo[size_t(i)], holds[size_t(i)]) << "byte " << i;
        }
    }
}

TEST(InitConfig, IsIdentityThenOneMessageWithTheEditorsBlock) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    Editor ed;
    paste_text(ed, ed.prot1_time, "2.5", true);
    ed.prot2_enabled.checked = true;
    const TransferResult r = InitConfig(ed, *a.port);
    ASSERT_EQ(r.kind, ResultSuccess) << english(r);
    ASSERT_EQ(a.requests.size(), 2u);
    EXPECT_EQ(a.requests[0], (Bytes{0x22, 0x32, 0x00, 0x00}));
    ConfigBlock expected = encoded(ed);
    expected[29] = 0x05;
    EXPECT_EQ(a.servo, expected);
    EXPECT_EQ(a.servo[0], 0);
    EXPECT_EQ(a.servo[15], 0);
    EXPECT_EQ(a.servo[30], 0);
    EXPECT_EQ(get_field(a.servo, field::prot1_time), 25u) << "protection goes as the editor holds it";
    EXPECT_EQ(get_field(a.servo, field::prot2en), 1u);
    EXPECT_EQ(a.requests[1][34], 0x00);
}

// An Initialize that fails says what the servo may hold: the new block once
// a message went out and nothing, or nothing readable, came back; its old
// one when the adapter refused every message or none went out. An
// acknowledgement is one even with its copy in the same read.
TEST(InitConfig, SaysWhatTheServoMayHold) {
    using sim::Fault;
    using sim::FaultKind;
    struct Case {
        const char* what;
        std::function<Answer(const Bytes&)> answer;
        std::vector<Fault> faults;  // on the initialisation message
        bool ok;
        size_t messages;  // initialisation messages sent
        InitOutcome outcome;
    } cases[] = {
        {"the acknowledgement twice in one read",
         nullptr,
         {{FaultKind::Double, 10}},
         true,
         1,
         InitOutcome::NotInit},
        {"no acknowledgement",
         [](const Bytes&) { return Answer::Silent; },
         {},
         false,
         3,
         InitOutcome::Unanswered},
        {"a short acknowledgement",
         [](const Bytes&) { return Answer::Short; },
         {},
         false,
         3,
         InitOutcome::ReplySeen},
        {"an acknowledgement with another lead byte",
         [](const Bytes&) { return Answer::BadLead; },
         {},
         false,
         3,
         InitOutcome::ReplySeen},
        {"an acknowledgement with junk after it in the same read",
         nullptr,
         {{FaultKind::Noise, 0}},
         false,
         3,
         InitOutcome::ReplySeen},
        {"every message refused",
         [](const Bytes&) { return Answer::Refuse; },
         {},
         false,
         3,
         InitOutcome::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAdapter a;
        ASSERT_TRUE(a.open());
        const ConfigBlock before = a.servo;
        a.answer = [&](int, const Bytes& m) {
            return m[1] == 0x31 && c.answer ? c.answer(m) : Answer::Normal;
        };
        a.faults = [&](int, const Bytes& m) { return m[1] == 0x31 ? c.faults : std::vector<Fault>{}; };
        Editor ed;
        paste_text(ed, ed.neutral, "1600", true);
        const TransferResult r = InitConfig(ed, *a.port);
        EXPECT_EQ(r.kind == ResultSuccess, c.ok) << english(r);
        EXPECT_EQ(a.of(0x31).size(), c.messages);
        EXPECT_EQ(r.reason.init, c.outcome);
        if (c.ok) {
            EXPECT_EQ(a.servo, r.stored);
        } else if (c.outcome == InitOutcome::Refused) {
            EXPECT_EQ(a.servo, before) << "a refused message is not taken";
        }
    }
    // Nothing sent, whatever the reason: the identity fails, the port is
    // closed.
    FakeAdapter silent;
    ASSERT_TRUE(silent.open());
    silent.answer = [](int, const Bytes&) { return Answer::Silent; };
    Editor ed;
    EXPECT_EQ(InitConfig(ed, *silent.port).reason.init, InitOutcome::NotSent);
    silent.port->close();
    EXPECT_EQ(InitConfig(ed, *silent.port).reason.init, InitOutcome::NotSent);
    // One message unanswered and the others refused: the servo may hold it.
    FakeAdapter mixed;
    ASSERT_TRUE(mixed.open());
    int messages = 0;
    mixed.answer = [&](int, const Bytes& m) {
        if (m[1] != 0x31) return Answer::Normal;
        return ++messages == 2 ? Answer::Silent : Answer::Refuse;
    };
    const TransferResult r = InitConfig(ed, *mixed.port);
    EXPECT_EQ(r.reason.init, InitOutcome::Unanswered);
    EXPECT_EQ(r.reason.cause.code, FailureCode::Refused) << "the first attempt's failure is the cause";
}

// An acknowledgement that comes after the wait for it is a reply seen: the
// servo may hold the new block.
TEST(InitConfig, AnAcknowledgementTooLateIsAReplySeen) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    a.keep_time();
    bool first = true;
    a.faults = [&](int, const Bytes& m) {
        if (m[1] != 0x31 || !first) return std::vector<sim::Fault>{};
        first = false;
        return std::vector<sim::Fault>{{sim::FaultKind::Late, 300}};
    };
    a.answer = [&](int, const Bytes& m) { return m[1] == 0x31 && !first ? Answer::Refuse : Answer::Normal; };
    Editor ed;
    const TransferResult r = InitConfig(ed, *a.port);
    a.stop_time();
    ASSERT_EQ(r.kind, ResultFailure);
    EXPECT_EQ(r.reason.init, InitOutcome::ReplySeen);
    EXPECT_EQ(
        english(r),
        "the initialisation failed: no reply to the initialisation message (3 attempts); a reply came that "
        "could not be taken as the acknowledgement, so the servo may hold the new block");
}

// A port that is not open has to fail without waiting for replies. Four transfers together get 100
// ms, about the length of a single reply wait, so even one wait or a few pauses between attempts
// would break the limit.
TEST(Transfers, ClosedPortFailsAtOnce) {
    FakeAdapter a;  // never opened
    Editor ed;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WriteConfig(ed, *a.port).kind, ResultFailure);
    EXPECT_EQ(InitConfig(ed, *a.port).kind, ResultFailure);
    const TransferFailure closed = ReadConfig(ed, *a.port).reason;
    EXPECT_EQ(closed.step, FailedStep::Probe);
    EXPECT_EQ(closed.cause, (CommandFailure{FailureCode::PortNotOpen, Exchange::Status}));
    // A Write that never reached the adapter still reports Nothing of 31, so its text can say that
    // the servo is unchanged.
    EXPECT_EQ(WriteConfig(ed, *a.port).reason.write, NothingWritten);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST(Transfers, CanModeReadsAndWritesButCannotInitialize) {
    FakeAdapter a;
    a.target.board_row = 2;
    a.target.node_address = 0x25;
    ASSERT_TRUE(a.open());
    Editor ed;
    EXPECT_EQ(ReadConfig(ed, *a.port).kind, ResultSuccess);
    EXPECT_EQ(WriteConfig(ed, *a.port).kind, ResultSuccess);
    const size_t before = a.requests.size();
    const TransferResult r = InitConfig(ed, *a.port);
    EXPECT_EQ(r.kind, ResultFailure);
    EXPECT_EQ(a.requests.size(), before + 1) << "only the identity request went out";
    EXPECT_EQ(r.reason.step, FailedStep::InitBlock);
    EXPECT_EQ(r.reason.cause, (CommandFailure{FailureCode::TooLongForCan, Exchange::InitMessage, 0, 37}));
}

// Restore writes the backup as it is: the protection-2 and reserved bits a
// Write would clear, and byte 30, go back too; byte 0 is never sent. Only
// the binding is this adapter's, as after a Write.
TEST(RestoreConfig, PutsTheBackupBackByteForByte) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    ConfigBlock backup = ReferenceBlock;
    backup[0] = 0x77;
    set_field(backup, field::prot2en, 1);
    set_field(backup, field::prot2_cancle, 1);
    set_field(backup, field::reserved_4_4, 3);
    set_field(backup, field::reserved_24_7, 1);
    backup[6] = 0x3B;
    backup[30] = 0x21;
    backup[29] = 0xFF;  // unbound, as the servo was
    ASSERT_NE(merge_for_write(backup, backup, 0xFF), backup) << "a Write would have changed it";
    const TransferResult r = RestoreConfig(*a.port, backup);
    ASSERT_EQ(r.kind, ResultSuccess) << english(r);
    ConfigBlock bound = backup;
    bound[29] = 0x05;  // the adapter in use
    EXPECT_EQ(r.stored, bound);
    for (int i = 1; i < BlockSize; ++i) EXPECT_EQ(a.servo[size_t(i)], bound[size_t(i)]) << "byte " << i;
    EXPECT_EQ(a.servo[0], ReferenceBlock[0]);
    EXPECT_EQ(r.backup_adapter_id, std::nullopt) << "an unbound backup is no other adapter's";
    const Bytes identity = {0x22, 0x32, 0x00, 0x00};
    std::vector<Bytes> expected = {{0x22, 0x20, 0x01, 0x00}, identity};
    for (const Bytes& m : testing::commands(0x20, 1, 31)) expected.push_back(m);
    expected.push_back(identity);
    for (const Bytes& m : testing::commands(0x20, 31, 1)) expected.push_back(m);
    for (const Bytes& m : testing::commands(0x21, 1, 31, [&](int i) { return bound[size_t(i)]; }))
        expected.push_back(m);
    for (const Bytes& m : testing::commands(0x20, 1, 31)) expected.push_back(m);
    EXPECT_EQ(a.requests, expected);
}

// A backup made through another adapter binds the servo to this one and
// names the other; one made through this adapter, or none, names nothing.
TEST(RestoreConfig, BindsTheServoToThisAdapterWhateverTheBackupSays) {
    const struct {
        uint8_t servo, backup;
        std::optional<uint8_t> named;
    } cases[] = {
        {0x05, 0x07, 0x07},         {0xFF, 0x07, 0x07},         {0x00, 0x3C, 0x3C},
        {0x05, 0x05, std::nullopt}, {0x05, 0x00, std::nullopt}, {0x05, 0xFF, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.servo) + " " + std::to_string(c.backup));
        FakeAdapter a;
        ASSERT_TRUE(a.open());
        a.servo[29] = c.servo;
        ConfigBlock backup = ReferenceBlock;
        backup[12] = 0x3E;
        backup[29] = c.backup;
        const TransferResult r = RestoreConfig(*a.port, backup);
        ASSERT_EQ(r.kind, ResultSuccess) << english(r);
        EXPECT_EQ(a.servo[29], 0x05);
        EXPECT_EQ(a.servo[12], 0x3E);
        EXPECT_EQ(r.stored[29], 0x05);
        EXPECT_EQ(r.adapter_id, 0x05);
        EXPECT_EQ(r.backup_adapter_id, c.named);
    }
}

// Restore applies the binding rules to the identity the servo holds now, in byte 29, and not to
// the one in the backup.
TEST(RestoreConfig, RefusesWhatWriteRefusesAndSaysWhatItWrote) {
    struct Case {
        const char* what;
        uint8_t servo_id, adapter_id;
        std::function<Answer(int, const Bytes&)> answer;
        FailedStep step;
        CommandFailure cause;
        WriteProgress write;
    } cases[] = {
        {"a servo bound elsewhere",
         0x07,
         0x05,
         nullptr,
         FailedStep::Single,
         {FailureCode::BoundElsewhere, Exchange::None, 0, 0, 0x07, 0x05},
         NothingWritten},
        {"an adapter without identity",
         0xFF,
         0x00,
         nullptr,
         FailedStep::Single,
         {FailureCode::NoIdentity, Exchange::None, 0, 0, 0x00},
         NothingWritten},
        {"a silent adapter",
         0xFF,
         0x05,
         [](int, const Bytes&) { return Answer::Silent; },
         FailedStep::Probe,
         {FailureCode::NoReply, Exchange::Status},
         NothingWritten},
        {"no reply to byte 14",
         0xFF,
         0x05,
         [](int, const Bytes& m) { return m[1] == 0x21 && m[2] == 14 ? Answer::Silent : Answer::Normal; },
         FailedStep::WriteBlock,
         {FailureCode::NoReply, Exchange::WriteByte, 14},
         {WriteOutcome::Part, 13, 31, 0, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAdapter a;
        ASSERT_TRUE(a.open());
        a.servo[29] = c.servo_id;
        a.adapter_id = c.adapter_id;
        a.answer = c.answer;
        ConfigBlock backup = ReferenceBlock;
        backup[3] = 0x11;
        const TransferResult r = RestoreConfig(*a.port, backup);
        SCOPED_TRACE(english(r));
        EXPECT_EQ(r.kind, ResultFailure);
        EXPECT_EQ(r.reason.step, c.step);
        EXPECT_EQ(r.reason.cause, c.cause);
        EXPECT_EQ(r.reason.write, c.write);
        // Ties the report to the line: write commands went out exactly in the rows that do not say
        // Nothing. For this table that holds because no row fails at byte 1, where a command is
        // sent and none acknowledged.
        EXPECT_EQ(a.of(0x21).empty(), c.write.outcome == WriteOutcome::Nothing);
    }
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// The adapter pulled at the write of byte 19: the later attempts fail at
// once, but the reason names what happened where it happened.
TEST(WriteConfig, APulledAdapterIsNamedAtTheByteItWentAwayAt) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    a.answer = [&](int, const Bytes& m) {
        if (m[1] == 0x21 && m[2] == 19) {
            // The adapter goes away before byte 19 is stored, and Silent keeps the servo from
            // taking it. The Write cannot know that, so it reports 18 bytes as written and byte 19
            // as possibly written.
            a.device->unplug();
            return Answer::Silent;
        }
        return Answer::Normal;
    };
    Editor ed;
    paste_text(ed, ed.neutral, "1520", true);
    const auto start = std::chrono::steady_clock::now();
    const TransferResult r = WriteConfig(ed, *a.port);
    ASSERT_EQ(r.kind, ResultFailure);
    // Attempts 2 and 3 find no device and get no byte through, so the first attempt, which reached
    // byte 19, supplies the cause.
    EXPECT_EQ(r.reason.cause, (CommandFailure{FailureCode::DeviceGone, Exchange::WriteByte, 19}));
    EXPECT_EQ(r.reason.write, (WriteProgress{WriteOutcome::Part, 18, 31, 0, 19}));
    EXPECT_EQ(reason_text(r.reason, LanguageEnglish),
              "writing the block failed: the adapter went away during the write of byte 19 (3 attempts); "
              "bytes 1–18 of 31 were written and byte 19 may have been too; the servo holds a mix of old and "
              "new settings");
    // Nothing waits for a line that is gone.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// The adapter carries out the write of byte N and goes away before its
// acknowledgement: the servo holds byte N too, and the reason says it may.
TEST(WriteConfig, AByteWrittenAsTheAdapterWentAwayIsSaidToBeMaybeWritten) {
    for (const int n : {1, 4, 6, 11, 31}) {
        SCOPED_TRACE(n);
        FakeAdapter a;
        ASSERT_TRUE(a.open());
        a.answer = [&](int, const Bytes& m) {
            if (m[1] == 0x21 && m[2] == n) a.device->unplug();
            return Answer::Normal;
        };
        Editor ed;
        paste_text(ed, ed.neutral, "1600", true);
        const ConfigBlock wanted = merge_for_write(encoded(ed), ReferenceBlock, 0x05);
        const TransferResult r = WriteConfig(ed, *a.port);
        ASSERT_EQ(r.kind, ResultFailure);
        EXPECT_EQ(a.servo[size_t(n)], wanted[size_t(n)]) << "the servo took byte " << n;
        EXPECT_EQ(r.reason.cause, (CommandFailure{FailureCode::DeviceGone, Exchange::WriteByte, n}));
        const std::string said = reason_text(r.reason, LanguageEnglish);
        const std::string told = reason_text(r.reason, LanguageChinese);
        if (n == 1) {
            EXPECT_EQ(r.reason.write, (WriteProgress{WriteOutcome::Nothing, 0, 31, 0, 1}));
            EXPECT_NE(said.find("; no byte was acknowledged but byte 1 may have been written"),
                      std::string::npos)
                << said;
            EXPECT_NE(told.find("但第 1 字节可能已写入"), std::string::npos) << told;
        } else {
            EXPECT_EQ(r.reason.write, (WriteProgress{WriteOutcome::Part, n - 1, 31, 0, n}));
            const std::string part = "bytes 1–" + std::to_string(n - 1) + " of 31 were written and byte " +
                                     std::to_string(n) + " may have been too; ";
            EXPECT_NE(said.find(part), std::string::npos) << said;
            EXPECT_NE(told.find("第 " + std::to_string(n) + " 字节可能也已写入"), std::string::npos) << told;
        }
    }
    // A write the adapter refused was not stored, and is not in doubt.
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    a.answer = [](int, const Bytes& m) {
        return m[1] == 0x21 && m[2] == 6 ? Answer::Refuse : Answer::Normal;
    };
    Editor ed;
    const TransferResult r = WriteConfig(ed, *a.port);
    ASSERT_EQ(r.kind, ResultFailure);
    EXPECT_EQ(r.reason.write, (WriteProgress{WriteOutcome::Part, 5, 31, 0, 0}));
    EXPECT_NE(reason_text(r.reason, LanguageEnglish).find("bytes 1–5 of 31 were written; the servo"),
              std::string::npos);
}

// A Read whose block needed a second attempt reads it once more, and a
// block that reads differently the second time is no success.
// Every Read reads the block twice, whatever the first read met; a byte
// that changes between the passes is read again and shown as the servo
// holds it at the end, and one that changes at every read fails the Read.
TEST(ReadConfig, TheBlockIsReadTwiceAndEveryByteMustAgree) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    a.answer = [](int index, const Bytes&) { return index == 10 ? Answer::BadLead : Answer::Normal; };
    Editor ed;
    ConfigBlock got{};
    TransferResult r = ReadConfig(ed, *a.port, &got);
    ASSERT_EQ(r.kind, ResultSuccess) << reason_text(r.reason, LanguageEnglish);
    // The probe, the failed attempt's 9 reads plus the bad one, the second
    // attempt, the pass down.
    EXPECT_EQ(a.of(0x20).size(), 1u + 10 + 31 + 31);
    EXPECT_EQ(got, a.servo);

    // The servo's byte 12 changes as the second pass reads it.
    FakeAdapter b;
    ASSERT_TRUE(b.open());
    int reads_of_12 = 0;
    b.answer = [&](int, const Bytes& m) {
        if (m[1] == 0x20 && m[2] == 12 && ++reads_of_12 == 2) b.servo[12] ^= 0x10;
        return Answer::Normal;
    };
    r = ReadConfig(ed, *b.port, &got);
    ASSERT_EQ(r.kind, ResultSuccess) << english(r);
    EXPECT_EQ(got, b.servo);
    EXPECT_EQ(reads_of_12, 3);
    EXPECT_EQ(b.of(0x20).size(), 1u + 31 + 31 + 2) << "a decoy, then byte 12 again";

    // The servo's byte 12 changes at every read.
    FakeAdapter c;
    ASSERT_TRUE(c.open());
    c.answer = [&](int, const Bytes& m) {
        if (m[1] == 0x20 && m[2] == 12) c.servo[12] = uint8_t(c.servo[12] + 0x11);
        return Answer::Normal;
    };
    Editor before;
    const std::string neutral = before.neutral.text;
    r = ReadConfig(before, *c.port);
    ASSERT_EQ(r.kind, ResultFailure);
    EXPECT_EQ(r.reason.cause, (CommandFailure{FailureCode::ReadsDisagree, Exchange::None, 12}));
    EXPECT_EQ(reason_text(r.reason, LanguageEnglish), "two reads of the servo's block disagreed at byte 12");
    EXPECT_EQ(before.neutral.text, neutral) << "the editor is unchanged";
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// When every attempt fails, the reason names the attempt that got furthest,
// whichever of the three it was: the later ones may only have failed
// because of what happened there.
TEST(Transfers, TheReasonNamesTheAttemptThatGotFurthest) {
    struct Case {
        const char* what;
        uint8_t code;  // the command whose attempts fail: 20 read, 21 write
        FailedStep step;
        CommandFailure cause;
    } cases[] = {
        {"Read", 0x20, FailedStep::ReadBlock, {FailureCode::MalformedReply, Exchange::ReadByte, 20, 0, 0x24}},
        {"Write",
         0x21,
         FailedStep::WriteBlock,
         {FailureCode::MalformedReply, Exchange::WriteByte, 20, 0, 0x24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAdapter a;
        ASSERT_TRUE(a.open());
        // Each attempt starts at byte 1 (the probe reads byte 1 too). The
        // first attempt fails at byte 5, the second at byte 20, the third
        // at byte 2.
        int attempt = c.code == 0x20 ? -1 : 0;
        a.answer = [&](int, const Bytes& m) {
            if (m[1] != c.code) return Answer::Normal;
            if (m[2] == 1) ++attempt;
            // Each attempt fails in its own way, Short, BadLead or Refuse, so the expected cause
            // identifies the attempt as well as the byte. MalformedReply at byte 20 can only come
            // from the second, neither the first nor the last.
            if (attempt == 1 && m[2] == 5) return Answer::Short;
            if (attempt == 2 && m[2] == 20) return Answer::BadLead;
            if (attempt == 3 && m[2] == 2) return Answer::Refuse;
            return Answer::Normal;
        };
        Editor ed;
        const TransferResult r = c.code == 0x20 ? ReadConfig(ed, *a.port) : WriteConfig(ed, *a.port);
        ASSERT_EQ(r.kind, ResultFailure);
        // Makes sure that the third attempt took place; if the Write or Read gave up after the
        // second, the furthest attempt would also be the last and the test would prove nothing.
        EXPECT_EQ(attempt, 3);
        EXPECT_EQ(r.reason.step, c.step);
        EXPECT_EQ(r.reason.cause, c.cause) << english(r);
    }
}

// A reply that misses its wait is never taken for a later request's: the
// next request goes out only once the line has been quiet for the guard
// after it, and the Read then gives the exact block.
TEST(ReadConfig, AReplyThatComesLateIsWaitedOutBeforeTheNextRequest) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    a.keep_time();
    // Request 8 is the first attempt's read of byte 8; its reply comes
    // 150 ms after it, past the 100 ms wait.
    a.faults = [](int index, const Bytes&) {
        return index == 8 ? std::vector<sim::Fault>{{sim::FaultKind::Late, 150}} : std::vector<sim::Fault>{};
    };
    Editor ed;
    ConfigBlock read{};
    const TransferResult r = ReadConfig(ed, *a.port, &read);
    a.stop_time();
    ASSERT_EQ(r.kind, ResultSuccess) << english(r);
    // The Read returns 0 for byte 0, so it is cleared in the copy before comparing. A late reply
    // taken for the next request's would put byte 8's value in another place and show up here.
    ConfigBlock servo = a.servo;
    servo[0] = 0;
    EXPECT_EQ(read, servo);
    // Stops the test before the indexing below if fewer than ten requests arrived.
    ASSERT_GT(a.arrivals.size(), 9u);
    // Request 9 is the first one after the missed reply. Sending it when the 100 ms wait ran out
    // would leave the late reply, due at 150 ms, to be read as its answer.
    EXPECT_GE(a.arrivals[9] - a.arrivals[8], std::chrono::milliseconds(150) + ReplyGuard)
        << "the late reply, then a quiet guard";
    // The probe, 8 reads, then the block twice: the second attempt and the
    // pass down; no attempt more.
    EXPECT_EQ(a.of(0x20).size(), 1u + 8 + 31 + 31);
}

}  // namespace
}  // namespace kelvo
