// Reply frames for the link tests, built independently of build_frame so that
// any data length can be made, including those a request may not carry.
#pragma once

#include <cstdint>
#include <vector>

#include "link/frame.h"

namespace kelvo::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes reply(int mode, const Bytes& data) {
    Bytes out(data.size() + FrameOverhead);
    out[0] = FrameHeader1;
    out[1] = FrameHeader2;
    out[2] = static_cast<uint8_t>(mode);
    out[3] = static_cast<uint8_t>(data.size());
    for (size_t i = 0; i < data.size(); ++i) out[4 + i] = data[i];
    out[4 + data.size()] = static_cast<uint8_t>(frame_sum(data.data(), static_cast<int>(data.size())) & 0xFF);
    out[5 + data.size()] = FrameTerminator;
    return out;
}

}  // namespace kelvo::testing
