/*
 * Checks the table of field definitions that maps named values onto bits of the configuration
 * block. Coverage, reserved bits and unique names are tested on the table itself, by walking
 * all_fields(). Masks, split fields and neighbouring bits are tested by writing through set_field
 * and looking at the raw bytes, so an error shared by set_field and get_field cannot cancel out.
 * Each test builds its own blocks, so their order does not matter.
 */
#include "editor/config_block.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kelvo {
namespace {

TEST(ConfigBlockLayout, FieldsHoldEveryBitExactlyOnce) {
    ConfigBlock covered{};
    for (const FieldDef* f : all_fields()) {
        for (int i = 0; i < f->piece_count; ++i) {
            const FieldPiece& p = f->pieces[i];
            // These two must stop the test, since p.byte indexes covered below and a piece may not
            // run past bit 7 of its byte.
            ASSERT_LT(p.byte, BlockSize) << f->name;
            ASSERT_LE(p.shift + p.width, 8) << f->name;
            const uint8_t mask = piece_mask(p);
            EXPECT_EQ(covered[p.byte] & mask, 0) << f->name << " overlaps in byte " << int(p.byte);
            covered[p.byte] |= mask;
        }
    }
    // The overlap check above rules out bits claimed twice; this one finds bits that no field
    // claims.
    for (int b = 0; b < BlockSize; ++b) EXPECT_EQ(covered[size_t(b)], 0xFF) << "byte " << b;
}

TEST(ConfigBlockLayout, ReservedRunsAreTheBitsTheDeviceKeeps) {
    // The device's documented reserved bits, byte -> mask.
    const std::pair<int, uint8_t> documented[] = {
        {0, 0xFF},  {4, 0x30},  {10, 0xA0}, {15, 0xFF}, {18, 0x27},
        {24, 0xE0}, {28, 0xF0}, {30, 0xFF}, {31, 0xFC},
    };
    ConfigBlock expected{};
    for (auto [byte, mask] : documented) expected[size_t(byte)] = mask;
    EXPECT_EQ(ReservedMask, expected);
    // Each run is named after where it starts, so Write's plan can be read
    // against the layout.
    for (const FieldDef* f : all_fields()) {
        if (!f->reserved) continue;
        // The name is built from the first piece alone, so a reserved run may not be split.
        ASSERT_EQ(f->piece_count, 1) << f->name;
        const std::string name =
            "reserved_" + std::to_string(f->pieces[0].byte) + "_" + std::to_string(f->pieces[0].shift);
        EXPECT_EQ(f->name, name);
    }
}

TEST(ConfigBlockLayout, AFieldsMaskIsWhatSettingItCanChange) {
    for (const FieldDef* f : all_fields()) {
        ConfigBlock ones{};
        // All ones relies on set_field cutting the value to the field's width.
        set_field(ones, *f, 0xFFFFFFFFu);
        EXPECT_EQ(mask_of({f}), ones) << f->name;
        ConfigBlock zeros;
        zeros.fill(0xFF);
        set_field(zeros, *f, 0);
        // Clearing must touch the same bits as setting. The cast is needed because ~ promotes the
        // byte to int.
        for (int b = 0; b < BlockSize; ++b) EXPECT_EQ(uint8_t(~zeros[size_t(b)]), ones[size_t(b)]) << f->name;
    }
    const ConfigBlock two = mask_of({&field::prot1_time, &field::prot2_time});
    // Both times keep their top two bits in byte 13: 0x30 for the first and 0xC0 for the second,
    // together 0xF0.
    EXPECT_EQ(two[13], 0xF0);
    EXPECT_EQ(two[19], 0xFF);
    EXPECT_EQ(two[20], 0xFF);
}

TEST(ConfigBlockLayout, FieldNamesAreUnique) {
    std::set<std::string> names;
    for (const FieldDef* f : all_fields()) EXPECT_TRUE(names.insert(f->name).second) << f->name;
}

struct SplitCase {
    const FieldDef* f;
    uint32_t value;
    int low_byte;
    uint8_t low;
    int high_byte;
    uint8_t high_bits;  // the bits as they sit in the high byte
};

TEST(ConfigBlockLayout, SplitFieldsPlaceTheirHighBitsWhereTheLayoutSays) {
    const SplitCase cases[] = {
        {&field::pulse_lower, 0xABC, 7, 0xBC, 9, 0x0A},
        {&field::pulse_upper, 0xABC, 8, 0xBC, 9, 0xA0},
        {&field::neutral, 0x1D80, 11, 0x80, 10, 0x1D},
        {&field::uncontrolled_pos, 0x271, 12, 0x71, 13, 0x02},
        {&field::prot1_time, 0x3FF, 19, 0xFF, 13, 0x30},
        {&field::prot2_time, 0x2AA, 20, 0xAA, 13, 0x80},
        {&field::prot_pot_err, 0x1FFF, 23, 0xFF, 24, 0x1F},
        {&field::spd, 1000, 27, 0xE8, 28, 0x03},
    };
    // For example, spd 1000 is 0x3E8, so byte 27 gets 0xE8 and byte 28 gets 0x03. The block starts
    // at zero, so the whole high byte can be compared.
    for (const SplitCase& c : cases) {
        ConfigBlock b{};
        set_field(b, *c.f, c.value);
        EXPECT_EQ(b[size_t(c.low_byte)], c.low) << c.f->name;
        EXPECT_EQ(b[size_t(c.high_byte)], c.high_bits) << c.f->name;
        EXPECT_EQ(get_field(b, *c.f), c.value) << c.f->name;
    }
}

TEST(ConfigBlockLayout, SettingAFieldKeepsItsNeighboursAndCutsToItsWidth) {
    ConfigBlock b;
    b.fill(0xFF);
    set_field(b, field::prot1_time, 0);
    EXPECT_EQ(b[19], 0x00);
    EXPECT_EQ(b[13], 0xCF);              // prot2_time and uncontrolled_pos bits untouched
    set_field(b, field::dead_band, 64);  // 7 bits into a 6-bit field
    // 64 has its low six bits clear, so 0 is stored and only the top two bits of the byte stay
    // set. set_field does not saturate; callers must limit a value first.
    EXPECT_EQ(b[5], 0xC0);
    EXPECT_EQ(get_field(b, field::dead_band), 0u);
}

}  // namespace
}  // namespace kelvo
