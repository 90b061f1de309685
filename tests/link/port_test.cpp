#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "link/frame.h"
#include "link/port.h"
#include "reply_frame.h"
#include "tests/support/fake_serial.h"
#include "tests/support/link_results.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

using testing::no_reply;
using testing::port_closed;
using testing::received;
using testing::reply;

const Bytes kRequest = {0x22, 0x10, 0x00, 0x00};

// A temporary folder with a ports/ subfolder.
struct PortsFolder : testing::TempDir {
    PortsFolder() : TempDir("port") { fs::create_directories(path / "ports"); }
};

class PortTest : public ::testing::Test {
protected:
    PortTest() {
        auto device = std::make_unique<FakeSerial>();
        fake = device.get();
        port = std::make_unique<Port>(target, std::move(device), dir.path);
        // Make COM<n> resolve to the ports/ entry so no real device is involved.
        for (int n = 1; n <= 8; ++n) std::ofstream(dir.path / "ports" / ("COM" + std::to_string(n)));
    }
    void open_port() { ASSERT_TRUE(port->poll_connection()); }

    PortsFolder dir;
    LinkTarget target;
    // Not owned; it points at the device handed to port, so it must not be used once port is gone.
    FakeSerial* fake = nullptr;
    std::unique_ptr<Port> port;
};

// The mapping is not index plus one: board 1 gives mode 3 and board 2 gives mode 2, the CAN
// envelope. Indexes outside 0 to 2 are expected to give 0, meaning no mode.
TEST(LinkMode, BoardRowsMapOutOfOrder) {
    EXPECT_EQ(link_mode_of_board(0), 1);
    EXPECT_EQ(link_mode_of_board(1), 3);
    EXPECT_EQ(link_mode_of_board(2), 2);
    for (int bad : {-1, 3, 255, INT_MAX, INT_MIN}) EXPECT_EQ(link_mode_of_board(bad), 0) << bad;
}

TEST_F(PortTest, OpenPortUsesPortIndexPlusOneAndKeepsTheReason) {
    target.port_row = 7;
    port->set_target(target);
    EXPECT_TRUE(port->open());
    EXPECT_TRUE(port->is_open());
    EXPECT_EQ(fake->last_path(), (dir.path / "ports" / "COM8").string());
    EXPECT_EQ(port->last_open_reason(), OpenError::None);

    port->close();
    fake->refuse_open(OpenError::Busy, "held elsewhere");
    EXPECT_FALSE(port->open());
    EXPECT_FALSE(port->is_open());
    EXPECT_EQ(port->last_open_reason(), OpenError::Busy);
    EXPECT_EQ(port->last_open_message(), "held elsewhere");
    EXPECT_EQ(port->last_open_port().name, "COM8");
    EXPECT_EQ(port->last_open_port().path, (dir.path / "ports" / "COM8").string());
}

TEST_F(PortTest, OutOfRangePortIndexesNeverCrash) {
    for (int index : {-1, 8, 1000, INT_MAX, INT_MIN}) {
        target.port_row = index;
        port->set_target(target);
        EXPECT_NO_FATAL_FAILURE(port->poll_connection());
        port->close();
    }
    target.port_row = INT_MAX;
    port->set_target(target);
    port->open();
    EXPECT_EQ(fake->last_path(), "/dev/ttyUSB2147483647");
}

TEST_F(PortTest, DevicePathOverrideReplacesTheMapping) {
    target.device_path = "/dev/some-adapter";
    port->set_target(target);
    EXPECT_EQ(port->device_path(), "/dev/some-adapter");
    EXPECT_TRUE(port->open());
    EXPECT_EQ(fake->last_path(), "/dev/some-adapter");
    target.device_path.clear();
    port->set_target(target);
    EXPECT_EQ(port->device_path(), (dir.path / "ports" / "COM1").string());
}

TEST(PortConstruction, RefusesToRunWithoutADevice) {
    LinkTarget target;
    EXPECT_THROW(Port(target, nullptr, "/nonexistent"), std::invalid_argument);
}

TEST_F(PortTest, ASuccessfulOpeningForgetsTheLastRefusal) {
    fake->refuse_open(OpenError::PermissionDenied, "Permission denied");
    EXPECT_FALSE(port->open());
    EXPECT_EQ(port->last_open_reason(), OpenError::PermissionDenied);
    fake->plug_in();
    EXPECT_TRUE(port->open());
    EXPECT_EQ(port->last_open_reason(), OpenError::None);
    EXPECT_EQ(port->last_open_message(), "");
    EXPECT_EQ(port->last_open_port().path, "");
}

TEST_F(PortTest, ClosePortClearsLinkConfirmed) {
    port->close();  // closed: nothing happens
    EXPECT_EQ(fake->close_count(), 0);
    open_port();
    port->confirm_link();
    port->close();
    EXPECT_FALSE(port->is_open());
    EXPECT_FALSE(port->link_confirmed());
    EXPECT_FALSE(fake->is_open());
}

TEST_F(PortTest, LinkOperationsRefuseAClosedPort) {
    fake->feed(reply(1, kRequest));
    uint8_t buffer[8];
    EXPECT_FALSE(port->send(kRequest.data(), 4));
    EXPECT_EQ(port->receive(buffer, 8), port_closed);
    EXPECT_TRUE(fake->writes().empty());
    EXPECT_EQ(fake->bytes_waiting(), static_cast<int>(reply(1, kRequest).size())) << "nothing read";
    EXPECT_EQ(fake->drain_count(), 0);
}

TEST_F(PortTest, EachMessageUsesTheBoardModeOfThatMoment) {
    open_port();
    target.node_address = 0x25;
    port->set_target(target);
    const std::vector<Bytes> expected = {
        {0xFE, 0xAC, 0x01, 0x04, 0x22, 0x10, 0x00, 0x00, 0x32, 0x0A},
        {0xFE, 0xAC, 0x03, 0x04, 0x22, 0x10, 0x00, 0x00, 0x32, 0x0A},
        {0xFE, 0xAC, 0x02, 0x08, 0x25, 0x00, 0x00, 0x80, 0x22, 0x10, 0x00, 0x00, 0xD7, 0x0A},
    };
    for (int board = 0; board < 3; ++board) {
        target.board_row = board;
        port->set_target(target);
        EXPECT_TRUE(port->send(kRequest.data(), 4)) << board;
    }
    EXPECT_EQ(fake->writes(), expected);
    EXPECT_TRUE(port->is_open()) << "a board change leaves the port open";
    // send drains earlier output before each message, send_frame after it.
    EXPECT_EQ(fake->drain_count(), 6);
}

TEST_F(PortTest, CanSendRefusesMessagesTheEnvelopeCannotHold) {
    open_port();
    target.board_row = 2;
    port->set_target(target);
    const Bytes init(37, 0x5A);
    EXPECT_FALSE(port->send_on_board(init.data(), 37));
    EXPECT_FALSE(port->send_on_board(init.data(), 9));
    EXPECT_FALSE(port->send(init.data(), 37));
    EXPECT_TRUE(fake->writes().empty());
    EXPECT_TRUE(port->send_on_board(init.data(), 8));
    EXPECT_EQ(fake->written().size(), 18u);

    // Outside CAN the initialisation message travels as a 43-byte frame.
    target.board_row = 0;
    port->set_target(target);
    fake->clear_written();
    EXPECT_TRUE(port->send(init.data(), 37));
    EXPECT_EQ(fake->written().size(), 43u);
}

TEST_F(PortTest, BoardIndexWithoutModeSendsNothing) {
    open_port();
    fake->feed(reply(1, kRequest));
    for (int board : {-1, 3, 99}) {
        target.board_row = board;
        port->set_target(target);
        EXPECT_EQ(port->link_mode(), 0);
        EXPECT_FALSE(port->send(kRequest.data(), 4)) << board;
        uint8_t buffer[8];
        EXPECT_EQ(port->receive_on_board(buffer, 8), no_reply);
    }
    EXPECT_TRUE(fake->writes().empty());
    EXPECT_EQ(fake->purge_input_count(), 0);
}

TEST_F(PortTest, LinkSendFailsWhenEarlierOutputCannotDrain) {
    open_port();
    fake->set_drain_fails(true);
    EXPECT_FALSE(port->send(kRequest.data(), 4));
    EXPECT_TRUE(fake->writes().empty());
    EXPECT_TRUE(port->is_open()) << "a failed send leaves the port open";
}

TEST_F(PortTest, ModeReceiveUnwrapsCanReplies) {
    open_port();
    target.board_row = 2;
    port->set_target(target);
    struct Case {
        const char* what;
        Bytes data;
        int capacity;
        bool replied;
        Bytes payload;
    } cases[] = {
        {"identifier word ignored", {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5}, 5, true, {1, 2, 3, 4, 5}},
        {"14 data bytes: at most 8 come out",
         {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         20,
         true,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"capacity below the payload", {0, 0, 0, 0, 1, 2, 3, 4, 5}, 2, true, {1, 2}},
        {"identifier word only", {0x25, 0, 0, 0x80}, 8, true, {}},
        {"three data bytes", {0x25, 0, 0}, 8, false, {}},
        {"one data byte", {0x25}, 8, false, {}},
    };
    for (const auto& c : cases) {
        fake->purge_input();
        fake->feed(reply(2, c.data));
        uint8_t buffer[20] = {};
        const ReceiveResult r = port->receive_on_board(buffer, c.capacity);
        EXPECT_EQ(r.received(), c.replied) << c.what;
        EXPECT_EQ(Bytes(buffer, buffer + r.count), c.payload) << c.what;
    }
}

TEST_F(PortTest, LinkReceiveReturnsPayloadOrNoReply) {
    open_port();
    uint8_t buffer[8] = {};
    fake->feed(reply(1, {0x01, 0x5A}));
    EXPECT_EQ(port->receive(buffer, 8), received(2));
    EXPECT_EQ(buffer[1], 0x5A);
    fake->feed(reply(3, {0x01, 0x5A}));  // wrong mode for "PWM config"
    EXPECT_EQ(port->receive(buffer, 8), no_reply);
    EXPECT_EQ(port->receive(buffer, 8), no_reply);  // silence
}

// A reply is waited for 100 ms, no less and not much more: one that comes
// 30 ms after the wait began is taken, one that comes after 115 ms is not,
// and silence ends the wait once the 100 ms are up.
TEST_F(PortTest, AReplyIsWaitedForOneHundredMilliseconds) {
    open_port();
    struct Case {
        int reply_after_ms;  // -1: none
        int received;
    } cases[] = {{30, 1}, {115, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply_after_ms);
        fake->purge_input();
        const auto start = std::chrono::steady_clock::now();
        std::thread adapter([&] {
            if (c.reply_after_ms < 0) return;
            std::this_thread::sleep_until(start + std::chrono::milliseconds(c.reply_after_ms));
            fake->feed(reply(1, {0x5A}));
        });
        uint8_t buffer[4] = {};
        const int n = port->receive(buffer, 4).count;
        const auto waited = std::chrono::steady_clock::now() - start;
        adapter.join();
        EXPECT_EQ(n, c.received);
        if (c.received == 0) {
            EXPECT_GE(waited, std::chrono::milliseconds(100));
            EXPECT_LT(waited, std::chrono::milliseconds(200)) << "no longer than the wait";
        }
    }
}

TEST_F(PortTest, ResponderDrivesARequestReplyExchange) {
    open_port();
    fake->set_responder([](FakeSerial& dev, const Bytes& request) {
        // Echo the request's first data byte back as a one-byte reply.
        dev.feed(reply(request[2], {request[4]}));
    });
    target.board_row = 1;
    port->set_target(target);
    uint8_t buffer[4] = {};
    ASSERT_TRUE(port->send(kRequest.data(), 4));
    EXPECT_EQ(port->receive(buffer, 4), received(1));
    EXPECT_EQ(buffer[0], 0x22);
}

}  // namespace
}  // namespace kelvo
