// Request and reply frames over a SerialDevice: the link's one 64-byte
// buffer and the three frame operations (each with its historical name
// first in its comment). Used from one thread only.
#pragma once

#include <chrono>
#include <cstdint>

#include "link/frame.h"
#include "link/serial_device.h"

namespace kelvo {

class FrameLink {
public:
    // device must outlive this object; the link only reads and writes
    // through it, and never opens or closes it.
    explicit FrameLink(SerialDevice& device) : device_(device) {}

    // SendFrame: discards earlier input, then frames a message and writes it.
    // Input found waiting counts in discards().
    //   in:  mode           the frame's mode byte
    //   in:  data, length   the message, 3 to 40 bytes
    //   returns             true when the whole frame was taken and has left
    //                       the port; false when the length is out of range
    //                       (nothing written), the device took fewer bytes
    //                       (the rest is purged) or the drain failed
    bool send_frame(int mode, const uint8_t* data, int length);

    // ReceiveFrame: one receive attempt on at most 64 waiting bytes, taken
    // whatever follows; nothing is kept for a later attempt.
    //   in:  mode           the mode byte the reply must carry
    //   in:  capacity       the most data bytes to copy
    //   out: dest           the reply's data, at most capacity bytes
    //   returns             Taken with the count copied (0 for a frame
    //                       without data), Nothing when no bytes were
    //                       waiting, Rejected when the bytes taken are not
    //                       exactly one reply frame for mode
    FrameResult receive_frame(int mode, uint8_t* dest, int capacity);

    // PollFrame: receive attempts until one takes a frame with data, or
    // until timeout_ms milliseconds have passed. The first attempt is made
    // at once; between attempts the call sleeps until input arrives. Bytes
    // that are a proper beginning of a reply frame are kept and completed by
    // the next attempts of the same call; when later bytes show they were a
    // frame cut short (a stray FE before the reply), a frame that starts
    // right after them is taken instead, while junk (bytes that cannot
    // begin a frame, or bytes after a frame) still rejects what was read;
    // only whole copies of the frame after it (a reply sent twice) leave the
    // frame to be taken, counted in discards().
    //   in:  mode           the mode byte the reply must carry
    //   in:  capacity       the most data bytes to copy
    //   in:  timeout_ms     the longest wait; 0 or less makes one attempt
    //   out: dest           the reply's data, at most capacity bytes
    //   returns             Taken with a count above 0, or TimedOut: at the
    //                       time limit, and at once when the device is
    //                       closed or gone and nothing is waiting
    FrameResult poll_frame(int mode, uint8_t* dest, int capacity, int timeout_ms);
    // How long the last poll_frame that took a reply waited for it: zero
    // when the reply was there at its first attempt.
    std::chrono::steady_clock::duration last_wait() const { return last_wait_; }

    // Throws away the input waiting now, unread. True, and counted in
    // discards(), when there was some.
    bool discard_input();
    // How often input was thrown away unread since this object was made:
    // bytes a request's purge found waiting, chunks the frame checks
    // rejected, and a beginning that never became a reply. Each is a sign
    // that the line is confused: on a clean line every byte is part of the
    // reply to the request waiting for it. (A stray FE passed over to reach
    // the frame right after it is not counted: that frame came whole.)
    // Never goes down.
    long discards() const { return discards_; }

private:
    // One attempt; with carry, a proper beginning of a frame stays in
    // buffer_ (pending_ bytes) for the next attempt, and a frame start
    // after a beginning that proved wrong is tried before giving up.
    FrameResult receive_attempt(int mode, uint8_t* dest, int capacity, bool carry);

    SerialDevice& device_;
    uint8_t buffer_[LinkBufferSize] = {};  // LinkBuffer: every frame out and every chunk in
    int pending_ = 0;                      // bytes of an unfinished reply at the front of buffer_
    long discards_ = 0;
    std::chrono::steady_clock::duration last_wait_{};
};

}  // namespace kelvo
