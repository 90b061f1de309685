#include "device/transfers.h"

#include <algorithm>
#include <array>

#include "device/commands.h"
#include "device/pause.h"
#include "device/transfer_control.h"
#include "editor/codec.h"
#include "editor/editor.h"
#include "link/port.h"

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

// From the editor: everything else Write sends, that is every field the
// visible editor shows and the reserved bits the encoder leaves 0. A new
// field of the block goes from the editor unless it is named above.
// The same field: every bit belongs to one field, so its first bit tells it
// (addresses of distinct constants cannot be compared at compile time).
constexpr bool same_field(const FieldDef* a, const FieldDef* b) {
    return a->pieces[0].byte == b->pieces[0].byte && a->pieces[0].shift == b->pieces[0].shift;
}

constexpr bool planned_elsewhere(const FieldDef* f) {
    if (same_field(f, &field::adapter_id)) return true;  // the binding
    // Byte 0 is never sent.
    for (int i = 0; i < f->piece_count; ++i)
        if (f->pieces[i].byte == 0) return true;
    for (const FieldDef* g : kFromServo)
        if (same_field(g, f)) return true;
    for (const FixedField& x : kFixed)
        if (same_field(x.field, f)) return true;
    return false;
}

constexpr size_t FromEditorCount = [] {
    size_t n = 0;
    for (const FieldDef* f : AllFields)
        if (!planned_elsewhere(f)) ++n;
    return n;
}();

constexpr std::array<const FieldDef*, FromEditorCount> kFromEditor = [] {
    std::array<const FieldDef*, FromEditorCount> out{};
    size_t n = 0;
    for (const FieldDef* f : AllFields)
        if (!planned_elsewhere(f)) out[n++] = f;
    return out;
}();

constexpr WritePlan kWritePlan{kFromServo, kFixed, kFromEditor, &field::adapter_id};

// Bytes 1 to 31 are what Write sends.
constexpr int WrittenBytes = BlockSize - 1;

// A stop requested through the control is no failure of the step it came
// in, and it leaves nothing half done: the Write had not begun writing.
TransferResult fail(FailedStep step, const CommandFailure& cause, WriteProgress write = {}) {
    if (cause.code == FailureCode::Cancelled) return {ResultFailure, {FailedStep::Cancelled, cause, {}}};
    return {ResultFailure, {step, cause, write}};
}

// A result of a transfer that had read the adapter's identity.
TransferResult with_identity(TransferResult r, uint8_t id) {
    r.adapter_id = id;
    return r;
}

// What Write has left on the servo when written is the highest byte index
// acknowledged by any attempt; checked_byte is where the read-back check
// stopped once all bytes were written.
WriteProgress write_progress(int written, int checked_byte = 0) {
    if (written <= 0) return {WriteOutcome::Nothing, 0, WrittenBytes, 0};
    if (written < WrittenBytes) return {WriteOutcome::Part, written, WrittenBytes, 0};
    return {WriteOutcome::All, WrittenBytes, WrittenBytes, checked_byte};
}

// The adapter must have an identity: 00 and FF mean none.
bool identity_usable(uint8_t id, CommandFailure& why) {
    if (adapter_id_is_none(id)) {
        why = {FailureCode::NoIdentity, Exchange::None, 0, 0, id, 0};
        return false;
    }
    return true;
}

bool bound_elsewhere(uint8_t servo_id, uint8_t adapter, CommandFailure& why) {
    if (adapter_id_is_none(servo_id) || servo_id == adapter) return false;
    why = {FailureCode::BoundElsewhere, Exchange::None, 0, 0, servo_id, adapter};
    return true;
}

// The servo's block, read so that it is right or the read fails. When any
// exchange since missed_before timed out or the block needed more than one
// attempt, a reply may have been paired with another request's, so the
// block is read a second time and taken only when both reads agree.
bool read_block_surely(Port& port, ConfigBlock& block, CommandFailure& why, TransferControl* control,
                       long missed_before) {
    int attempts = 0;
    if (!ReadBlockRetry(port, block.data(), &why, control, &attempts)) return false;
    if (attempts == 1 && port.missed_replies() == missed_before) return true;
    ConfigBlock again{};
    if (!ReadBlockRetry(port, again.data(), &why, control)) return false;
    for (int i = 1; i < BlockSize; ++i) {
        if (again[size_t(i)] == block[size_t(i)]) continue;
        why = {FailureCode::ReadsDisagree, Exchange::None, i};
        return false;
    }
    return true;
}

// The step a failed read_block_surely counts as.
FailedStep read_step(const CommandFailure& why) {
    return why.code == FailureCode::ReadsDisagree ? FailedStep::Single : FailedStep::ReadBlock;
}

// What Write and Restore share: the probe, the adapter's identity, the
// servo's block C and its binding; then the block make_block gives for C and
// the identity, written with up to TransferAttempts attempts.
template <typename MakeBlock>
TransferResult write_over_servo(Port& port, TransferControl* control, MakeBlock make_block) {
    const FineTimer fine_timer;
    // Every failure before the write pass leaves the servo as it was.
    const WriteProgress nothing = write_progress(0);
    const long missed_before = port.missed_replies();
    CommandFailure why;
    if (!ProbeDevice(port, &why, control)) return fail(FailedStep::Probe, why, nothing);
    uint8_t id = 0;
    if (!ReadAdapterId(port, id, &why, control)) return fail(FailedStep::Single, why, nothing);
    if (!identity_usable(id, why)) return with_identity(fail(FailedStep::Single, why, nothing), id);
    ConfigBlock c{};
    if (!read_block_surely(port, c, why, control, missed_before))
        return with_identity(fail(read_step(why), why, nothing), id);
    if (bound_elsewhere(uint8_t(get_field(c, field::adapter_id)), id, why))
        return with_identity(fail(FailedStep::Single, why, nothing), id);
    const ConfigBlock out = make_block(c, id);
    if (control && control->before_write) control->before_write(c, id);
    // A later attempt that stops earlier does not undo what an earlier one
    // wrote, so the servo holds the bytes of the attempt that got furthest.
    // Its cause is the one the reason names: when the adapter goes away at
    // byte 19, the later attempts only fail at byte 1 because of it.
    int written = 0;
    int checked_byte = 0;
    CommandFailure furthest;
    for (int attempt = 1; attempt <= TransferAttempts; ++attempt) {
        if (control) control->enter(TransferStage::Writing, WrittenBytes, attempt, TransferAttempts);
        int reached = 0;
        if (WriteBlock(port, out.data(), BlockSize, &why, &reached, control))
            return with_identity({ResultSuccess, {}, out}, id);
        // Only possible before the first byte went out: nothing was written.
        if (why.code == FailureCode::Cancelled) return with_identity(fail(FailedStep::WriteBlock, why), id);
        if (attempt == 1 || reached > written) furthest = why;
        written = std::max(written, reached);
        if (reached == WrittenBytes) checked_byte = why.index;
    }
    return with_identity(fail(FailedStep::WriteBlock, furthest, write_progress(written, checked_byte)), id);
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

TransferResult ReadConfig(Editor& ed, Port& port, ConfigBlock* read_block, TransferControl* control) {
    const FineTimer fine_timer;
    const long missed_before = port.missed_replies();
    CommandFailure why;
    if (!ProbeDevice(port, &why, control)) return fail(FailedStep::Probe, why);
    ConfigBlock block{};
    if (!read_block_surely(port, block, why, control, missed_before)) return fail(read_step(why), why);
    uint8_t id = 0;
    if (!ReadAdapterId(port, id, &why, control)) return fail(FailedStep::Single, why);
    if (!identity_usable(id, why)) return with_identity(fail(FailedStep::Single, why), id);
    if (bound_elsewhere(block[29], id, why)) return with_identity(fail(FailedStep::Single, why), id);
    DecodeBlock(ed, block);
    if (read_block) *read_block = block;
    return with_identity({ResultSuccess, {}}, id);
}

TransferResult WriteConfig(Editor& ed, Port& port, TransferControl* control) {
    ConfigBlock n{};
    EncodeBlock(ed, n);
    return write_over_servo(port, control,
                            [&n](const ConfigBlock& c, uint8_t id) { return merge_for_write(n, c, id); });
}

TransferResult RestoreConfig(Port& port, const ConfigBlock& backup, TransferControl* control) {
    return write_over_servo(port, control, [&backup](const ConfigBlock&, uint8_t) { return backup; });
}

TransferResult InitConfig(Editor& ed, Port& port, TransferControl* control) {
    const FineTimer fine_timer;
    CommandFailure why;
    ConfigBlock block{};
    EncodeBlock(ed, block);
    uint8_t id = 0;
    if (!ReadAdapterId(port, id, &why, control)) return fail(FailedStep::Single, why);
    block[29] = id;  // whatever it is: 00 and FF leave the servo unbound
    uint8_t data[InitDataSize] = {};
    for (int i = 0; i < BlockSize; ++i) data[i] = block[i];
    // The first attempt's failure is the cause the reason names; what the
    // later ones meet may be its consequence.
    CommandFailure first;
    for (int attempt = 1; attempt <= TransferAttempts; ++attempt) {
        if (control) control->enter(TransferStage::Initializing, 0, attempt, TransferAttempts);
        if (SendInitMessage(port, data, InitDataSize, &why, control))
            return with_identity({ResultSuccess, {}, block}, id);
        if (why.code == FailureCode::Cancelled) return with_identity(fail(FailedStep::InitBlock, why), id);
        if (attempt == 1) first = why;
    }
    return with_identity(fail(FailedStep::InitBlock, first), id);
}

}  // namespace kelvo
