#include "link/traced_serial.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/port.h"
#include "tests/support/fake_adapter.h"
#include "tests/support/fake_serial.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;

struct Told {
    TraceEvent event;
    Bytes data;
    std::string text;
    bool operator==(const Told&) const = default;
};

// A FakeSerial behind a TracedSerial that writes down what it is told.
struct Traced {
    Traced() {
        auto inner = std::make_unique<FakeSerial>();
        fake = inner.get();
        device = std::make_unique<TracedSerial>(
            std::move(inner), [this](TraceEvent e, const uint8_t* data, int count, const std::string& text) {
                told.push_back({e, Bytes(data, data + count), text});
            });
    }
    FakeSerial* fake = nullptr;
    std::unique_ptr<TracedSerial> device;
    std::vector<Told> told;
};

TEST(TracedSerial, TellsOfEveryByteAndPassesEveryCallOn) {
    Traced t;
    ASSERT_TRUE(t.device->open("/dev/ttyUSB0").ok());
    EXPECT_TRUE(t.device->is_open());
    const uint8_t frame[] = {0xFE, 0xAC, 0x01, 0x04, 0x22, 0x10, 0x00, 0x00, 0x32, 0x0A};
    EXPECT_EQ(t.device->write(frame, 10), 10);
    EXPECT_EQ(t.fake->written(), Bytes(frame, frame + 10));

    // A device that takes only part of a write: the part is told, and how
    // much of the frame it was.
    t.fake->set_write_limit(4);
    EXPECT_EQ(t.device->write(frame, 10), 4);
    t.fake->set_write_limit(-1);

    t.fake->feed({0xFE, 0xAC, 0x01});
    EXPECT_EQ(t.device->bytes_waiting(), 3);
    uint8_t got[8] = {};
    EXPECT_EQ(t.device->read(got, 2), 2);
    EXPECT_EQ(t.device->read(got, 8), 1);
    EXPECT_EQ(got[0], 0x01);
    EXPECT_EQ(t.device->read(got, 8), 0) << "nothing waiting: nothing told";

    // Bytes that arrived but are purged unread are told as discarded, and
    // the purge still reaches the device.
    t.fake->feed({0x23, 0x10});
    const int purges = t.fake->purge_input_count();
    t.device->purge_input();
    EXPECT_EQ(t.device->bytes_waiting(), 0);
    EXPECT_EQ(t.fake->purge_input_count(), purges + 1);
    t.device->purge_input();  // nothing waiting: nothing told

    t.device->close();
    t.device->close();  // closed already: nothing told
    EXPECT_FALSE(t.device->is_open());
    EXPECT_EQ(t.fake->close_count(), 1);

    const std::vector<Told> expected = {
        {TraceEvent::Opened, {}, "/dev/ttyUSB0"},
        {TraceEvent::Sent, Bytes(frame, frame + 10), ""},
        {TraceEvent::Sent, Bytes(frame, frame + 4), "took 4 of 10"},
        {TraceEvent::Received, {0xFE, 0xAC}, ""},
        {TraceEvent::Received, {0x01}, ""},
        {TraceEvent::Discarded, {0x23, 0x10}, ""},
        {TraceEvent::Closed, {}, ""},
    };
    EXPECT_EQ(t.told, expected);
}

TEST(TracedSerial, AFailedOpenIsNotTold) {
    Traced t;
    t.fake->refuse_open(OpenError::Busy);
    const OpenResult r = t.device->open("/dev/ttyUSB0");
    EXPECT_EQ(r.error, OpenError::Busy);
    EXPECT_EQ(r.message, "refused by the test");
    EXPECT_TRUE(t.told.empty());
}

// Exchanges through a traced device send the same frames as through the
// device itself, and the trace holds exactly those frames and the replies.
TEST(TracedSerial, ATracedPortSendsTheSameFrames) {
    const std::vector<Bytes> messages = {
        {0x22, 0x20, 0x01, 0x00}, {0x22, 0x32, 0x00, 0x00}, {0x22, 0x20, 0x1F, 0x00}};
    const auto exchange = [&](Port& port) {
        std::vector<Bytes> replies;
        for (const Bytes& m : messages) {
            EXPECT_TRUE(port.send(m.data(), int(m.size())));
            uint8_t reply[8] = {};
            const int n = port.receive(reply, sizeof reply).count;
            replies.emplace_back(reply, reply + n);
        }
        return replies;
    };
    testing::FakeAdapter plain;
    ASSERT_TRUE(plain.open());
    const std::vector<Bytes> plain_replies = exchange(*plain.port);

    auto inner = std::make_unique<FakeSerial>();
    FakeSerial* fake = inner.get();
    std::vector<Bytes> sent, received;
    auto traced = std::make_unique<TracedSerial>(
        std::move(inner), [&](TraceEvent e, const uint8_t* data, int count, const std::string&) {
            if (e == TraceEvent::Sent) sent.emplace_back(data, data + count);
            if (e == TraceEvent::Received) received.emplace_back(data, data + count);
        });
    testing::SimulatedAdapter adapter;
    adapter.attach(*fake);
    Port port(LinkTarget{}, std::move(traced), "/nonexistent");
    ASSERT_TRUE(port.poll_connection());
    EXPECT_EQ(exchange(port), plain_replies);

    EXPECT_EQ(fake->writes(), plain.device->writes());
    EXPECT_EQ(sent, plain.device->writes());
    // Each reply frame as it came: FE AC 01 05, the 5-byte message, the
    // checksum and 0A.
    ASSERT_EQ(received.size(), messages.size());
    for (size_t i = 0; i < received.size(); ++i) {
        ASSERT_EQ(received[i].size(), 11u);
        EXPECT_EQ(Bytes(received[i].begin(), received[i].begin() + 4), (Bytes{0xFE, 0xAC, 0x01, 0x05}));
        EXPECT_EQ(Bytes(received[i].begin() + 4, received[i].begin() + 9), plain_replies[i]);
        EXPECT_EQ(received[i][10], 0x0A);
    }
}

}  // namespace
}  // namespace kelvo
