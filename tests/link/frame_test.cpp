/*
 * Checks the frame functions on plain byte arrays, with no device involved. Building puts FE AC,
 * mode and length before the data and the low byte of the data sum and a terminator after it;
 * parsing accepts a chunk only if it is exactly one such frame. Built frames are compared with
 * fixed bytes, while parsing is fed mostly replies from a helper, whole or altered in one place.
 * Guard bytes around the output show whether anything was written that should not be.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "link/frame.h"
#include "reply_frame.h"
#include "tests/support/link_results.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes build(int mode, const Bytes& data) {
    // Eight spare bytes beyond the largest expected frame. A refused length returns 0, which makes
    // the result empty.
    Bytes out(data.size() + FrameOverhead + 8, 0xEE);
    const int n = build_frame(mode, data.data(), static_cast<int>(data.size()), out.data());
    out.resize(static_cast<size_t>(n));
    return out;
}

using testing::rejected;
using testing::reply;
using testing::taken;

// 255 + 255 + 2 = 512 = 0x200. Signed bytes would give -1 - 1 + 2 = 0 instead. The sum is not cut
// to 8 bits here; that happens when the frame is built.
TEST(FrameSum, SumsUnsignedBytesAndIgnoresNonPositiveCounts) {
    const uint8_t bytes[] = {0xFF, 0xFF, 0x02};
    EXPECT_EQ(frame_sum(bytes, 3), 0x200);
    EXPECT_EQ(frame_sum(bytes, 0), 0);
    EXPECT_EQ(frame_sum(bytes, -5), 0);
}

TEST(BuildFrame, GoldenFrames) {
    EXPECT_EQ(build(1, {0x22, 0x10, 0x00, 0x00}),
              (Bytes{0xFE, 0xAC, 0x01, 0x04, 0x22, 0x10, 0x00, 0x00, 0x32, 0x0A}));
    // The CAN request for node 0x25 carries the identifier word 25 00 00 80.
    EXPECT_EQ(build(2, {0x25, 0x00, 0x00, 0x80, 0x22, 0x10, 0x00, 0x00}),
              (Bytes{0xFE, 0xAC, 0x02, 0x08, 0x25, 0x00, 0x00, 0x80, 0x22, 0x10, 0x00, 0x00, 0xD7, 0x0A}));
    // Sum 0x200: only the low 8 bits are kept.
    EXPECT_EQ(build(3, {0xFF, 0xFF, 0x02}), (Bytes{0xFE, 0xAC, 0x03, 0x03, 0xFF, 0xFF, 0x02, 0x00, 0x0A}));
}

TEST(BuildFrame, AcceptsThreeToFortyDataBytesOnly) {
    // Long enough for the largest length tried, 41, so even a missing limit would read real data.
    const Bytes data(41, 0x11);
    uint8_t out[64];
    struct Case {
        int length;
        int frame;
    } cases[] = {{-1, 0}, {0, 0}, {2, 0}, {3, 9}, {37, 43}, {40, 46}, {41, 0}};
    for (const auto& c : cases) {
        // The filler shows two things: that a refused length leaves the buffer alone, and that an
        // accepted one stops right at the end of its frame.
        std::fill(std::begin(out), std::end(out), 0xEE);
        EXPECT_EQ(build_frame(1, data.data(), c.length, out), c.frame) << "length " << c.length;
        if (c.frame == 0) {
            EXPECT_EQ(out[0], 0xEE) << "nothing written for length " << c.length;
        } else {
            EXPECT_EQ(out[3], c.length);
            EXPECT_EQ(out[c.frame - 1], FrameTerminator);
            EXPECT_EQ(out[c.frame], 0xEE) << "wrote past the frame";
        }
    }
}

// 0x101 does not fit the one mode byte; its low byte 01 is what gets sent.
TEST(BuildFrame, ModeIsLowByte) { EXPECT_EQ(build(0x101, {1, 2, 3})[2], 0x01); }

TEST(ParseFrame, AcceptsOneFrameAndCopiesUpToCapacity) {
    const Bytes nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Bytes raw = reply(1, nine);
    uint8_t dest[16] = {};
    EXPECT_EQ(parse_frame(1, raw.data(), static_cast<int>(raw.size()), 16, dest), taken(9));
    EXPECT_EQ(Bytes(dest, dest + 9), nine);

    // The sixth byte lies beyond the capacity of 5 and must keep its EE.
    uint8_t small[6] = {0, 0, 0, 0, 0, 0xEE};
    EXPECT_EQ(parse_frame(1, raw.data(), static_cast<int>(raw.size()), 5, small), taken(5));
    EXPECT_EQ(Bytes(small, small + 6), (Bytes{1, 2, 3, 4, 5, 0xEE}));

    const Bytes empty = reply(1, {});
    // Six bytes are the shortest possible frame. It is taken with count 0, which differs from a
    // rejection.
    EXPECT_EQ(parse_frame(1, empty.data(), 6, 16, dest), taken(0));

    // The longest reply one 64-byte read can hold.
    const Bytes longest = reply(2, Bytes(58, 0x41));
    uint8_t big[64];
    EXPECT_EQ(parse_frame(2, longest.data(), 64, 64, big), taken(58));
}

TEST(ParseFrame, TerminatorValueIsNotExamined) {
    Bytes raw = reply(1, {0x22, 0x10, 0x00, 0x00});
    raw.back() = 0x55;
    uint8_t dest[4];
    EXPECT_EQ(parse_frame(1, raw.data(), static_cast<int>(raw.size()), 4, dest), taken(4));
}

TEST(ParseFrame, Rejections) {
    const Bytes good = reply(1, {0x22, 0x10, 0x00, 0x00});
    // Works on a copy, so each case has exactly one wrong byte. In the ten-byte frame, index 3 is
    // the length, 5 a data byte and 8 the checksum.
    auto with = [&](int index, uint8_t value) {
        Bytes b = good;
        b[static_cast<size_t>(index)] = value;
        return b;
    };
    Bytes extra = good;
    extra.push_back(0x00);
    Bytes doubled = good;
    doubled.insert(doubled.end(), good.begin(), good.end());
    Bytes leading = {0x00};
    leading.insert(leading.end(), good.begin(), good.end());
    const Bytes truncated(good.begin(), good.end() - 1);

    // Length 5 promises 11 bytes and length 3 promises 9, but 10 are there. Changing data byte 5
    // to 0x11 makes the sum 0x33 against the 0x32 sent. Two frames in one chunk are rejected here,
    // even identical ones; accepting copies is up to the link, not the parser.
    struct Case {
        const char* what;
        Bytes raw;
        int mode;
    } cases[] = {
        {"empty", {}, 1},
        {"five bytes", {0xFE, 0xAC, 0x01, 0x00, 0x00}, 1},
        {"first header byte", with(0, 0xFF), 1},
        {"second header byte", with(1, 0xAD), 1},
        {"mode 3 for a mode 1 request", with(2, 0x03), 1},
        {"mode 1 frame read as mode 2", good, 2},
        {"length byte too large", with(3, 0x05), 1},
        {"length byte too small", with(3, 0x03), 1},
        {"checksum", with(8, 0x33), 1},
        {"data byte changed", with(5, 0x11), 1},
        {"one byte after the frame", extra, 1},
        {"two frames in one chunk", doubled, 1},
        {"byte before the frame", leading, 1},
        {"terminator missing", truncated, 1},
    };
    for (const auto& c : cases) {
        // Zeroed because the data of the good frame starts with 0x22, so an early copy would show
        // in dest[0].
        uint8_t dest[64] = {};
        EXPECT_EQ(parse_frame(c.mode, c.raw.data(), static_cast<int>(c.raw.size()), 64, dest), rejected)
            << c.what;
        EXPECT_EQ(dest[0], 0) << c.what << ": copied although rejected";
    }
}

TEST(WrapCan, IdentifierWordLittleEndianWithFlagInBit31) {
    const uint8_t message[] = {0x22, 0x10, 0x00, 0x00};
    uint8_t env[12] = {};
    // The result counts four identifier bytes plus the message: 4 + 4 = 8.
    EXPECT_EQ(wrap_can(1, 0x25, message, 4, env), 8);
    EXPECT_EQ(Bytes(env, env + 8), (Bytes{0x25, 0x00, 0x00, 0x80, 0x22, 0x10, 0x00, 0x00}));

    // Only the low 29 bits of the identifier and bit 0 of the flag count.
    EXPECT_EQ(wrap_can(2, 0xFFFFFFFFu, message, 0, env), 4);
    EXPECT_EQ(Bytes(env, env + 4), (Bytes{0xFF, 0xFF, 0xFF, 0x1F}));
    // Flag 3 has bit 0 set: 0x12345678 with bit 31 added is 0x92345678, stored lowest byte first.
    EXPECT_EQ(wrap_can(3, 0x12345678u, message, 1, env), 5);
    EXPECT_EQ(Bytes(env, env + 5), (Bytes{0x78, 0x56, 0x34, 0x92, 0x22}));
}

TEST(FramePrefix, ProperBeginningsOnly) {
    const Bytes good = reply(1, {0x22, 0x10, 0x00, 0x00});
    for (int n = 1; n < static_cast<int>(good.size()); ++n)
        EXPECT_TRUE(is_frame_prefix(1, good.data(), n)) << n << " bytes";
    EXPECT_FALSE(is_frame_prefix(1, good.data(), static_cast<int>(good.size())))
        << "a whole frame is no prefix";
    EXPECT_FALSE(is_frame_prefix(1, good.data(), 0));
    // Three bytes are the fewest that can show a wrong mode, since FE AC begins a frame of any
    // mode.
    EXPECT_FALSE(is_frame_prefix(2, good.data(), 3)) << "wrong mode";
    const uint8_t wrong_second[] = {0xFE, 0xAD};
    EXPECT_FALSE(is_frame_prefix(1, wrong_second, 2));
    const uint8_t wrong_first[] = {0xAC};
    EXPECT_FALSE(is_frame_prefix(1, wrong_first, 1));
    // N = 58 still fits 64 bytes; N = 59 never can.
    const uint8_t fits[] = {0xFE, 0xAC, 0x01, 58};
    // 59 + 6 = 65 bytes is over the limit, so waiting for the rest would be pointless.
    const uint8_t too_long[] = {0xFE, 0xAC, 0x01, 59};
    EXPECT_TRUE(is_frame_prefix(1, fits, 4));
    EXPECT_FALSE(is_frame_prefix(1, too_long, 4));
}

}  // namespace
}  // namespace kelvo
