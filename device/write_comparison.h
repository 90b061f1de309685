// What a Write would change on a servo, before it happens: the servo's block
// beside the block Write would send it (device/transfers.h, merge_for_write
// of the editor's block with the servo's), both decoded and compared field by
// field as the window shows them.
//
// The fields Write keeps from the servo (the protection settings) cannot
// change and are left out, by name. Besides the fields, a Write binds an
// unbound servo to the adapter in use, and may clear bits the window does
// not show (reserved bits, or a max_duty_1 that differs from max_duty_2);
// those are changes too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/transfers.h"
#include "editor/config_block.h"
#include "editor/field_values.h"

namespace kelvo {

class Port;
class TransferControl;

struct FieldChange {
    const FieldControl* field = nullptr;
    std::string servo;    // the value on the servo, as the window shows it
    std::string written;  // the value after the Write
};

// A byte whose bits change without any shown field changing.
struct HiddenChange {
    int byte = 0;  // 1-31
    uint8_t servo = 0;
    uint8_t written = 0;
};

struct WriteComparison {
    // In the order show lists the fields.
    std::vector<FieldChange> changes;
    // The fields left out, since Write keeps the servo's own.
    std::vector<const FieldControl*> kept;
    // The servo is unbound (00 or FF) and a Write binds it to adapter_id.
    bool binds = false;
    uint8_t servo_binding = 0;
    uint8_t adapter_id = 0;
    std::vector<HiddenChange> hidden;

    bool changes_nothing() const { return changes.empty() && !binds && hidden.empty(); }
};

// Compares the servo's block with what a Write of n (the block EncodeBlock
// gives for the editor) would leave on it, for the adapter adapter_id. The
// values are written with decimal_separator, as the window shows them.
WriteComparison compare_write(const ConfigBlock& n, const ConfigBlock& servo, uint8_t adapter_id,
                              char decimal_separator = '.');

// Read config's steps without an editor: the probe, the servo's block read
// twice with retries, the adapter's identity (00 and FF refused) and the
// binding (a servo bound to another adapter is refused), for servo and
// adapter_id. Nothing is written. Stops on a request through control like
// Read.
TransferResult read_servo_block(Port& port, ConfigBlock& servo, uint8_t& adapter_id,
                                TransferControl* control = nullptr);

}  // namespace kelvo
