#include "device/write_comparison.h"

#include <algorithm>

#include "device/commands.h"
#include "editor/codec.h"
#include "editor/editor.h"

namespace kelvo {

namespace {

// A control that also stores a field Write takes from elsewhere is not kept, and is compared.
// Without a first stored field the answer is false.
bool kept_from_servo(const FieldControl& f) {
    const std::span<const FieldDef* const> from_servo = write_plan().from_servo;
    for (const FieldDef* stored : f.stored)
        if (stored != nullptr && std::find(from_servo.begin(), from_servo.end(), stored) == from_servo.end())
            return false;
    return f.stored[0] != nullptr;
}

void clear_bits(ConfigBlock& mask, const FieldDef& f) {
    for (int i = 0; i < f.piece_count; ++i) mask[f.pieces[i].byte] &= uint8_t(~piece_mask(f.pieces[i]));
}

}  // namespace

WriteComparison compare_write(const ConfigBlock& n, const ConfigBlock& servo, uint8_t adapter_id,
                              char decimal_separator) {
    const ConfigBlock written = merge_for_write(n, servo, adapter_id);
    Editor before, after;
    set_decimal_separator(before, decimal_separator);
    set_decimal_separator(after, decimal_separator);
    DecodeBlock(before, servo);
    DecodeBlock(after, written);

    WriteComparison out;
    // The bits that change, byte 0 aside (never sent). The window shows the
    // bits the decoder reads, so their changes are the fields' changes
    // (bits that change with the kind while the value shown stays are no
    // change); a field that changes accounts for all of its bits.
    ConfigBlock unexplained{};
    // Servo 0x14 against written 0x10 leaves 0x04, the one differing bit.
    for (int i = 1; i < BlockSize; ++i) unexplained[i] = servo[i] ^ written[i];
    for (const FieldControl& f : field_controls()) {
        // Cleared even if the text stays the same. Further stored fields are cleared only with a
        // visible change, so one that differs alone ends up in hidden.
        if (f.stored[0] != nullptr) clear_bits(unexplained, *f.stored[0]);
        if (kept_from_servo(f)) {
            out.kept.push_back(&f);
            continue;
        }
        const std::string was = field_value(before, f);
        const std::string will = field_value(after, f);
        if (was == will) continue;
        out.changes.push_back({&f, was, will});
        for (const FieldDef* stored : f.stored)
            if (stored != nullptr) clear_bits(unexplained, *stored);
    }
    const FieldDef& binding = *write_plan().binding;
    // Tests only for a difference: a servo bound to another adapter must be refused beforehand, as
    // ReadConfig does.
    if (get_field(servo, binding) != get_field(written, binding)) {
        out.binds = true;
        out.servo_binding = uint8_t(get_field(servo, binding));
        out.adapter_id = adapter_id;
        clear_bits(unexplained, binding);
    }
    for (int i = 1; i < BlockSize; ++i)
        if (unexplained[i] != 0) out.hidden.push_back({i, servo[i], written[i]});
    return out;
}

TransferResult read_servo_block(Port& port, ConfigBlock& servo, uint8_t& adapter_id,
                                TransferControl* control) {
    Editor scratch;
    ConfigBlock block{};
    TransferResult r = ReadConfig(scratch, port, &block, control);
    if (r.kind != ResultSuccess) return r;
    // The identity as Read confirmed it.
    servo = block;
    adapter_id = r.adapter_id.value_or(0);
    return r;
}

}  // namespace kelvo
