// Reply frames for the link tests, built independently of BuildFrame so that
// any data length can be made, including those a request may not carry.
#pragma once

#include <cstdint>
#include <vector>

#include "link/frame.h"

namespace kelvo::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes reply(int mode, const Bytes& data) {
    Bytes out = {FrameHeader1, FrameHeader2, static_cast<uint8_t>(mode), static_cast<uint8_t>(data.size())};
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(static_cast<uint8_t>(FrameSum(data.data(), static_cast<int>(data.size())) & 0xFF));
    out.push_back(FrameTerminator);
    return out;
}

}  // namespace kelvo::testing
