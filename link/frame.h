// The link frame on the adapter's serial line, as pure functions on bytes.
//
//   FE AC mode N data[N] sum 0A
//
// sum is the low 8 bits of the sum of the N data bytes. A frame is N + 6
// bytes long. None of these functions touches a port.
//
// Each function's historical name stands first in its comment, so that it
// can be found by either.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo {

constexpr uint8_t FrameHeader1 = 0xFE;
constexpr uint8_t FrameHeader2 = 0xAC;
constexpr uint8_t FrameTerminator = 0x0A;
constexpr int FrameOverhead = 6;
constexpr int MinRequestData = 3;   // shortest message a request may carry
constexpr int MaxRequestData = 40;  // longest message a request may carry
constexpr int LinkBufferSize = 64;  // one receive attempt reads at most this
// The CAN identifier word in front of every message on the CAN path (its
// envelope is in link/boards.h).
constexpr int CanIdWordSize = 4;

// What a look for one reply frame found.
enum class FrameStatus {
    Taken,     // exactly one reply frame for the mode; count of its data bytes copied
    Nothing,   // nothing waiting, or only the beginning of a frame so far
    Rejected,  // bytes that are not one reply frame for the mode (they are gone)
    TimedOut,  // no reply frame with data in time, or the device closed or went away
};

struct FrameResult {
    FrameStatus status = FrameStatus::Nothing;
    int count = 0;  // data bytes copied to the destination: 0 unless Taken (and 0 for a frame without data)
    bool taken() const { return status == FrameStatus::Taken; }
    friend bool operator==(const FrameResult&, const FrameResult&) = default;
};

// FrameSum: the sum of count unsigned bytes.
//   in:  bytes, count   the bytes; a count of 0 or less sums nothing
//   returns             the sum (0 for no bytes); callers keep the low 8 bits
int frame_sum(const uint8_t* bytes, int count);

// BuildFrame: one request frame around a message.
//   in:  mode           the frame's mode byte (its low 8 bits)
//   in:  data, length   the message, 3 to 40 bytes
//   out: out            the frame, length + 6 bytes; must hold that many
//   returns             the frame's length, length + 6; 0 when length is
//                       outside 3 to 40 or a pointer is null (nothing written)
int build_frame(int mode, const uint8_t* data, int length, uint8_t* out);

// ParseFrame: checks count bytes as exactly one reply frame, with nothing
// before or after it. The terminator's value is not examined.
//   in:  mode           the mode byte the reply must carry (its request's)
//   in:  raw, count     the bytes received
//   in:  capacity       the most data bytes to copy
//   out: dest           min(capacity, N) data bytes; untouched when rejected
//   returns             Taken with the count copied (0 for a frame without
//                       data), or Rejected
FrameResult parse_frame(int mode, const uint8_t* raw, int count, int capacity, uint8_t* dest);

// Whether count bytes at raw could be the start of a reply frame for mode
// that is not complete yet and would fit in the 64-byte buffer: FE, FE AC,
// FE AC mode, or FE AC mode N with fewer than N + 6 bytes (N <= 58).
bool is_frame_prefix(int mode, const uint8_t* raw, int count);

// WrapCan: a message behind the CAN identifier word.
//   in:  flag           bit 0 becomes bit 31 of the word
//   in:  identifier     bits 0-28 become the word's identifier; bits 29 and
//                       30 of the word are 0
//   in:  data, length   the message; a negative length counts as 0
//   out: envelope       the 4-byte word, little-endian, then the message;
//                       must hold length + 4 bytes
//   returns             length + 4, the envelope's length
int wrap_can(int flag, uint32_t identifier, const uint8_t* data, int length, uint8_t* envelope);

}  // namespace kelvo
