#include "device/transfers.h"

#include <algorithm>
#include <chrono>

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

// Bytes 1 to 31 are what Write sends.
constexpr int WrittenBytes = BlockSize - 1;

// A stop requested through the control is no failure of the step it came
// in, and it leaves nothing half done: the Write had not begun writing.
TransferResult fail(FailedStep step, const CommandFailure& cause, WriteProgress write = {}) {
    if (cause.code == FailureCode::Cancelled) return {ResultFailure, {FailedStep::Cancelled, cause, {}}};
    return {ResultFailure, {step, cause, write}};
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

// Whether to wait for a reply still on its way before trusting what was
// read: when the next exchange would not show it (the last one, or a write,
// whose acknowledgement carries no value).
enum class Look { Now, ForOneOnItsWay };

// Whether anything since missed_before says the line was confused, so that
// a reply may have been paired with another request's: a reply that did not
// come in time, input thrown away unread, or input waiting now that no
// request asked for (thrown away here). On a line whose replies came only
// after the pause, a reply displaced by an extra frame is still on its way
// when the last one has been taken: ForOneOnItsWay then looks for it for as
// long as the slowest reply took, and a bit more. A line whose replies were
// all there at once has none on its way, so a clean exchange with it costs
// nothing.
bool line_confused(Port& port, long missed_before, Look look = Look::Now) {
    std::chrono::steady_clock::duration wait{};
    if (look == Look::ForOneOnItsWay) {
        const auto slowest = port.longest_reply_wait();
        if (slowest > slowest.zero()) wait = slowest + slowest / 4 + std::chrono::milliseconds(1);
    }
    port.discard_stray_input(wait);
    return port.missed_replies() != missed_before;
}

// Reads the servo's block once more and takes the first read only when the
// two agree, in all 31 bytes.
bool read_again_and_agree(Port& port, const ConfigBlock& block, CommandFailure& why,
                          TransferControl* control) {
    ConfigBlock again{};
    if (!ReadBlockRetry(port, again.data(), &why, control)) return false;
    for (int i = 1; i < BlockSize; ++i) {
        if (again[size_t(i)] == block[size_t(i)]) continue;
        why = {FailureCode::ReadsDisagree, Exchange::None, i};
        return false;
    }
    return true;
}

// The servo's block, read so that it is right or the read fails. When the
// line was confused since missed_before or the block needed more than one
// attempt, the block is read a second time and taken only when both reads
// agree. again, when given, tells whether that was done.
bool read_block_surely(Port& port, ConfigBlock& block, CommandFailure& why, TransferControl* control,
                       long missed_before, Look look, bool* again = nullptr) {
    int attempts = 0;
    if (again) *again = false;
    if (!ReadBlockRetry(port, block.data(), &why, control, &attempts)) return false;
    if (attempts == 1 && !line_confused(port, missed_before, look)) return true;
    if (again) *again = true;
    return read_again_and_agree(port, block, why, control);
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
    port.forget_reply_waits();
    CommandFailure why;
    if (!ProbeDevice(port, &why, control)) return fail(FailedStep::Probe, why, nothing);
    uint8_t id = 0;
    if (!ReadAdapterId(port, id, &why, control)) return fail(FailedStep::Single, why, nothing);
    if (!identity_usable(id, why)) return fail(FailedStep::Single, why, nothing);
    ConfigBlock c{};
    // The write that follows would take a reply still on its way for its
    // acknowledgement: it is looked for before.
    if (!read_block_surely(port, c, why, control, missed_before, Look::ForOneOnItsWay))
        return fail(read_step(why), why, nothing);
    if (bound_elsewhere(uint8_t(get_field(c, field::adapter_id)), id, why))
        return fail(FailedStep::Single, why, nothing);
    const ConfigBlock out = make_block(c, id);
    if (control && control->before_write) control->before_write(c, id);
    if (control && control->write_refused().failed()) {
        TransferResult refused{ResultFailure, {FailedStep::NotBackedUp, {}, nothing}};
        refused.reason.file = control->write_refused();
        return refused;
    }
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
        const long missed_at_attempt = port.missed_replies();
        bool written_and_checked = WriteBlock(port, out.data(), BlockSize, &why, &reached, control);
        // A read-back on a confused line is taken only when a second one
        // agrees with it.
        if (written_and_checked && line_confused(port, missed_at_attempt, Look::ForOneOnItsWay))
            written_and_checked = VerifyBlock(port, out.data(), BlockSize, &why, control);
        if (written_and_checked) return {ResultSuccess, {}, out};
        // Only possible before the first byte went out: nothing was written.
        if (why.code == FailureCode::Cancelled) return fail(FailedStep::WriteBlock, why);
        if (attempt == 1 || reached > written) furthest = why;
        written = std::max(written, reached);
        if (reached == WrittenBytes) checked_byte = why.index;
    }
    return fail(FailedStep::WriteBlock, furthest, write_progress(written, checked_byte));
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
    port.forget_reply_waits();
    CommandFailure why;
    if (!ProbeDevice(port, &why, control)) return fail(FailedStep::Probe, why);
    ConfigBlock block{};
    bool read_twice = false;
    if (!read_block_surely(port, block, why, control, missed_before, Look::Now, &read_twice))
        return fail(read_step(why), why);
    uint8_t id = 0;
    if (!ReadAdapterId(port, id, &why, control)) return fail(FailedStep::Single, why);
    // A sign that comes only with the identity's exchange, or after it, may
    // still concern the block, and the identity too: both are read again.
    if (!read_twice && line_confused(port, missed_before, Look::ForOneOnItsWay)) {
        if (!read_again_and_agree(port, block, why, control)) return fail(read_step(why), why);
        if (!ReadAdapterId(port, id, &why, control)) return fail(FailedStep::Single, why);
    }
    if (!identity_usable(id, why)) return fail(FailedStep::Single, why);
    if (bound_elsewhere(block[29], id, why)) return fail(FailedStep::Single, why);
    DecodeBlock(ed, block);
    if (read_block) *read_block = block;
    return {ResultSuccess, {}};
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
        if (SendInitMessage(port, data, InitDataSize, &why, control)) return {ResultSuccess, {}, block};
        if (why.code == FailureCode::Cancelled) return fail(FailedStep::InitBlock, why);
        if (attempt == 1) first = why;
    }
    return fail(FailedStep::InitBlock, first);
}

}  // namespace kelvo
