#include "device/crc16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/config_block.h"

namespace kelvo {
namespace {

// Bit-serial CRC with the same polynomial, one bit at a time over the whole
// message: an independent route to the same number, so a wrong table index
// or shift in the table-driven loop shows up.
uint16_t bitwise_crc(uint16_t crc, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
        crc = static_cast<uint16_t>(crc ^ (b << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000u) ? static_cast<uint16_t>((crc << 1) ^ 0x1021u)
                                  : static_cast<uint16_t>(crc << 1);
        }
    }
    return crc;
}

uint16_t crc_of(const std::vector<uint8_t>& bytes, uint16_t initial = 0) {
    return Crc16(initial, bytes.data(), static_cast<uint16_t>(bytes.size()));
}

TEST(Crc16, TableEntries) {
    EXPECT_EQ(Crc16Table[0], 0x0000);
    EXPECT_EQ(Crc16Table[1], 0x1021);
    EXPECT_EQ(Crc16Table[2], 0x2042);
    EXPECT_EQ(Crc16Table[128], 0x9188);
    EXPECT_EQ(Crc16Table[255], 0x1EF0);
    for (int n = 0; n < 256; ++n) {
        const uint8_t byte = static_cast<uint8_t>(n);
        EXPECT_EQ(Crc16Table[n], bitwise_crc(0, {byte})) << "entry " << n;
    }
}

TEST(Crc16, GoldenVectors) {
    const char* check = "123456789";
    EXPECT_EQ(Crc16(0, reinterpret_cast<const uint8_t*>(check), 9), 0x31C3);

    EXPECT_EQ(crc_of(std::vector<uint8_t>(32, 0x00)), 0x0000);
    EXPECT_EQ(crc_of(std::vector<uint8_t>(32, 0xFF)), 0x84B4);

    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(crc_of(all), 0x7E55);

    // The block the editor's defaults encode to, as the initialisation
    // message carries it.
    EXPECT_EQ(Crc16(0, ReferenceBlock.data(), BlockSize), 0x6ED7);
}

TEST(Crc16, EmptyInputReturnsInitialValue) {
    const uint8_t byte = 0x5A;
    EXPECT_EQ(Crc16(0, &byte, 0), 0x0000);
    EXPECT_EQ(Crc16(0xBEEF, &byte, 0), 0xBEEF);
    EXPECT_EQ(Crc16(0x1234, nullptr, 5), 0x1234);
}

TEST(Crc16, MatchesBitwiseAndChainsAcrossPieces) {
    std::vector<uint8_t> data(300);
    uint32_t x = 12345;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    EXPECT_EQ(crc_of(data), bitwise_crc(0, data));
    EXPECT_EQ(crc_of(data, 0xFFFF), bitwise_crc(0xFFFF, data));

    // Continuing from the CRC of a first piece gives the CRC of the whole.
    const std::vector<uint8_t> head(data.begin(), data.begin() + 117);
    const std::vector<uint8_t> tail(data.begin() + 117, data.end());
    EXPECT_EQ(crc_of(tail, crc_of(head)), crc_of(data));
}

TEST(Crc16, EveryByteCounts) {
    // One flipped bit anywhere in a block changes the CRC: the initialisation
    // message relies on this to reject a damaged block.
    ConfigBlock block = ReferenceBlock;
    const uint16_t good = Crc16(0, block.data(), BlockSize);
    for (int i = 0; i < BlockSize; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            block[i] = static_cast<uint8_t>(block[i] ^ (1u << bit));
            EXPECT_NE(Crc16(0, block.data(), BlockSize), good) << "byte " << i << " bit " << bit;
            block[i] = static_cast<uint8_t>(block[i] ^ (1u << bit));
        }
    }
}

}  // namespace
}  // namespace kelvo
