// The tests' adapter is the simulator's core behind a FakeSerial: what
// reaches the line, and how each of the tests' answers shows.
#include "tests/support/fake_adapter.h"

#include <gtest/gtest.h>

#include "device/commands.h"
#include "link/frame.h"

namespace kelvo {
namespace {

using testing::Bytes;
using testing::FakeAdapter;
using Answer = FakeAdapter::Answer;

// Everything the adapter has put on the line and the port has not read.
Bytes waiting(FakeSerial& device) {
    uint8_t raw[SerialQueueSize];
    // The read fills raw before the vector is built, because arguments are evaluated before the
    // constructor copies the range; the returned count marks where the copy ends.
    return Bytes(raw, raw + device.read(raw, SerialQueueSize));
}

// Callers give the payload alone; the framing around it comes from build_frame, so a comparison
// with this checks the payload's bytes and their order.
Bytes frame_of(int mode, const Bytes& data) {
    uint8_t out[LinkBufferSize];
    return Bytes(out, out + build_frame(mode, data.data(), static_cast<int>(data.size()), out));
}

TEST(FakeAdapter, CanRepliesEchoTheRequestsIdentifierWord) {
    // Two addresses, so that a reply with a fixed identifier word would fail for at least one of
    // them.
    for (uint8_t node : {0x25, 0x7F}) {
        FakeAdapter a;
        a.target.board_row = 2;
        a.target.node_address = node;
        ASSERT_TRUE(a.open());
        const Bytes read1 = {0x22, 0x20, 0x01, 0x00};
        ASSERT_TRUE(a.port->send(read1.data(), 4));
        // In mode 2 the payload opens with the four-byte identifier word, node first and 0x80
        // last; the five-byte reply follows: lead 0x23, the request's code 0x20, status 0x02, the
        // value of byte 1, and 0x00.
        EXPECT_EQ(waiting(*a.device),
                  frame_of(2, {node, 0x00, 0x00, 0x80, 0x23, 0x20, 0x02, a.servo[1], 0x00}))
            << int(node);
        EXPECT_EQ(a.requests, std::vector<Bytes>{read1}) << "recorded without the identifier word";
    }
}

TEST(FakeAdapter, AMessageWithAnotherLeadByteIsRefusedAndNotCarriedOut) {
    FakeAdapter a;
    ASSERT_TRUE(a.open());
    // Only the lead byte is wrong: with 0x22 in its place this is the write of 0x99 to byte 3 that
    // the next test sends.
    const Bytes write3 = {0x21, 0x21, 0x03, 0x99};
    ASSERT_TRUE(a.port->send(write3.data(), 4));
    CommandFailure why;
    EXPECT_FALSE(CheckReply(*a.port, nullptr, &why));
    EXPECT_EQ(why, (CommandFailure{FailureCode::Refused, Exchange::Command}));
    EXPECT_EQ(a.servo[3], ReferenceBlock[3]);
}

TEST(FakeAdapter, EachAnswerIsTheSimulatorsFault) {
    struct Case {
        Answer answer;
        CommandFailure why;  // of the write's CheckReply; code None when accepted
        // A failed CheckReply does not mean an unchanged servo: with Short and BadLead the write
        // is stored and only the reply is spoilt.
        bool carried_out;
    } cases[] = {
        {Answer::Normal, {}, true},
        {Answer::Silent, {FailureCode::NoReply, Exchange::Command}, false},
        {Answer::Refuse, {FailureCode::Refused, Exchange::Command}, false},
        {Answer::Short, {FailureCode::ShortReply, Exchange::Command, 0, 4}, true},
        {Answer::BadLead, {FailureCode::MalformedReply, Exchange::Command, 0, 0, 0x24}, true},
    };
    for (const Case& c : cases) {
        // A new adapter for each case, so a 0x99 stored by one cannot pass for the next one's
        // write.
        FakeAdapter a;
        ASSERT_TRUE(a.open());
        a.answer = [&c](int, const Bytes&) { return c.answer; };
        const Bytes write3 = {0x22, 0x21, 0x03, 0x99};
        ASSERT_TRUE(a.port->send(write3.data(), 4));
        CommandFailure why;
        SCOPED_TRACE(int(c.answer));
        EXPECT_EQ(CheckReply(*a.port, nullptr, &why), !c.why.failed());
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(a.servo[3], c.carried_out ? 0x99 : ReferenceBlock[3]);
    }
}

}  // namespace
}  // namespace kelvo
