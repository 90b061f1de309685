#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/frame.h"
#include "link/frame_link.h"
#include "link/port.h"
#include "link/posix_serial.h"
#include "reply_frame.h"
#include "tests/support/link_results.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A pseudo-terminal; the test plays the adapter on the master side.
struct Pty {
    Pty() {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
        path = name;
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        close_slave();
        close_master();
    }
    bool ok() const { return master >= 0 && !path.empty(); }
    // The test's own slave descriptor only keeps the pty alive until the
    // device has opened it.
    void close_slave() {
        if (slave >= 0) ::close(slave);
        slave = -1;
    }
    void close_master() {
        if (master >= 0) ::close(master);
        master = -1;
    }
    void send(const Bytes& bytes) const {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else {
                struct pollfd p = {master, POLLOUT, 0};
                if (::poll(&p, 1, 2000) <= 0) return;
            }
        }
    }
    // Reads up to count bytes, waiting at most timeout for each piece.
    Bytes receive(size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) const {
        Bytes out;
        uint8_t buf[4096];
        while (out.size() < count) {
            struct pollfd p = {master, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) break;
            ssize_t n = ::read(master, buf, std::min(sizeof buf, count - out.size()));
            if (n <= 0) break;
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }
    int master = -1;
    int slave = -1;
    std::string path;
};

using testing::reply;

Bytes read_all(SerialDevice& dev, size_t count) {
    Bytes out;
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (out.size() < count && dev.wait_for_input(deadline)) {
        uint8_t buf[SerialQueueSize];
        const int n = dev.read(buf, static_cast<int>(std::min(sizeof buf, count - out.size())));
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

class PosixSerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok()) << "no pseudo-terminal available";
        const OpenResult r = dev.open(pty.path);
        ASSERT_TRUE(r.ok()) << r.message;
    }
    Pty pty;
    PosixSerial dev;
};

TEST_F(PosixSerialTest, OpensRaw115200AndMovesBytesBothWays) {
    EXPECT_TRUE(dev.is_open());
    EXPECT_FALSE(dev.gone());
    EXPECT_EQ(dev.path(), pty.path);

    struct termios tio {};
    ASSERT_EQ(::tcgetattr(pty.slave, &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B115200));
    EXPECT_EQ(::cfgetispeed(&tio), static_cast<speed_t>(B115200));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);

    // Bytes that a terminal would otherwise translate pass unchanged.
    const Bytes request = {0xFE, 0xAC, 0x01, 0x03, 0x0D, 0x0A, 0x03, 0x1A, 0x0A};
    EXPECT_EQ(dev.write(request.data(), static_cast<int>(request.size())), 9);
    EXPECT_TRUE(dev.drain());
    EXPECT_EQ(pty.receive(request.size()), request);

    const Bytes answer = {0x11, 0x0D, 0x0A, 0x13, 0x03, 0x7F, 0xFF};
    pty.send(answer);
    EXPECT_EQ(read_all(dev, answer.size()), answer);
    EXPECT_EQ(dev.bytes_waiting(), 0);

    dev.close();
    EXPECT_FALSE(dev.is_open());
    EXPECT_EQ(dev.write(request.data(), 9), 0);
    EXPECT_FALSE(dev.drain());
    EXPECT_FALSE(dev.wait_for_input(Clock::now() + std::chrono::seconds(5)));
    // Closing gives the port up completely: it opens again.
    EXPECT_TRUE(dev.open(pty.path).ok());
}

TEST_F(PosixSerialTest, SecondOpenerIsRefusedAsBusy) {
    PosixSerial other;
    const OpenResult r = other.open(pty.path);
    EXPECT_EQ(r.error, OpenError::Busy) << r.message;
    EXPECT_FALSE(other.is_open());
    dev.close();
    EXPECT_TRUE(other.open(pty.path).ok()) << "free again once the first one closed";
}

TEST(PosixSerialOpen, ReasonsForFailure) {
    PosixSerial dev;
    OpenResult r = dev.open("/nonexistent/kelvo/ttyUSB0");
    EXPECT_EQ(r.error, OpenError::NoSuchDevice);
    EXPECT_FALSE(r.message.empty());
    EXPECT_FALSE(dev.is_open());

    testing::TempDir dir("notatty");
    const std::string plain = dir / "plain-file";
    std::ofstream(plain).put('x');
    r = dev.open(plain);
    EXPECT_EQ(r.error, OpenError::Other) << "a plain file is no serial device";
    EXPECT_FALSE(dev.is_open());

    if (::geteuid() != 0) {
        ::chmod(plain.c_str(), 0);
        r = dev.open(plain);
        EXPECT_EQ(r.error, OpenError::PermissionDenied);
        EXPECT_NE(r.message.find("group"), std::string::npos) << r.message;
    }
}

TEST_F(PosixSerialTest, PurgeDropsEverythingReceivedBefore) {
    pty.send({1, 2, 3, 4, 5});
    ASSERT_TRUE(dev.wait_for_input(Clock::now() + std::chrono::seconds(2)));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the rest arrive
    dev.purge_input();
    EXPECT_EQ(dev.bytes_waiting(), 0);
    pty.send({9, 8});
    EXPECT_EQ(read_all(dev, 2), (Bytes{9, 8}));
}

// A purge says how much it threw away: the queue and what the driver still
// held, which the reader had not moved yet (here the queue is full, so the
// rest waits in the driver).
TEST_F(PosixSerialTest, ACountingPurgeCountsWhatTheDriverStillHeld) {
    EXPECT_EQ(dev.purge_input_counting(), 0);
    const Bytes data(SerialQueueSize + 300, 0x5A);
    pty.send(data);
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (dev.bytes_waiting() < SerialQueueSize && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(dev.bytes_waiting(), SerialQueueSize);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(dev.purge_input_counting(), int(data.size()));
    EXPECT_EQ(dev.bytes_waiting(), 0);
    pty.send({9, 8});
    EXPECT_EQ(read_all(dev, 2), (Bytes{9, 8})) << "nothing of the old input is left";
}

TEST_F(PosixSerialTest, WriteTakesAtMostTheQueueSize) {
    const Bytes big(SerialQueueSize + 1000, 0x55);
    EXPECT_EQ(dev.write(big.data(), static_cast<int>(big.size())), SerialQueueSize);
    EXPECT_EQ(dev.write(big.data(), 0), 0);
    EXPECT_EQ(pty.receive(SerialQueueSize).size(), static_cast<size_t>(SerialQueueSize));
}

TEST_F(PosixSerialTest, NothingIsLostWhenTheInputRingFills) {
    Bytes data(SerialQueueSize + 3000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    std::thread peer([&] { pty.send(data); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(dev.bytes_waiting(), SerialQueueSize);
    EXPECT_EQ(read_all(dev, data.size()), data);
    peer.join();
}

TEST_F(PosixSerialTest, DrainIsBoundedWhenThePeerStopsReading) {
    const Bytes block(SerialQueueSize, 0xA5);
    bool drained = true;
    size_t queued = 0;
    const auto start = Clock::now();
    // Fill the pseudo-terminal until it stops taking bytes.
    for (int i = 0; i < 64 && drained; ++i) {
        queued += static_cast<size_t>(dev.write(block.data(), static_cast<int>(block.size())));
        drained = dev.drain();
    }
    const auto elapsed = Clock::now() - start;
    ASSERT_FALSE(drained) << "the pseudo-terminal never filled";
    EXPECT_LT(elapsed, std::chrono::seconds(10));
    EXPECT_FALSE(dev.gone()) << "a stalled peer is not a gone device";

    // Once the peer reads again, the output goes out.
    std::thread peer([&] { pty.receive(queued, std::chrono::milliseconds(3000)); });
    bool later = false;
    for (int i = 0; i < 5 && !later; ++i) later = dev.drain();
    EXPECT_TRUE(later);
    peer.join();
}

TEST_F(PosixSerialTest, PurgeOutputDropsUnsentBytes) {
    const Bytes block(SerialQueueSize, 0x11);
    // Fill the terminal so the queue cannot empty, then purge it.
    for (int i = 0; i < 64; ++i) {
        dev.write(block.data(), static_cast<int>(block.size()));
        if (!dev.drain()) break;
    }
    dev.purge_output();
    const auto start = Clock::now();
    EXPECT_TRUE(dev.drain());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST_F(PosixSerialTest, PeerClosingMidExchangeFailsQuicklyAndReportsGone) {
    pty.close_slave();
    FrameLink link(dev);
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pty.close_master();
    });
    const uint8_t message[] = {0x22, 0x10, 0x00, 0x00};
    ASSERT_TRUE(link.send_frame(1, message, 4));
    uint8_t dest[8];
    const auto start = Clock::now();
    EXPECT_EQ(link.poll_frame(1, dest, 8, 20000), testing::timed_out);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    peer.join();
    EXPECT_TRUE(dev.gone());
    EXPECT_EQ(dev.write(message, 4), 0);
    EXPECT_FALSE(dev.drain());
    EXPECT_FALSE(link.send_frame(1, message, 4));
    dev.close();
    EXPECT_FALSE(dev.gone());
}

TEST(PosixPort, RequestAndReplyOverAPseudoTerminal) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    LinkTarget target;
    target.device_path = pty.path;
    Port port(target, std::make_unique<PosixSerial>(), "/nonexistent");
    ASSERT_TRUE(port.poll_connection()) << port.last_open_message();
    pty.close_slave();

    const Bytes request = {0x22, 0x10, 0x00, 0x00};
    // The adapter answers each request in two pieces.
    std::thread adapter([&] {
        const Bytes got = pty.receive(10);
        if (got.size() != 10) return;
        const Bytes answer = reply(got[2], {0x01, 0x42});
        pty.send(Bytes(answer.begin(), answer.begin() + 3));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pty.send(Bytes(answer.begin() + 3, answer.end()));
    });
    ASSERT_TRUE(port.send(request.data(), 4));
    uint8_t buffer[4] = {};
    EXPECT_EQ(port.receive(buffer, 4), testing::received(2));
    EXPECT_EQ(buffer[1], 0x42);
    adapter.join();
}

// The link's view of a device, telling other threads how many bytes the
// link has taken so far.
class WatchedDevice final : public SerialDevice {
public:
    explicit WatchedDevice(SerialDevice& inner) : inner_(inner) {}
    OpenResult open(const std::string& path) override { return inner_.open(path); }
    void close() override { inner_.close(); }
    bool is_open() const override { return inner_.is_open(); }
    int write(const uint8_t* d, int n) override { return inner_.write(d, n); }
    int read(uint8_t* d, int n) override {
        const int got = inner_.read(d, n);
        if (got > 0) taken += got;
        return got;
    }
    int bytes_waiting() const override { return inner_.bytes_waiting(); }
    void purge_input() override { inner_.purge_input(); }
    void purge_output() override { inner_.purge_output(); }
    bool drain() override { return inner_.drain(); }
    bool wait_for_input(Clock::time_point deadline) override { return inner_.wait_for_input(deadline); }
    bool gone() const override { return inner_.gone(); }
    std::atomic<int> taken{0};

private:
    SerialDevice& inner_;
};

TEST_F(PosixSerialTest, AStrayFeBeforeEachReplyDoesNotLoseTheReply) {
    pty.close_slave();
    WatchedDevice watched(dev);
    FrameLink link(watched);
    constexpr int Exchanges = 5;
    const Bytes request = {0x22, 0x20, 0x05, 0x00};
    // The peer answers every request with a lone FE and, 4 ms later, the
    // reply. It waits until the link has taken the FE by itself, so that the
    // test does not hang on how the threads happen to be scheduled: a FE that
    // arrives in one read with the reply still rejects that read.
    std::thread adapter([&] {
        for (int i = 0; i < Exchanges; ++i) {
            if (pty.receive(10).size() != 10) return;
            const int before = watched.taken.load();
            pty.send({0xFE});
            const auto deadline = Clock::now() + std::chrono::seconds(2);
            while (watched.taken.load() == before && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            pty.send(reply(1, {0x23, 0x20, 0x02, uint8_t(0x40 + i), 0x00}));
        }
    });
    for (int i = 0; i < Exchanges; ++i) {
        ASSERT_TRUE(link.send_frame(1, request.data(), 4));
        uint8_t dest[8] = {};
        EXPECT_EQ(link.poll_frame(1, dest, 8, 2000), testing::taken(5)) << "exchange " << i;
        EXPECT_EQ(dest[3], 0x40 + i) << "exchange " << i;
    }
    adapter.join();
}

TEST(PosixPort, UnpluggedAdapterClosesThePortAndComesBack) {
    const testing::TempDir dir("ports");
    fs::create_directories(dir / "ports");
    auto first = std::make_unique<Pty>();
    ASSERT_TRUE(first->ok());
    fs::create_symlink(first->path, dir / "ports" / "COM2");

    LinkTarget target;
    target.port_row = 1;
    Port port(target, std::make_unique<PosixSerial>(), dir.path);
    ASSERT_TRUE(port.poll_connection()) << port.last_open_message();
    first->close_slave();

    // A second program cannot take the same port.
    {
        Port other(target, std::make_unique<PosixSerial>(), dir.path);
        EXPECT_FALSE(other.open());
        EXPECT_EQ(other.last_open_reason(), OpenError::Busy) << other.last_open_message();
    }

    // Unplugged: the terminal goes, and its device file with it. The kernel
    // may hand its /dev/pts number to another program at once, so the COM
    // name is pointed where no device can turn up, as a /dev/serial/by-id
    // link is left dangling by a real adapter.
    port.confirm_link();
    fs::remove(dir / "ports" / "COM2");
    fs::create_symlink(dir / "unplugged-adapter", dir / "ports" / "COM2");
    first.reset();
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (!port.device().gone() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(port.poll_connection());
    EXPECT_FALSE(port.is_open());
    EXPECT_FALSE(port.link_confirmed());
    EXPECT_FALSE(port.poll_connection());
    EXPECT_EQ(port.last_open_reason(), OpenError::NoSuchDevice) << port.last_open_message();

    // Plugged in again (here: a new terminal behind the same COM name).
    Pty second;
    ASSERT_TRUE(second.ok());
    fs::remove(dir / "ports" / "COM2");
    fs::create_symlink(second.path, dir / "ports" / "COM2");
    EXPECT_TRUE(port.poll_connection()) << port.last_open_message();
    port.close();
}

}  // namespace
}  // namespace kelvo
