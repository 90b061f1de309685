// The link frame on the adapter's serial line, as pure functions on bytes.
//
//   FE AC mode N data[N] sum 0A
//
// sum is the low 8 bits of the sum of the N data bytes. A frame is N + 6
// bytes long. None of these functions touches a port.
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

// Sum of count unsigned bytes; 0 when count <= 0. Callers keep the low 8 bits.
int FrameSum(const uint8_t* bytes, int count);

// Writes a frame carrying length data bytes into out (which must hold
// length + 6 bytes) and returns length + 6. Returns 0 and writes nothing when
// length is below 3 or above 40.
int BuildFrame(int mode, const uint8_t* data, int length, uint8_t* out);

// Checks count bytes at raw as exactly one reply frame for mode. On success
// copies min(capacity, N) data bytes to dest and returns that number (0 for a
// frame with no data); returns -1 when the bytes are not such a frame. The
// terminator's value is not examined.
int ParseFrame(int mode, const uint8_t* raw, int count, int capacity, uint8_t* dest);

// Writes the CAN identifier word (bits 0-28 identifier, bit 31 = bit 0 of
// flag, little-endian) into envelope[0..3], copies length message bytes behind
// it and returns length + 4. envelope must hold length + 4 bytes.
int WrapCan(int flag, uint32_t identifier, const uint8_t* data, int length, uint8_t* envelope);

}  // namespace kelvo
