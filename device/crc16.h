// CRC-16 of the initialisation message: polynomial 0x1021, most significant
// bit first, table driven. With initial value 0 this is CRC-16/XMODEM
// (no reflection, no final XOR; "123456789" gives 0x31C3).
#pragma once

#include <array>
#include <cstdint>

namespace kelvo {

using Crc16TableType = std::array<uint16_t, 256>;

// Entry n is the CRC of the single byte n with initial value 0: n shifted
// left by 8 and reduced bit by bit by 0x1021, most significant bit first.
constexpr Crc16TableType make_crc16_table() {
    Crc16TableType table{};
    for (unsigned n = 0; n < 256; ++n) {
        uint16_t crc = static_cast<uint16_t>(n << 8);
        for (int bit = 0; bit < 8; ++bit) {
            const bool top = (crc & 0x8000u) != 0;
            crc = static_cast<uint16_t>(crc << 1);
            if (top) crc = static_cast<uint16_t>(crc ^ 0x1021u);
        }
        table[n] = crc;
    }
    return table;
}

// Computed by the compiler; nothing is typed in by hand.
inline constexpr Crc16TableType Crc16Table = make_crc16_table();

// The CRC of length bytes at data, starting from initial. Returns initial
// unchanged when length is 0 (or data is null).
uint16_t Crc16(uint16_t initial, const uint8_t* data, uint16_t length);

}  // namespace kelvo
