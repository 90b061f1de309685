#include "link/frame.h"

#include <algorithm>
#include <cstring>

namespace kelvo {

int frame_sum(const uint8_t* bytes, int count) {
    if (bytes == nullptr || count <= 0) return 0;
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += bytes[i];
    return sum;
}

int build_frame(int mode, const uint8_t* data, int length, uint8_t* out) {
    if (length < MinRequestData || length > MaxRequestData) return 0;
    if (data == nullptr || out == nullptr) return 0;
    out[0] = FrameHeader1;
    out[1] = FrameHeader2;
    out[2] = static_cast<uint8_t>(mode & 0xFF);
    out[3] = static_cast<uint8_t>(length);
    std::memmove(out + 4, data, static_cast<size_t>(length));
    out[4 + length] = static_cast<uint8_t>(frame_sum(out + 4, length) & 0xFF);
    out[5 + length] = FrameTerminator;
    return length + FrameOverhead;
}

FrameResult parse_frame(int mode, const uint8_t* raw, int count, int capacity, uint8_t* dest) {
    constexpr FrameResult rejected{FrameStatus::Rejected};
    if (raw == nullptr || count < FrameOverhead) return rejected;
    if (raw[0] != FrameHeader1) return rejected;
    if (raw[1] != FrameHeader2) return rejected;
    if (raw[2] != mode) return rejected;
    const int n = raw[3];
    if (n != count - FrameOverhead) return rejected;
    if ((frame_sum(raw + 4, n) & 0xFF) != raw[4 + n]) return rejected;
    // raw[5 + n] is the terminator; its value is deliberately not checked.
    const int copied = std::clamp(capacity, 0, n);
    if (copied > 0) {
        if (dest == nullptr) return rejected;
        std::memcpy(dest, raw + 4, static_cast<size_t>(copied));
    }
    return {FrameStatus::Taken, copied};
}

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

int wrap_can(int flag, uint32_t identifier, const uint8_t* data, int length, uint8_t* envelope) {
    if (length < 0) length = 0;
    const uint32_t word = (identifier & 0x1FFFFFFFu) | (static_cast<uint32_t>(flag & 1) << 31);
    static_assert(CanIdWordSize == 4, "the identifier word is one 32-bit word");
    envelope[0] = static_cast<uint8_t>(word & 0xFF);
    envelope[1] = static_cast<uint8_t>((word >> 8) & 0xFF);
    envelope[2] = static_cast<uint8_t>((word >> 16) & 0xFF);
    envelope[3] = static_cast<uint8_t>((word >> 24) & 0xFF);
    if (length > 0 && data != nullptr)
        std::memmove(envelope + CanIdWordSize, data, static_cast<size_t>(length));
    return length + CanIdWordSize;
}

}  // namespace kelvo
