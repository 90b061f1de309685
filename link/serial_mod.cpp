#include "link/serial_mod.h"

#include <algorithm>
#include <chrono>
#include <cstring>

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

// Resynchronising on a frame start. A stray byte that looks like the start
// of a frame (a lone FE on the line before the reply) is kept as a proper
// beginning, and the reply that follows then fails to complete it. Before
// such an attempt gives up, it looks for a frame start among the bytes it
// kept, and goes on from there:
//
//   - Only bytes kept from earlier attempts of the same poll may be skipped,
//     never the first byte tried (it is the one that proved wrong). A frame
//     start is looked for after it: inside the kept bytes, or at the very
//     first byte this attempt read.
//   - Bytes this attempt read are never skipped. Junk before a frame in the
//     same read still rejects the read as a whole, and so do bytes after a
//     complete frame, exactly as without a kept beginning.
//   - A frame start is FE AC mode, or as much of it as has arrived. From
//     there the bytes are judged as usual: a proper beginning is kept for
//     the next attempt, exactly one frame is taken, and anything else tries
//     the next frame start, until none is left and the attempt fails.
//
// ReceiveFrame keeps nothing between attempts, so it never resynchronises.
int SerialMod::receive_attempt(int mode, uint8_t* dest, int capacity, bool carry) {
    if (!carry) pending_ = 0;
    const int kept = pending_;
    const int waiting = std::min(SerialComm.bytes_waiting(), LinkBufferSize - kept);
    if (waiting <= 0) return 0;
    const int got = SerialComm.read(LinkBuffer + kept, waiting);
    if (got <= 0) return 0;
    const int total = kept + got;
    pending_ = 0;
    int start = 0;
    for (;;) {
        const int count = total - start;
        if (carry && is_frame_prefix(mode, LinkBuffer + start, count)) {
            std::memmove(LinkBuffer, LinkBuffer + start, static_cast<size_t>(count));
            pending_ = count;
            return 0;
        }
        const int r = ParseFrame(mode, LinkBuffer + start, count, capacity, dest);
        if (r >= 0) return r;
        // The next frame start after start, no further than the first byte
        // of this read (at index kept).
        int next = start + 1;
        while (next <= kept && !is_frame_prefix(mode, LinkBuffer + next, std::min(total - next, 3))) ++next;
        if (next > kept) return -1;
        start = next;
    }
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
