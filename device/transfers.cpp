#include "device/transfers.h"

#include "device/commands.h"
#include "editor/codec.h"
#include "editor/editor.h"
#include "link/port.h"
#include "link/text_util.h"

namespace kelvo {

namespace {

// What Write takes from the servo's current block instead of the editor:
// the protection settings (whose controls stay hidden) and the reserved bits
// the servo keeps.
constexpr ConfigBlock kFromServo = [] {
    ConfigBlock m{};
    m[13] = 0xF0;                                  // prot1_time, prot2_time bits 8-9
    m[15] = 0xFF;                                  // reserved
    m[18] = 0x48;                                  // prot1_cancle, prot1en
    m[19] = m[20] = m[21] = m[22] = m[23] = 0xFF;  // protection times, outputs, pot mask
    m[24] = 0x7F;                                  // prot_pot_err bits 8-12, reserved bits 5-6
    m[25] = m[26] = 0xFF;                          // pot_sam_times, prot_pwm_err
    m[28] = 0xF0;                                  // reserved
    return m;
}();

// Bits Write always sends with a fixed value: reserved bits cleared,
// protection 2 off, and the fixed flags byte.
constexpr ConfigBlock kFixedMask = [] {
    ConfigBlock m{};
    m[4] = 0x30;
    m[6] = 0xFF;
    m[10] = 0x80;
    m[18] = 0xB7;  // bits 0-2 and 5 reserved, 4 prot2_cancle, 7 prot2en
    m[24] = 0x80;
    return m;
}();
constexpr ConfigBlock kFixedValue = [] {
    ConfigBlock v{};
    v[6] = 0x04;
    return v;
}();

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
    for (int i = 0; i < BlockSize; ++i) {
        n[i] = uint8_t((n[i] & ~kFromServo[i]) | (c[i] & kFromServo[i]));
    }
    if (bound_elsewhere(c[29], id, why)) return fail(why + "; nothing was written");
    n[29] = id;
    for (int i = 0; i < BlockSize; ++i) {
        n[i] = uint8_t((n[i] & ~kFixedMask[i]) | kFixedValue[i]);
    }
    for (int attempt = 0; attempt < 3; ++attempt)
        if (WriteBlock(port, n.data(), BlockSize, &why)) return {ResultSuccess, {}};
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
