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

bool SerialMod::discard_input() {
    const bool waiting = SerialComm.purge_input_counting() > 0;
    if (waiting) ++discards_;
    return waiting;
}

bool SerialMod::SendFrame(int mode, const uint8_t* data, int length) {
    // Anything received before this request can never be its reply; on a
    // clean line there is nothing.
    discard_input();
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
// of a frame (a lone FE on the line before the reply) is a frame cut short:
// the reply that follows fails to complete it. Before an attempt gives up,
// it looks for a frame start right after such a cut-short beginning and goes
// on from there:
//
//   - Bytes may be skipped only when they are a proper beginning of a frame
//     (FE, FE AC, FE AC mode, or a header whose length is not reached yet)
//     and a frame start (FE AC mode, or as much of it as has arrived)
//     follows at once. Whether the stray bytes came in an earlier read or in
//     the same read as the reply makes no difference.
//   - Anything else is junk and rejects what was read, as without a stray
//     byte: a byte that cannot begin a frame, bytes past the length a header
//     declared, and bytes after a complete frame.
//   - From the frame start the bytes are judged as usual: a proper beginning
//     is kept for the next attempt, exactly one frame is taken, and anything
//     else tries the next frame start, until none is left.
//
// ReceiveFrame keeps nothing between attempts and takes each chunk whole, so
// it never resynchronises.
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
        // A beginning passed over for a frame that follows it at once (a
        // stray FE) is no sign of a confused line: the frame came whole.
        const int r = ParseFrame(mode, LinkBuffer + start, count, capacity, dest);
        if (r >= 0) return r;
        if (!carry) {
            ++discards_;
            return r;
        }
        // The next frame start that follows a cut-short beginning at start.
        int next = start + 1;
        while (next < total && is_frame_prefix(mode, LinkBuffer + start, next - start) &&
               !is_frame_prefix(mode, LinkBuffer + next, std::min(total - next, 3)))
            ++next;
        if (next >= total || !is_frame_prefix(mode, LinkBuffer + start, next - start)) {
            ++discards_;
            return -1;
        }
        start = next;
    }
}

int SerialMod::ReceiveFrame(int mode, uint8_t* dest, int capacity) {
    return receive_attempt(mode, dest, capacity, false);
}

int SerialMod::PollFrame(int mode, uint8_t* dest, int capacity, int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(std::max(timeout_ms, 0));
    pending_ = 0;
    bool waited = false;
    for (;;) {
        const int r = receive_attempt(mode, dest, capacity, true);
        if (r > 0) {
            pending_ = 0;
            last_wait_ = waited ? Clock::now() - start : Clock::duration::zero();
            return r;
        }
        waited = true;
        if (Clock::now() >= deadline || !SerialComm.wait_for_input(deadline)) {
            // A beginning that never became a reply is thrown away too.
            if (pending_ > 0) ++discards_;
            pending_ = 0;
            return -1;
        }
    }
}

}  // namespace kelvo
