/*
 * Answers framed servo requests on the master side of a pseudo-terminal, from one thread that
 * lives between start() and stop(). run() gathers bytes in pending_ and cuts checked requests out
 * of them, answer() passes each to carry_out(), which reads or changes block_, and then decides
 * whether the right reply or an old one goes out. The block is changed before that choice, so an
 * old reply misreports a request that was still carried out. The mutex covers block_ alone; the
 * reply history and random state belong to the thread while it runs.
 */
#include "tests/integration/old_value_adapter.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelvo::test {

namespace {

// The line's frame, as this adapter reads and writes it:
//   FE AC mode N data[N] sum 0A, sum the low byte of the data's sum.
constexpr uint8_t Head1 = 0xFE;
constexpr uint8_t Head2 = 0xAC;
constexpr uint8_t End = 0x0A;
constexpr uint8_t CanMode = 2;  // the CAN path: a 4-byte word before every message
constexpr size_t WordSize = 4;

// The sum covers the data only, not the mode or length. Data 23 20 02 05 00 in mode 1 gives FE AC
// 01 05 23 20 02 05 00 4A 0A.
std::vector<uint8_t> frame_of(uint8_t mode, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> f = {Head1, Head2, mode, uint8_t(data.size())};
    unsigned sum = 0;
    for (uint8_t b : data) {
        f.push_back(b);
        sum += b;
    }
    f.push_back(uint8_t(sum));
    f.push_back(End);
    return f;
}

// CRC-16/XMODEM, bit by bit.
uint16_t xmodem(const uint8_t* data, size_t length) {
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc = uint16_t(crc ^ (data[i] << 8));
        // The bit about to leave the top decides whether 0x1021 is mixed in. For the single byte
        // 01, crc starts at 0x0100, reaches 0x8000 after seven shifts, and the eighth gives
        // 0x1021.
        for (int bit = 0; bit < 8; ++bit) crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

void write_all(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The master is non-blocking, so a full terminal buffer ends up here; wait up to 10 ms
            // for room, then go on from the bytes already written.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
        } else {
            return;
        }
    }
}

}  // namespace

bool OldValueAdapter::start(const Options& options) {
    // Joins a running thread first, since the fields reset below are used by it without a lock.
    stop();
    options_ = options;
    block_ = options.block;
    random_ = options.seed;
    pending_.clear();
    last_frame_.clear();
    last_data_ = 0;
    requests_ = 0;
    old_replies_ = 0;
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        error_ = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    path_ = name;
    // Raw mode keeps the terminal from echoing or translating bytes; a frame's 0A, for one, must
    // pass unchanged.
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        stop();
        return false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

void OldValueAdapter::stop() {
    if (thread_.joinable()) {
        const uint8_t b = 1;
        (void)!::write(wake_[1], &b, 1);
        thread_.join();
    }
    // Closed only after the join, because the thread polls and writes these descriptors. The -1
    // lets stop() run again, as the destructor may do.
    for (int* fd : {&master_, &slave_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

OldValueAdapter::Block OldValueAdapter::block() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return block_;
}

// The reply history stays as it was, so an old reply after this call can still carry a value from
// the block before.
void OldValueAdapter::set_block(const Block& block) {
    const std::lock_guard<std::mutex> lock(mutex_);
    block_ = block;
}

uint64_t OldValueAdapter::next() {
    // xorshift64*, never 0.
    if (random_ == 0) random_ = 0x9E3779B97F4A7C15ULL;
    random_ ^= random_ >> 12;
    random_ ^= random_ << 25;
    random_ ^= random_ >> 27;
    return random_ * 0x2545F4914F6CDD1DULL;
}

void OldValueAdapter::run() {
    for (;;) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, 100) < 0 && errno != EINTR) return;
        // Checked before the terminal, so a stop wins over requests still waiting to be read.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        uint8_t chunk[256];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n <= 0) continue;
        pending_.insert(pending_.end(), chunk, chunk + n);
        // Whole requests out of the stream; anything that cannot start one
        // is dropped a byte at a time.
        for (;;) {
            while (!pending_.empty() && pending_[0] != Head1) pending_.erase(pending_.begin());
            if (pending_.size() < 4) break;
            const size_t length = pending_[3];
            // The length bound keeps a stray FE AC from holding up the stream for a long frame
            // that never comes.
            if (pending_[1] != Head2 || length < 3 || length > 40) {
                pending_.erase(pending_.begin());
                continue;
            }
            // Four bytes of head, the sum and the end make six: a request with 4 data bytes is
            // whole at 10.
            if (pending_.size() < length + 6) break;
            unsigned sum = 0;
            for (size_t i = 0; i < length; ++i) sum += pending_[4 + i];
            if (uint8_t(sum) != pending_[4 + length]) {
                // Only one byte goes, so a real request that begins inside the rejected bytes is
                // still found.
                pending_.erase(pending_.begin());
                continue;
            }
            const std::vector<uint8_t> data(pending_.begin() + 4, pending_.begin() + 4 + long(length));
            const uint8_t mode = pending_[2];
            pending_.erase(pending_.begin(), pending_.begin() + long(length) + 6);
            answer(mode, data);
        }
    }
}

// The reply the servo's adapter gives, 23 <code> <status> <data> 00, with
// the request carried out.
std::vector<uint8_t> OldValueAdapter::carry_out(const uint8_t* m, size_t length) {
    const uint8_t code = length >= 2 ? m[1] : 0;
    // Status 00 stands for a refusal until accept() sets 02, so each early return below refuses.
    std::vector<uint8_t> reply = {0x23, code, 0x00, 0x00, 0x00};
    if (length < 2 || m[0] != 0x22) return reply;
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto accept = [&reply](uint8_t data) {
        reply[2] = 0x02;
        reply[3] = data;
    };
    if (code == 0x31 && length == 37) {
        // The CRC covers the 32 block bytes from m[2] and arrives low byte first. On a mismatch
        // the block stays untouched.
        if (xmodem(m + 2, 32) == uint16_t(m[35] | (m[36] << 8))) {
            std::memcpy(block_.data(), m + 2, 32);
            accept(0);
        }
        return reply;
    }
    if (length != 4) return reply;
    const uint8_t i = m[2];
    // Byte 0 is refused for single reads and writes; only a whole-block write replaces it.
    const bool byte = i >= 1 && i <= 31;
    switch (code) {
        case 0x10: accept(0); break;
        case 0x20:
            if (byte) accept(block_[i]);
            break;
        case 0x21:
            if (byte) {
                block_[i] = m[3];
                accept(0);
            }
            break;
        case 0x32: accept(options_.id); break;
        default: break;
    }
    return reply;
}

void OldValueAdapter::answer(uint8_t mode, const std::vector<uint8_t>& data) {
    if (mode < 1 || mode > 3) return;
    ++requests_;
    const size_t word = mode == CanMode ? WordSize : 0;
    if (data.size() < word) return;
    std::vector<uint8_t> reply = carry_out(data.data() + word, data.size() - word);
    const uint8_t right = reply[3];
    // On the CAN path the request's leading word is sent back ahead of the reply, making 4 + 5 = 9
    // data bytes.
    std::vector<uint8_t> payload(data.begin(), data.begin() + long(word));
    const bool old = options_.one_in > 0 && next() % uint64_t(options_.one_in) == 0;
    // With Either this draws on every request, old or not; drawing only for old replies would
    // change which ones a given seed makes old.
    const bool whole_frame = options_.old == Old::Frame || (options_.old == Old::Either && next() % 2 == 0);
    std::vector<uint8_t> frame;
    if (old && whole_frame && !last_frame_.empty()) {
        frame = last_frame_;
    } else {
        // Also reached by a Frame choice before any reply has been sent, when the data byte
        // becomes 0.
        if (old) reply[3] = last_data_;
        payload.insert(payload.end(), reply.begin(), reply.end());
        frame = frame_of(mode, payload);
    }
    if (old) ++old_replies_;
    // Keeps the right value, not the one sent. If the right values are 11, 22, 33 and the last two
    // replies are old by value, the line carries 11, 11, 22.
    last_data_ = right;
    // This is the frame as sent, so several old frames in a row repeat the same one.
    last_frame_ = frame;
    write_all(master_, frame);
}

}  // namespace kelvo::test
