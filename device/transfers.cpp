#include "device/transfers.h"

#include "device/commands.h"
#include "editor/codec.h"
#include "editor/editor.h"
#include "link/port.h"
#include "link/text_util.h"

namespace kelvo {

namespace {

// From the servo's current block: the protection settings, whose controls
// stay hidden, and the reserved bits the servo keeps.
constexpr const FieldDef* kFromServo[] = {
    &field::prot1_time,   &field::prot2_time,    &field::prot1_cancle,  &field::prot1en,
    &field::prot1_pwm,    &field::prot2_pwm,     &field::prot_pot_err,  &field::pot_sam_times,
    &field::prot_pwm_err, &field::reserved_15_0, &field::reserved_24_5, &field::reserved_28_4,
};

// Always sent with a fixed value: protection 2 off, the fixed flags byte,
// and the reserved bits the servo must see cleared.
constexpr FixedField kFixed[] = {
    {&field::fixed_flags, 0x04}, {&field::prot2_cancle, 0},  {&field::prot2en, 0},
    {&field::reserved_4_4, 0},   {&field::reserved_10_7, 0}, {&field::reserved_18_0, 0},
    {&field::reserved_18_5, 0},  {&field::reserved_24_7, 0},
};

// From the editor: every field the visible editor shows, and the reserved
// bits the encoder leaves 0.
constexpr const FieldDef* kFromEditor[] = {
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
    &field::pulse_lower,
    &field::pulse_upper,
    &field::neutral,
    &field::reserved_10_5,
    &field::reversion,
    &field::uncontrolled_pos,
    &field::uncontrolled_time,
    &field::left_angle,
    &field::right_angle,
    &field::spd,
    &field::reserved_30_0,
    &field::servo_kind,
    &field::reserved_31_2,
};

constexpr WritePlan kWritePlan{kFromServo, kFixed, kFromEditor, &field::adapter_id};

TransferResult fail(std::string reason) { return {ResultFailure, std::move(reason)}; }

// The adapter must have an identity: 00 and FF mean none.
bool identity_usable(uint8_t id, std::string& reason) {
    if (adapter_id_is_none(id)) {
        reason = "the adapter has no identity (" + hex2(id) + ")";
        return false;
    }
    return true;
}

bool bound_elsewhere(uint8_t servo_id, uint8_t adapter, std::string& reason) {
    if (adapter_id_is_none(servo_id) || servo_id == adapter) return false;
    reason = "servo is bound to adapter " + hex2(servo_id) + ", this adapter is " + hex2(adapter);
    return true;
}

}  // namespace

const WritePlan& write_plan() { return kWritePlan; }

ConfigBlock merge_for_write(const ConfigBlock& n, const ConfigBlock& c, uint8_t adapter_id) {
    const WritePlan& plan = write_plan();
    ConfigBlock out{};
    for (const FieldDef* f : plan.from_editor) set_field(out, *f, get_field(n, *f));
    for (const FieldDef* f : plan.from_servo) set_field(out, *f, get_field(c, *f));
    for (const FixedField& x : plan.fixed) set_field(out, *x.field, x.value);
    set_field(out, *plan.binding, adapter_id);
    return out;
}

TransferResult ReadConfig(Editor& ed, Port& port, ConfigBlock* read_block) {
    std::string why;
    if (!ProbeDevice(port, &why)) return fail(why);
    ConfigBlock block{};
    if (!ReadBlockRetry(port, block.data(), &why)) return fail(why);
    uint8_t id = 0;
    if (!ReadAdapterId(port, id, &why)) return fail(why);
    if (!identity_usable(id, why)) return fail(why);
    if (bound_elsewhere(block[29], id, why)) return fail(why);
    DecodeBlock(ed, block);
    if (read_block) *read_block = block;
    return {ResultSuccess, {}};
}

TransferResult WriteConfig(Editor& ed, Port& port) {
    std::string why;
    if (!ProbeDevice(port, &why)) return fail(why);
    ConfigBlock n{};
    EncodeBlock(ed, n);
    uint8_t id = 0;
    if (!ReadAdapterId(port, id, &why)) return fail(why);
    if (!identity_usable(id, why)) return fail(why);
    ConfigBlock c{};
    if (!ReadBlockRetry(port, c.data(), &why)) return fail(why);
    if (bound_elsewhere(uint8_t(get_field(c, field::adapter_id)), id, why))
        return fail(why + "; nothing was written");
    const ConfigBlock out = merge_for_write(n, c, id);
    for (int attempt = 0; attempt < 3; ++attempt)
        if (WriteBlock(port, out.data(), BlockSize, &why)) return {ResultSuccess, {}};
    return fail("writing the block failed three times (last: " + why + ")");
}

TransferResult InitConfig(Editor& ed, Port& port) {
    std::string why;
    ConfigBlock block{};
    EncodeBlock(ed, block);
    uint8_t id = 0;
    if (!ReadAdapterId(port, id, &why)) return fail(why);
    block[29] = id;  // whatever it is: 00 and FF leave the servo unbound
    uint8_t data[InitDataSize] = {};
    for (int i = 0; i < BlockSize; ++i) data[i] = block[i];
    for (int attempt = 0; attempt < 3; ++attempt)
        if (SendInitMessage(port, data, InitDataSize, &why)) return {ResultSuccess, {}};
    return fail("the initialisation failed three times (last: " + why + ")");
}

}  // namespace kelvo
