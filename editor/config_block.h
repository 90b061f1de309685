// The servo's 32-byte configuration block and its field layout.
//
// Every field is declared once, as the list of (byte, first bit, width)
// pieces that hold it, lowest bits first. get_field and set_field walk that
// list with explicit shifts and masks; no C++ bitfields are used, so the
// layout never depends on the compiler. The bits the device keeps for itself
// are declared as reserved runs, so that the table names every bit of the
// block exactly once and masks can be built from names (mask_of).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace kelvo {

constexpr int BlockSize = 32;
using ConfigBlock = std::array<uint8_t, BlockSize>;

// One run of bits inside one byte of the block.
struct FieldPiece {
    uint8_t byte;   // 0..31
    uint8_t shift;  // first bit within the byte, 0 = least significant
    uint8_t width;  // number of bits, 1..8
};

// The piece's bits within its byte.
constexpr uint8_t piece_mask(const FieldPiece& p) { return uint8_t(((1u << p.width) - 1u) << p.shift); }

struct FieldDef {
    const char* name;
    uint8_t piece_count;
    FieldPiece pieces[2];   // low bits first
    bool reserved = false;  // kept by the device: the editor never writes it, the decoder never reads it
    constexpr int width() const {
        int w = 0;
        for (int i = 0; i < piece_count; ++i) w += pieces[i].width;
        return w;
    }
};

// A reserved run is named reserved_<byte>_<first bit>.
constexpr FieldDef reserved_run(const char* name, uint8_t byte, uint8_t shift, uint8_t width) {
    return {name, 1, {{byte, shift, width}, {0, 0, 0}}, true};
}

// The fields, by their device names. The order is the block's byte order.
namespace field {
inline constexpr FieldDef reserved_0_0 = reserved_run("reserved_0_0", 0, 0, 8);
inline constexpr FieldDef max_duty_1{"max_duty_1", 1, {{1, 0, 8}}};
inline constexpr FieldDef max_duty_2{"max_duty_2", 1, {{2, 0, 8}}};
inline constexpr FieldDef boost{"boost", 1, {{3, 0, 8}}};
inline constexpr FieldDef stretch{"stretch", 1, {{4, 0, 3}}};
inline constexpr FieldDef Soft_Start{"Soft_Start", 1, {{4, 3, 1}}};
inline constexpr FieldDef reserved_4_4 = reserved_run("reserved_4_4", 4, 4, 2);
inline constexpr FieldDef k20_sel{"k20_sel", 1, {{4, 6, 1}}};
inline constexpr FieldDef spd_sel{"spd_sel", 1, {{4, 7, 1}}};
inline constexpr FieldDef dead_band{"dead_band", 1, {{5, 0, 6}}};
inline constexpr FieldDef lock{"lock", 1, {{5, 6, 1}}};
inline constexpr FieldDef allow_uncontrolled{"allow_uncontrolled", 1, {{5, 7, 1}}};
inline constexpr FieldDef fixed_flags{"fixed_flags", 1, {{6, 0, 8}}};
inline constexpr FieldDef pulse_lower{"pulse_lower", 2, {{7, 0, 8}, {9, 0, 4}}};
inline constexpr FieldDef pulse_upper{"pulse_upper", 2, {{8, 0, 8}, {9, 4, 4}}};
inline constexpr FieldDef neutral{"neutral", 2, {{11, 0, 8}, {10, 0, 5}}};
inline constexpr FieldDef reserved_10_5 = reserved_run("reserved_10_5", 10, 5, 1);
inline constexpr FieldDef reversion{"reversion", 1, {{10, 6, 1}}};
inline constexpr FieldDef reserved_10_7 = reserved_run("reserved_10_7", 10, 7, 1);
inline constexpr FieldDef uncontrolled_pos{"uncontrolled_pos", 2, {{12, 0, 8}, {13, 0, 4}}};
inline constexpr FieldDef prot1_time{"prot1_time", 2, {{19, 0, 8}, {13, 4, 2}}};
inline constexpr FieldDef prot2_time{"prot2_time", 2, {{20, 0, 8}, {13, 6, 2}}};
inline constexpr FieldDef uncontrolled_time{"uncontrolled_time", 1, {{14, 0, 8}}};
inline constexpr FieldDef reserved_15_0 = reserved_run("reserved_15_0", 15, 0, 8);
inline constexpr FieldDef left_angle{"left_angle", 1, {{16, 0, 8}}};
inline constexpr FieldDef right_angle{"right_angle", 1, {{17, 0, 8}}};
inline constexpr FieldDef reserved_18_0 = reserved_run("reserved_18_0", 18, 0, 3);
inline constexpr FieldDef prot1_cancle{"prot1_cancle", 1, {{18, 3, 1}}};
inline constexpr FieldDef prot2_cancle{"prot2_cancle", 1, {{18, 4, 1}}};
inline constexpr FieldDef reserved_18_5 = reserved_run("reserved_18_5", 18, 5, 1);
inline constexpr FieldDef prot1en{"prot1en", 1, {{18, 6, 1}}};
inline constexpr FieldDef prot2en{"prot2en", 1, {{18, 7, 1}}};
inline constexpr FieldDef prot1_pwm{"prot1_pwm", 1, {{21, 0, 8}}};
inline constexpr FieldDef prot2_pwm{"prot2_pwm", 1, {{22, 0, 8}}};
inline constexpr FieldDef prot_pot_err{"prot_pot_err", 2, {{23, 0, 8}, {24, 0, 5}}};
// Two runs in byte 24: Write keeps bits 5-6 from the servo but clears bit 7.
inline constexpr FieldDef reserved_24_5 = reserved_run("reserved_24_5", 24, 5, 2);
inline constexpr FieldDef reserved_24_7 = reserved_run("reserved_24_7", 24, 7, 1);
inline constexpr FieldDef pot_sam_times{"pot_sam_times", 1, {{25, 0, 8}}};
inline constexpr FieldDef prot_pwm_err{"prot_pwm_err", 1, {{26, 0, 8}}};
inline constexpr FieldDef spd{"spd", 2, {{27, 0, 8}, {28, 0, 4}}};
inline constexpr FieldDef reserved_28_4 = reserved_run("reserved_28_4", 28, 4, 4);
inline constexpr FieldDef adapter_id{"adapter_id", 1, {{29, 0, 8}}};
inline constexpr FieldDef reserved_30_0 = reserved_run("reserved_30_0", 30, 0, 8);
inline constexpr FieldDef servo_kind{"servo_kind", 1, {{31, 0, 2}}};
inline constexpr FieldDef reserved_31_2 = reserved_run("reserved_31_2", 31, 2, 6);
}  // namespace field

// Every field, reserved runs included, in the order above: together they
// hold every bit of the block exactly once.
inline constexpr const FieldDef* AllFields[] = {
    &field::reserved_0_0,
    &field::max_duty_1,
    &field::max_duty_2,
    &field::boost,
    &field::stretch,
    &field::Soft_Start,
    &field::reserved_4_4,
    &field::k20_sel,
    &field::spd_sel,
    &field::dead_band,
    &field::lock,
    &field::allow_uncontrolled,
    &field::fixed_flags,
    &field::pulse_lower,
    &field::pulse_upper,
    &field::neutral,
    &field::reserved_10_5,
    &field::reversion,
    &field::reserved_10_7,
    &field::uncontrolled_pos,
    &field::prot1_time,
    &field::prot2_time,
    &field::uncontrolled_time,
    &field::reserved_15_0,
    &field::left_angle,
    &field::right_angle,
    &field::reserved_18_0,
    &field::prot1_cancle,
    &field::prot2_cancle,
    &field::reserved_18_5,
    &field::prot1en,
    &field::prot2en,
    &field::prot1_pwm,
    &field::prot2_pwm,
    &field::prot_pot_err,
    &field::reserved_24_5,
    &field::reserved_24_7,
    &field::pot_sam_times,
    &field::prot_pwm_err,
    &field::spd,
    &field::reserved_28_4,
    &field::adapter_id,
    &field::reserved_30_0,
    &field::servo_kind,
    &field::reserved_31_2,
};
constexpr std::span<const FieldDef* const> all_fields() { return AllFields; }

// Whether the fields hold every bit of the block exactly once: each of one
// or two pieces inside a byte of the block, no bit in two pieces, no bit in
// none.
constexpr bool holds_every_bit_once(std::span<const FieldDef* const> fields) {
    ConfigBlock covered{};
    for (const FieldDef* f : fields) {
        if (f->piece_count < 1 || f->piece_count > 2) return false;
        for (int i = 0; i < f->piece_count; ++i) {
            const FieldPiece& p = f->pieces[i];
            if (p.byte >= BlockSize || p.width < 1 || p.shift + p.width > 8) return false;
            const uint8_t bits = piece_mask(p);
            if ((covered[p.byte] & bits) != 0) return false;
            covered[p.byte] |= bits;
        }
    }
    for (const uint8_t byte : covered)
        if (byte != 0xFF) return false;
    return true;
}
// A layout with a bit held twice or not at all does not compile; the layout
// test says which bits.
static_assert(holds_every_bit_once(AllFields), "every bit of the block must belong to exactly one field");

// Sets the field's bits in a mask over the block.
constexpr void add_field_bits(ConfigBlock& mask, const FieldDef& f) {
    for (int i = 0; i < f.piece_count; ++i) mask[f.pieces[i].byte] |= piece_mask(f.pieces[i]);
}

// The bits of the given fields, byte by byte: mask_of({&field::prot1_time,
// &field::prot1en}) has all of byte 19, bits 4-5 of byte 13 and bit 6 of
// byte 18 set.
constexpr ConfigBlock mask_of(std::span<const FieldDef* const> fields) {
    ConfigBlock m{};
    for (const FieldDef* f : fields) add_field_bits(m, *f);
    return m;
}
constexpr ConfigBlock mask_of(std::initializer_list<const FieldDef*> fields) {
    return mask_of(std::span<const FieldDef* const>(fields.begin(), fields.size()));
}

// The bits of every reserved run: the bits the editor never writes and the
// decoder never reads.
inline constexpr ConfigBlock ReservedMask = [] {
    ConfigBlock m{};
    for (const FieldDef* f : all_fields())
        if (f->reserved) add_field_bits(m, *f);
    return m;
}();

// The field's value, assembled from its pieces (unsigned).
uint32_t get_field(const ConfigBlock& block, const FieldDef& f);

// Stores the low width bits of value into the field; the other bits of any
// shared byte keep what the block already holds.
void set_field(ConfigBlock& block, const FieldDef& f, uint32_t value);

// The block the editor's defaults encode to (ordinary servo).
constexpr ConfigBlock ReferenceBlock = {
    0x00, 0xD1, 0xD1, 0x4C, 0x02, 0x23, 0x04, 0xE2,  // 0-7
    0xC4, 0x94, 0x0D, 0x80, 0x71, 0x02, 0x14, 0x00,  // 8-15
    0x80, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 16-23
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 24-31
};

// The adapter identities that mean "none" / "unbound".
constexpr bool adapter_id_is_none(uint8_t id) { return id == 0x00 || id == 0xFF; }

}  // namespace kelvo
