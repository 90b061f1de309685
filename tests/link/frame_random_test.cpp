// Random byte chunks against the reply parser: whatever arrives, a chunk is
// either rejected or is exactly one well-formed frame, and the receive path
// never reads or writes out of bounds (the sanitizer build runs this too).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "link/frame.h"
#include "link/frame_link.h"
#include "tests/support/fake_serial.h"
#include "tests/support/link_results.h"

namespace kelvo {
namespace {

TEST(FrameRandom, AcceptedChunksAreExactlyOneFrame) {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> byte(0, 255), len(0, 70), mode(1, 3), pick(0, 3);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> chunk(size_t(len(rng)));
        for (uint8_t& b : chunk) b = uint8_t(byte(rng));
        const int m = mode(rng);
        // Now and then a real frame, sometimes damaged by one byte.
        if (pick(rng) == 0 && chunk.size() >= 9) {
            const int n = int(chunk.size()) - 6;
            if (n <= 40) {
                std::vector<uint8_t> data(chunk.begin(), chunk.begin() + n);
                chunk.resize(size_t(n) + 6);
                build_frame(m, data.data(), n, chunk.data());
                if (pick(rng) == 0) chunk[size_t(byte(rng)) % chunk.size()] ^= 0x10;
            }
        }
        uint8_t dest[64];
        const FrameResult parsed = parse_frame(m, chunk.data(), int(chunk.size()), 64, dest);
        if (!parsed.taken()) continue;
        const int r = parsed.count;
        ++accepted;
        ASSERT_EQ(size_t(r) + 6, chunk.size());
        std::vector<uint8_t> rebuilt(chunk.size());
        if (r >= 3 && r <= 40) {
            build_frame(m, dest, r, rebuilt.data());
            rebuilt.back() = chunk.back();  // the terminator is not examined
            EXPECT_EQ(rebuilt, chunk);
        }
    }
    EXPECT_GT(accepted, 1000);
}

TEST(FrameRandom, PollFrameSurvivesAnyStream) {
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> byte(0, 255), len(1, 90);
    FakeSerial device;
    ASSERT_TRUE(device.open("/dev/fake").ok());
    FrameLink link(device);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> stream(size_t(len(rng)));
        for (uint8_t& b : stream) b = uint8_t(byte(rng) < 40 ? 0xFE : byte(rng));
        device.feed(stream);
        uint8_t dest[8];
        const FrameResult r = link.poll_frame(1, dest, int(sizeof dest), 0);
        EXPECT_TRUE(r == testing::timed_out || (r.taken() && r.count >= 1 && r.count <= 8))
            << ::testing::PrintToString(r);
        device.purge_input();
    }
}

}  // namespace
}  // namespace kelvo
