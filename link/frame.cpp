/*
 * Builds and checks the adapter's link frames and the CAN envelope, in buffers the caller owns.
 * BuildFrame and ParseFrame mirror each other: the data starts at offset 4 and the sum covers the
 * data alone. An envelope from WrapCan travels as the data of a frame.
 */
#include "link/frame.h"

#include <algorithm>
#include <cstring>

namespace kelvo {

int FrameSum(const uint8_t* bytes, int count) {
    if (bytes == nullptr || count <= 0) return 0;
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += bytes[i];
    return sum;
}

int BuildFrame(int mode, const uint8_t* data, int length, uint8_t* out) {
    if (length < MinRequestData || length > MaxRequestData) return 0;
    if (data == nullptr || out == nullptr) return 0;
    out[0] = FrameHeader1;
    out[1] = FrameHeader2;
    out[2] = static_cast<uint8_t>(mode & 0xFF);
    out[3] = static_cast<uint8_t>(length);
    std::memmove(out + 4, data, static_cast<size_t>(length));
    // For data 01 02 03 in mode 1 the sum is 06 and the frame is FE AC 01 03 01 02 03 06 0A.
    out[4 + length] = static_cast<uint8_t>(FrameSum(out + 4, length) & 0xFF);
    out[5 + length] = FrameTerminator;
    return length + FrameOverhead;
}

int ParseFrame(int mode, const uint8_t* raw, int count, int capacity, uint8_t* dest) {
    if (raw == nullptr || count < FrameOverhead) return -1;
    if (raw[0] != FrameHeader1) return -1;
    if (raw[1] != FrameHeader2) return -1;
    if (raw[2] != mode) return -1;
    const int n = raw[3];
    // Refuses cut or joined frames, and keeps raw[4 + n] below inside the count bytes.
    if (n != count - FrameOverhead) return -1;
    if ((FrameSum(raw + 4, n) & 0xFF) != raw[4 + n]) return -1;
    // raw[5 + n] is the terminator; its value is deliberately not checked.
    const int copied = std::clamp(capacity, 0, n);
    if (copied > 0) {
        if (dest == nullptr) return -1;
        std::memcpy(dest, raw + 4, static_cast<size_t>(copied));
    }
    return copied;
}

int WrapCan(int flag, uint32_t identifier, const uint8_t* data, int length, uint8_t* envelope) {
    if (length < 0) length = 0;
    // Identifier 5 with flag 1 gives 0x80000005, stored as 05 00 00 80.
    const uint32_t word = (identifier & 0x1FFFFFFFu) | (static_cast<uint32_t>(flag & 1) << 31);
    envelope[0] = static_cast<uint8_t>(word & 0xFF);
    envelope[1] = static_cast<uint8_t>((word >> 8) & 0xFF);
    envelope[2] = static_cast<uint8_t>((word >> 16) & 0xFF);
    envelope[3] = static_cast<uint8_t>((word >> 24) & 0xFF);
    if (length > 0 && data != nullptr) std::memmove(envelope + 4, data, static_cast<size_t>(length));
    return length + 4;
}

}  // namespace kelvo
