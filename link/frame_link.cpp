#include "link/frame_link.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace kelvo {

namespace {

// The length of the frame at raw when the count bytes there are that frame
// and then whole copies of it, one at least; 0 otherwise. The frame itself
// is not checked.
int repeated_frame_length(const uint8_t* raw, int count) {
    if (count < FrameOverhead) return 0;
    const int one = raw[3] + FrameOverhead;
    if (count <= one || count % one != 0) return 0;
    for (int copy = one; copy < count; copy += one)
        if (std::memcmp(raw, raw + copy, static_cast<size_t>(one)) != 0) return 0;
    return one;
}

}  // namespace

bool FrameLink::discard_input() {
    const bool waiting = device_.purge_input_counting() > 0;
    if (waiting) ++discards_;
    return waiting;
}

bool FrameLink::send_frame(int mode, const uint8_t* data, int length) {
    // Anything received before this request can never be its reply; on a
    // clean line there is nothing.
    discard_input();
    pending_ = 0;
    const int frame_length = build_frame(mode, data, length, buffer_);
    if (frame_length == 0) return false;
    const int accepted = device_.write(buffer_, frame_length);
    if (accepted != frame_length) {
        device_.purge_output();
        return false;
    }
    if (!device_.drain()) {
        device_.purge_output();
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
// A reply the adapter sent twice may lie in one read with its copy when the
// link looks only once both have come (the acknowledgement of the
// initialisation message is looked for 150 ms after the message): a whole
// frame followed by nothing but whole copies of it is that frame, and the
// copies count as thrown away (a sign of a confused line).
//
// receive_frame keeps nothing between attempts and takes each chunk whole,
// so it never resynchronises, nor takes a frame out of its copies.
FrameResult FrameLink::receive_attempt(int mode, uint8_t* dest, int capacity, bool carry) {
    constexpr FrameResult nothing{FrameStatus::Nothing};
    if (!carry) pending_ = 0;
    const int kept = pending_;
    const int waiting = std::min(device_.bytes_waiting(), LinkBufferSize - kept);
    if (waiting <= 0) return nothing;
    const int got = device_.read(buffer_ + kept, waiting);
    if (got <= 0) return nothing;
    const int total = kept + got;
    pending_ = 0;
    int start = 0;
    for (;;) {
        const int count = total - start;
        if (carry && is_frame_prefix(mode, buffer_ + start, count)) {
            std::memmove(buffer_, buffer_ + start, static_cast<size_t>(count));
            pending_ = count;
            return nothing;
        }
        // A beginning passed over for a frame that follows it at once (a
        // stray FE) is no sign of a confused line: the frame came whole.
        const FrameResult r = parse_frame(mode, buffer_ + start, count, capacity, dest);
        if (r.taken()) return r;
        if (!carry) {
            ++discards_;
            return r;
        }
        if (const int one = repeated_frame_length(buffer_ + start, count); one > 0) {
            const FrameResult first = parse_frame(mode, buffer_ + start, one, capacity, dest);
            if (first.taken()) {
                ++discards_;
                return first;
            }
        }
        // The next frame start that follows a cut-short beginning at start.
        int next = start + 1;
        while (next < total && is_frame_prefix(mode, buffer_ + start, next - start) &&
               !is_frame_prefix(mode, buffer_ + next, std::min(total - next, 3)))
            ++next;
        if (next >= total || !is_frame_prefix(mode, buffer_ + start, next - start)) {
            ++discards_;
            return {FrameStatus::Rejected};
        }
        start = next;
    }
}

FrameResult FrameLink::receive_frame(int mode, uint8_t* dest, int capacity) {
    return receive_attempt(mode, dest, capacity, false);
}

FrameResult FrameLink::poll_frame(int mode, uint8_t* dest, int capacity, int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(std::max(timeout_ms, 0));
    pending_ = 0;
    bool waited = false;
    for (;;) {
        const FrameResult r = receive_attempt(mode, dest, capacity, true);
        // A frame without data is no reply: it is waited past like silence.
        if (r.taken() && r.count > 0) {
            pending_ = 0;
            last_wait_ = waited ? Clock::now() - start : Clock::duration::zero();
            return r;
        }
        waited = true;
        if (Clock::now() >= deadline || !device_.wait_for_input(deadline)) {
            // A beginning that never became a reply is thrown away too.
            if (pending_ > 0) ++discards_;
            pending_ = 0;
            return {FrameStatus::TimedOut};
        }
    }
}

}  // namespace kelvo
