#include "editor/config_block.h"

namespace kelvo {

namespace {
constexpr const FieldDef* kFields[] = {
    &field::max_duty_1,
    &field::max_duty_2,
    &field::boost,
    &field::stretch,
    &field::Soft_Start,
    &field::k20_sel,
    &field::spd_sel,
    &field::dead_band,
    &field::lock,
    &field::allow_uncontrolled,
    &field::fixed_flags,
    &field::pulse_lower,
    &field::pulse_upper,
    &field::neutral,
    &field::reversion,
    &field::uncontrolled_pos,
    &field::prot1_time,
    &field::prot2_time,
    &field::uncontrolled_time,
    &field::left_angle,
    &field::right_angle,
    &field::prot1_cancle,
    &field::prot2_cancle,
    &field::prot1en,
    &field::prot2en,
    &field::prot1_pwm,
    &field::prot2_pwm,
    &field::prot_pot_err,
    &field::pot_sam_times,
    &field::prot_pwm_err,
    &field::spd,
    &field::adapter_id,
    &field::servo_kind,
};
}  // namespace

std::span<const FieldDef* const> all_fields() { return kFields; }

uint32_t get_field(const ConfigBlock& block, const FieldDef& f) {
    uint32_t value = 0;
    int at = 0;
    for (int i = 0; i < f.piece_count; ++i) {
        const FieldPiece& p = f.pieces[i];
        const uint32_t mask = (1u << p.width) - 1u;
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
