#include "link/serial_mod.h"

#include <algorithm>
#include <chrono>

namespace kelvo {

bool is_frame_prefix(int mode, const uint8_t* raw, int count) {
    if (raw == nullptr || count <= 0) return false;
    if (raw[0] != FrameHeader1) return false;
    if (count >= 2 && raw[1] != FrameHeader2) return false;
    if (count >= 3 && raw[2] != mode) return false;
    if (count >= 4) {
        const int whole = raw[3] + FrameOverhead;
        if (whole > LinkBufferSize) return false;
        if (count >= whole) return false;
    }
    return true;
}

bool SerialMod::SendFrame(int mode, const uint8_t* data, int length) {
    // Anything received before this request can never be its reply.
    SerialComm.purge_input();
    pending_ = 0;
    const int frame_length = BuildFrame(mode, data, length, LinkBuffer);
    if (frame_length == 0) return false;
    const int accepted = SerialComm.write(LinkBuffer, frame_length);
    if (accepted != frame_length) {
        SerialComm.purge_output();
        return false;
    }
    if (!SerialComm.drain()) {
        SerialComm.purge_output();
        return false;
    }
    return true;
}

int SerialMod::receive_attempt(int mode, uint8_t* dest, int capacity, bool carry) {
    if (!carry) pending_ = 0;
    const int waiting = std::min(SerialComm.bytes_waiting(), LinkBufferSize - pending_);
    if (waiting <= 0) return 0;
    const int got = SerialComm.read(LinkBuffer + pending_, waiting);
    if (got <= 0) return 0;
    const int total = pending_ + got;
    if (carry && is_frame_prefix(mode, LinkBuffer, total)) {
        pending_ = total;
        return 0;
    }
    pending_ = 0;
    return ParseFrame(mode, LinkBuffer, total, capacity, dest);
}

int SerialMod::ReceiveFrame(int mode, uint8_t* dest, int capacity) {
    return receive_attempt(mode, dest, capacity, false);
}

int SerialMod::PollFrame(int mode, uint8_t* dest, int capacity, int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    pending_ = 0;
    for (;;) {
        const int r = receive_attempt(mode, dest, capacity, true);
        if (r > 0) {
            pending_ = 0;
            return r;
        }
        if (Clock::now() >= deadline || !SerialComm.wait_for_input(deadline)) {
            pending_ = 0;
            return -1;
        }
    }
}

}  // namespace kelvo
