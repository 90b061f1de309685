// The servo's 32-byte configuration block and its field layout.
//
// Every field is declared once, as the list of (byte, first bit, width)
// pieces that hold it, lowest bits first. get_field and set_field walk that
// list with explicit shifts and masks; no C++ bitfields are used, so the
// layout never depends on the compiler.
#pragma once

#include <array>
#include <cstdint>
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

struct FieldDef {
    const char* name;
    uint8_t piece_count;
    FieldPiece pieces[2];  // low bits first
    int width() const {
        int w = 0;
        for (int i = 0; i < piece_count; ++i) w += pieces[i].width;
        return w;
    }
};

// The fields, by their device names. The order is the block's byte order.
namespace field {
inline constexpr FieldDef max_duty_1{"max_duty_1", 1, {{1, 0, 8}}};
inline constexpr FieldDef max_duty_2{"max_duty_2", 1, {{2, 0, 8}}};
inline constexpr FieldDef boost{"boost", 1, {{3, 0, 8}}};
inline constexpr FieldDef stretch{"stretch", 1, {{4, 0, 3}}};
inline constexpr FieldDef Soft_Start{"Soft_Start", 1, {{4, 3, 1}}};
inline constexpr FieldDef k20_sel{"k20_sel", 1, {{4, 6, 1}}};
inline constexpr FieldDef spd_sel{"spd_sel", 1, {{4, 7, 1}}};
inline constexpr FieldDef dead_band{"dead_band", 1, {{5, 0, 6}}};
inline constexpr FieldDef lock{"lock", 1, {{5, 6, 1}}};
inline constexpr FieldDef allow_uncontrolled{"allow_uncontrolled", 1, {{5, 7, 1}}};
inline constexpr FieldDef fixed_flags{"fixed_flags", 1, {{6, 0, 8}}};
inline constexpr FieldDef pulse_lower{"pulse_lower", 2, {{7, 0, 8}, {9, 0, 4}}};
inline constexpr FieldDef pulse_upper{"pulse_upper", 2, {{8, 0, 8}, {9, 4, 4}}};
inline constexpr FieldDef neutral{"neutral", 2, {{11, 0, 8}, {10, 0, 5}}};
inline constexpr FieldDef reversion{"reversion", 1, {{10, 6, 1}}};
inline constexpr FieldDef uncontrolled_pos{"uncontrolled_pos", 2, {{12, 0, 8}, {13, 0, 4}}};
inline constexpr FieldDef prot1_time{"prot1_time", 2, {{19, 0, 8}, {13, 4, 2}}};
inline constexpr FieldDef prot2_time{"prot2_time", 2, {{20, 0, 8}, {13, 6, 2}}};
inline constexpr FieldDef uncontrolled_time{"uncontrolled_time", 1, {{14, 0, 8}}};
inline constexpr FieldDef left_angle{"left_angle", 1, {{16, 0, 8}}};
inline constexpr FieldDef right_angle{"right_angle", 1, {{17, 0, 8}}};
inline constexpr FieldDef prot1_cancle{"prot1_cancle", 1, {{18, 3, 1}}};
inline constexpr FieldDef prot2_cancle{"prot2_cancle", 1, {{18, 4, 1}}};
inline constexpr FieldDef prot1en{"prot1en", 1, {{18, 6, 1}}};
inline constexpr FieldDef prot2en{"prot2en", 1, {{18, 7, 1}}};
inline constexpr FieldDef prot1_pwm{"prot1_pwm", 1, {{21, 0, 8}}};
inline constexpr FieldDef prot2_pwm{"prot2_pwm", 1, {{22, 0, 8}}};
inline constexpr FieldDef prot_pot_err{"prot_pot_err", 2, {{23, 0, 8}, {24, 0, 5}}};
inline constexpr FieldDef pot_sam_times{"pot_sam_times", 1, {{25, 0, 8}}};
inline constexpr FieldDef prot_pwm_err{"prot_pwm_err", 1, {{26, 0, 8}}};
inline constexpr FieldDef spd{"spd", 2, {{27, 0, 8}, {28, 0, 4}}};
inline constexpr FieldDef adapter_id{"adapter_id", 1, {{29, 0, 8}}};
inline constexpr FieldDef servo_kind{"servo_kind", 1, {{31, 0, 2}}};
}  // namespace field

// Every field, for walkers and for the layout test.
std::span<const FieldDef* const> all_fields();

// The field's value, assembled from its pieces (unsigned).
uint32_t get_field(const ConfigBlock& block, const FieldDef& f);

// Stores the low width bits of value into the field; the other bits of any
// shared byte keep what the block already holds.
void set_field(ConfigBlock& block, const FieldDef& f, uint32_t value);

// The block the editor's designed defaults encode to (ordinary servo).
constexpr ConfigBlock ReferenceBlock = {
    0x00, 0xD1, 0xD1, 0x4C, 0x02, 0x23, 0x04, 0xE2,  // 0-7
    0xC4, 0x94, 0x0D, 0x80, 0x71, 0x02, 0x14, 0x00,  // 8-15
    0x80, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 16-23
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 24-31
};

// The adapter identities that mean "none" / "unbound".
constexpr bool adapter_id_is_none(uint8_t id) { return id == 0x00 || id == 0xFF; }

}  // namespace kelvo
