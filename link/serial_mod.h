// Request and reply frames over a SerialDevice: the link's one 64-byte
// buffer and the three frame operations. Used from one thread only.
#pragma once

#include <chrono>
#include <cstdint>

#include "link/frame.h"
#include "link/serial_device.h"

namespace kelvo {

class SerialMod {
public:
    // comm must outlive this object.
    explicit SerialMod(SerialDevice& comm) : SerialComm(comm) {}

    // Discards earlier input, frames length message bytes (3 to 40) under
    // mode and writes the frame. True when the whole frame was taken and has
    // left the port; false when the length is out of range (nothing written),
    // the device took fewer bytes (the rest is purged) or the drain failed.
    // Input found waiting counts in discards().
    bool SendFrame(int mode, const uint8_t* data, int length);

    // One receive attempt on at most 64 waiting bytes, taken whatever
    // follows. Returns the count of data bytes copied to dest (at most
    // capacity), 0 when nothing was waiting or the frame carried no data, -1
    // when the bytes taken are not exactly one reply frame for mode.
    int ReceiveFrame(int mode, uint8_t* dest, int capacity);

    // Receive attempts until one yields a positive count, which is returned,
    // or until timeout_ms milliseconds have passed: -1. The first attempt is
    // made at once; between attempts the call sleeps until input arrives.
    // Bytes that are a proper beginning of a reply frame are kept and
    // completed by the next attempts of the same call; when later bytes show
    // they were a frame cut short (a stray FE before the reply), a frame that
    // starts right after them is taken instead, while junk (bytes that cannot
    // begin a frame, or bytes after a frame) still rejects what was read.
    // Returns -1 early when the device is closed or gone and nothing is
    // waiting.
    int PollFrame(int mode, uint8_t* dest, int capacity, int timeout_ms);
    // How long the last PollFrame that took a reply waited for it: zero when
    // the reply was there at its first attempt.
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

    SerialDevice& SerialComm;

private:
    // One attempt; with carry, a proper beginning of a frame stays in
    // LinkBuffer (pending_ bytes) for the next attempt, and a frame start
    // after a beginning that proved wrong is tried before giving up.
    int receive_attempt(int mode, uint8_t* dest, int capacity, bool carry);

    uint8_t LinkBuffer[LinkBufferSize] = {};
    int pending_ = 0;  // bytes of an unfinished reply at the front of LinkBuffer
    long discards_ = 0;
    std::chrono::steady_clock::duration last_wait_{};
};

// True when count bytes at raw could be the start of a reply frame for mode
// that is not complete yet and would fit in the 64-byte buffer: FE, FE AC,
// FE AC mode, or FE AC mode N with fewer than N + 6 bytes (N <= 58).
bool is_frame_prefix(int mode, const uint8_t* raw, int count);

}  // namespace kelvo
