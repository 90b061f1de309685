/*
 * Packs and unpacks the block's fields by walking each field's pieces, low bits first, with a bit
 * offset that both functions advance alike.
 */
#include "editor/config_block.h"

namespace kelvo {

uint32_t get_field(const ConfigBlock& block, const FieldDef& f) {
    uint32_t value = 0;
    int at = 0;
    for (int i = 0; i < f.piece_count; ++i) {
        const FieldPiece& p = f.pieces[i];
        const uint32_t mask = (1u << p.width) - 1u;
        // For pulse_lower in ReferenceBlock, 0xE2 from byte 7 and 4 from byte 9 give 0x4E2, 1250.
        value |= ((uint32_t(block[p.byte]) >> p.shift) & mask) << at;
        at += p.width;
    }
    return value;
}

void set_field(ConfigBlock& block, const FieldDef& f, uint32_t value) {
    int at = 0;
    for (int i = 0; i < f.piece_count; ++i) {
        const FieldPiece& p = f.pieces[i];
        const uint32_t mask = ((1u << p.width) - 1u) << p.shift;
        const uint32_t bits = ((value >> at) << p.shift) & mask;
        block[p.byte] = uint8_t((block[p.byte] & ~mask) | bits);
        at += p.width;
    }
}

}  // namespace kelvo
