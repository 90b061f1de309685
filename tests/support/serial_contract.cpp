#include "tests/support/serial_contract.h"

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "link/frame.h"

namespace kelvo::testing {

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int Pwm = 1;
const uint8_t StatusCommand[4] = {0x22, 0x10, 0x00, 0x00};
constexpr int CommandReplyData = 5;  // the adapter's reply to every command

// Sends one status request in the PWM board's frame; false when the device
// did not take all of it.
bool send_status(SerialDevice& dev) {
    uint8_t frame[LinkBufferSize];
    const int n = build_frame(Pwm, StatusCommand, sizeof StatusCommand, frame);
    return dev.write(frame, n) == n && dev.drain();
}

// The bytes of one reply frame (its length from its count byte), waiting at
// most timeout for all of them.
Bytes receive_frame(SerialDevice& dev, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
    Bytes out;
    const auto deadline = Clock::now() + timeout;
    size_t want = 4;
    while (out.size() < want && dev.wait_for_input(deadline)) {
        uint8_t buf[64];
        const int n = dev.read(buf, int(std::min(sizeof buf, want - out.size())));
        out.insert(out.end(), buf, buf + n);
        if (out.size() >= 4) want = size_t(out[3]) + FrameOverhead;
    }
    return out;
}

// The data bytes of a reply frame, or -1 when the bytes are not one.
int reply_data(const Bytes& frame) {
    uint8_t data[LinkBufferSize];
    const FrameResult r = parse_frame(Pwm, frame.data(), int(frame.size()), sizeof data, data);
    return r.taken() ? r.count : -1;
}

// Runs what on a thread of its own; true when it ended within limit. One that
// did not is left running, so what it uses must be left alive too.
bool ends_within(std::chrono::milliseconds limit, std::function<void()> what) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread([done, what = std::move(what)] {
        what();
        done->set_value();
    }).detach();
    return ended.wait_for(limit) == std::future_status::ready;
}

}  // namespace

std::string contract_target_name(const ::testing::TestParamInfo<SerialContractTarget>& info) {
    return info.param.name;
}

void SerialContract::SetUp() {
    std::string why_not;
    port_ = GetParam().port(why_not);
    if (port_.empty()) GTEST_SKIP() << why_not;
    dev_ = GetParam().make_device();
    const OpenResult r = dev_->open(port_);
    ASSERT_TRUE(r.ok()) << port_ << ": " << r.message;
}

TEST_P(SerialContract, ARequestAndItsReplyCrossThePortWhole) {
    EXPECT_TRUE(dev_->is_open());
    EXPECT_FALSE(dev_->gone());
    ASSERT_TRUE(send_status(*dev_));
    const Bytes frame = receive_frame(*dev_);
    EXPECT_EQ(reply_data(frame), CommandReplyData) << "got " << frame.size() << " bytes";
    EXPECT_EQ(dev_->bytes_waiting(), 0);
}

TEST_P(SerialContract, RequestAfterRequestEachGetsItsReplyPromptly) {
    for (int i = 0; i < 40; ++i) {
        const auto start = Clock::now();
        ASSERT_TRUE(send_status(*dev_)) << "request " << i;
        const Bytes frame = receive_frame(*dev_);
        ASSERT_EQ(reply_data(frame), CommandReplyData) << "request " << i;
        // The protocol gives a reply 100 ms; the port must not eat them.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100)) << "request " << i;
    }
}

TEST_P(SerialContract, PurgingInputDropsAReplyAlreadyReceived) {
    ASSERT_TRUE(send_status(*dev_));
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (dev_->bytes_waiting() < CommandReplyData + FrameOverhead && Clock::now() < deadline)
        dev_->wait_for_input(Clock::now() + std::chrono::milliseconds(20));
    ASSERT_EQ(dev_->bytes_waiting(), CommandReplyData + FrameOverhead);
    dev_->purge_input();
    EXPECT_EQ(dev_->bytes_waiting(), 0);
    uint8_t b = 0;
    EXPECT_EQ(dev_->read(&b, 1), 0);
    // The next reply arrives clean, with nothing of the first before it.
    ASSERT_TRUE(send_status(*dev_));
    EXPECT_EQ(reply_data(receive_frame(*dev_)), CommandReplyData);
}

TEST_P(SerialContract, TheOutputQueueTakesAtMostItsSizeAndDrainsInTime) {
    const std::vector<uint8_t> filler(SerialQueueSize + 1000, 0x00);
    const int taken = dev_->write(filler.data(), int(filler.size()));
    EXPECT_GT(taken, 0);
    EXPECT_LE(taken, SerialQueueSize);
    dev_->purge_output();
    const auto start = Clock::now();
    dev_->drain();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    // Whatever of the filler went out, the adapter drops it as garbage and
    // then answers again.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    dev_->purge_input();
    ASSERT_TRUE(send_status(*dev_));
    EXPECT_EQ(reply_data(receive_frame(*dev_)), CommandReplyData);
}

TEST_P(SerialContract, WaitingForInputEndsAtItsDeadline) {
    const auto start = Clock::now();
    EXPECT_FALSE(dev_->wait_for_input(start + std::chrono::milliseconds(50)));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(45));
    EXPECT_LT(took, std::chrono::milliseconds(500));
}

TEST_P(SerialContract, ClosingStopsEverythingAndTheSamePortOpensAgain) {
    dev_->close();
    EXPECT_FALSE(dev_->is_open());
    const uint8_t b = 0x22;
    EXPECT_EQ(dev_->write(&b, 1), 0);
    EXPECT_FALSE(dev_->drain());
    EXPECT_FALSE(dev_->wait_for_input(Clock::now() + std::chrono::milliseconds(10)));
    dev_->close();  // a second close is harmless

    const OpenResult again = dev_->open(port_);
    ASSERT_TRUE(again.ok()) << again.message;
    ASSERT_TRUE(send_status(*dev_));
    EXPECT_EQ(reply_data(receive_frame(*dev_)), CommandReplyData);
}

TEST_P(SerialContract, AMissingPortSaysSo) {
    std::unique_ptr<SerialDevice> other = GetParam().make_device();
    const OpenResult r = other->open(GetParam().missing_port);
    EXPECT_EQ(r.error, OpenError::NoSuchDevice) << r.message;
    EXPECT_FALSE(r.message.empty());
    EXPECT_FALSE(other->is_open());
}

TEST_P(SerialContract, ASecondOpenerIsRefusedAsBusy) {
    if (!GetParam().exclusivity_untestable.empty()) GTEST_SKIP() << GetParam().exclusivity_untestable;
    std::unique_ptr<SerialDevice> other = GetParam().make_device();
    const OpenResult r = other->open(port_);
    EXPECT_EQ(r.error, OpenError::Busy) << r.message;
    EXPECT_FALSE(other->is_open());
    // The first opener is not disturbed.
    ASSERT_TRUE(send_status(*dev_));
    EXPECT_EQ(reply_data(receive_frame(*dev_)), CommandReplyData);
}

std::string stuck_target_name(const ::testing::TestParamInfo<StuckPortTarget>& info) {
    return info.param.name;
}

TEST_P(StuckPort, NothingWaitsForeverAndClosingEndsInTime) {
    std::string why_not;
    const std::string port = GetParam().port(why_not);
    if (port.empty()) GTEST_SKIP() << why_not;
    // About two seconds of the device's own limits, and room for a loaded machine.
    constexpr auto Limit = std::chrono::milliseconds(4000);
    std::unique_ptr<SerialDevice> dev = GetParam().make_device();
    // Twice: closing must also leave the device fit to open again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const OpenResult r = dev->open(port);
        ASSERT_TRUE(r.ok()) << port << ": " << r.message;
        uint8_t frame[LinkBufferSize];
        const int n = build_frame(Pwm, StatusCommand, sizeof StatusCommand, frame);
        EXPECT_EQ(dev->write(frame, n), n);
        SerialDevice& d = *dev;
        bool drained = true;
        if (!ends_within(Limit, [&d, &drained] { drained = d.drain(); })) {
            ADD_FAILURE() << "drain did not return";
            (void)dev.release();  // still in use by the thread left waiting
            return;
        }
        (void)drained;  // whether the request went out is the driver's affair
        const auto start = Clock::now();
        EXPECT_FALSE(dev->wait_for_input(start + std::chrono::milliseconds(100)));
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
        EXPECT_TRUE(receive_frame(*dev, std::chrono::milliseconds(100)).empty());
        if (!ends_within(Limit, [&d] { d.close(); })) {
            ADD_FAILURE() << "close did not return within " << Limit.count() << " ms";
            (void)dev.release();
            return;
        }
        EXPECT_FALSE(dev->is_open());
        EXPECT_EQ(dev->write(frame, n), 0);
    }
    // Destroyed while open, as when the program ends.
    ASSERT_TRUE(dev->open(port).ok());
    SerialDevice* left = dev.release();
    EXPECT_TRUE(ends_within(Limit, [left] { delete left; })) << "the device's end did not return";
}

}  // namespace kelvo::testing
