/*
 * Folds bytes into a running CRC, one table lookup each, after compile-time spot checks of the
 * generated table.
 */
#include "device/crc16.h"

namespace kelvo {

static_assert(Crc16Table[0] == 0x0000);
static_assert(Crc16Table[1] == 0x1021);
static_assert(Crc16Table[2] == 0x2042);
static_assert(Crc16Table[255] == 0x1EF0);

uint16_t Crc16(uint16_t initial, const uint8_t* data, uint16_t length) {
    uint16_t crc = initial;
    if (data == nullptr) return crc;
    for (uint16_t i = 0; i < length; ++i) {
        // From crc 0, byte 0x01 selects entry 1, so crc becomes 0x1021.
        const uint8_t index = static_cast<uint8_t>((crc >> 8) ^ data[i]);
        crc = static_cast<uint16_t>(Crc16Table[index] ^ static_cast<uint16_t>(crc << 8));
    }
    return crc;
}

}  // namespace kelvo
