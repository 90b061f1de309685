#include "device/transfers.h"

#include <algorithm>
#include <array>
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
// stopped once all bytes were written; maybe the byte after written when
// its write went out unacknowledged.
WriteProgress write_progress(int written, int checked_byte = 0, int maybe = 0) {
    if (written <= 0) return {WriteOutcome::Nothing, 0, WrittenBytes, 0, maybe};
    if (written < WrittenBytes) return {WriteOutcome::Part, written, WrittenBytes, 0, maybe};
    return {WriteOutcome::All, WrittenBytes, WrittenBytes, checked_byte};
}

// The byte whose write command a failure leaves in doubt: one that went
// out, or may have, with no acknowledgement back. A refusal says the byte
// was not stored, and a message never sent stored nothing.
int write_in_doubt(const CommandFailure& why) {
    if (why.exchange != Exchange::WriteByte) return 0;
    switch (why.code) {
        case FailureCode::NoReply:
        case FailureCode::ShortReply:
        case FailureCode::MalformedReply:
        case FailureCode::DeviceGone: return why.index;
        default: return 0;
    }
}

// The adapter must have an identity: 00 and FF mean none.
bool identity_usable(uint8_t id, CommandFailure& why) {
    if (adapter_id_is_none(id)) {
        why = {FailureCode::NoIdentity, Exchange::None, 0, 0, id, 0};
        return false;
    }
    return true;
}

// Whether the servo's block binds it to an adapter other than this one.
bool bound_elsewhere(const ConfigBlock& servo, uint8_t adapter, CommandFailure& why) {
    const auto servo_id = uint8_t(get_field(servo, field::adapter_id));
    if (adapter_id_is_none(servo_id) || servo_id == adapter) return false;
    why = {FailureCode::BoundElsewhere, Exchange::None, 0, 0, servo_id, adapter};
    return true;
}

// Whether anything since missed_before says the line was confused, so that
// a reply may have been paired with another request's: a reply that did not
// come in time, input thrown away unread, or input that no request asked
// for (thrown away here). On a line whose replies came only after the pause,
// a reply displaced by an extra frame is still on its way when the last one
// has been taken, and nothing after it would show it (the transfer ends, or
// a write's acknowledgement carries no value): it is looked for as long as
// the slowest reply was waited for, and half as long again. A line whose
// replies were all there at once has none on its way, so a clean exchange
// with it costs nothing.
bool line_confused(Port& port, long missed_before) {
    const auto slowest = port.longest_reply_wait();
    port.discard_stray_input(slowest + slowest / 2);
    return port.missed_replies() != missed_before;
}

// After a sign of a confused line, what was read is taken only once a read
// that met no sign agrees with it: a confused read may agree with another
// confused one. again reads once more and says whether it agrees (why
// otherwise); it is tried up to TransferAttempts times, and a line that
// stays confused all along fails with LineConfused.
template <typename Again>
bool confirm_on_a_clean_line(Port& port, CommandFailure& why, Again again) {
    for (int read = 1; read <= TransferAttempts; ++read) {
        const long before = port.missed_replies();
        if (!again()) return false;
        if (!line_confused(port, before)) return true;
    }
    why = {FailureCode::LineConfused};
    return false;
}

// The servo's block read again until it is confirmed, in all 31 bytes.
bool confirm_block(Port& port, const ConfigBlock& block, CommandFailure& why, TransferControl* control) {
    return confirm_on_a_clean_line(port, why, [&] {
        ConfigBlock again{};
        if (!ReadBlockRetry(port, again.data(), &why, control)) return false;
        for (int i = 1; i < BlockSize; ++i) {
            if (again[size_t(i)] == block[size_t(i)]) continue;
            why = {FailureCode::ReadsDisagree, Exchange::None, i};
            return false;
        }
        return true;
    });
}

// The adapter's identity read again, once on a clean line.
bool confirm_identity(Port& port, uint8_t& id, CommandFailure& why, TransferControl* control) {
    return confirm_on_a_clean_line(port, why, [&] { return ReadAdapterId(port, id, &why, control); });
}

// The step a failed confirmation counts as.
FailedStep read_step(const CommandFailure& why) {
    return why.code == FailureCode::ReadsDisagree || why.code == FailureCode::LineConfused
               ? FailedStep::Single
               : FailedStep::ReadBlock;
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
    if (!identity_usable(id, why)) return with_identity(fail(FailedStep::Single, why, nothing), id);
    ConfigBlock c{};
    int attempts = 0;
    if (!ReadBlockRetry(port, c.data(), &why, control, &attempts))
        return with_identity(fail(FailedStep::ReadBlock, why, nothing), id);
    // A block that took a second attempt, or any sign of a confused line so
    // far, and the block and the identity are confirmed before anything is
    // written.
    if (attempts > 1 || line_confused(port, missed_before)) {
        if (!confirm_block(port, c, why, control))
            return with_identity(fail(read_step(why), why, nothing), id);
        if (!confirm_identity(port, id, why, control))
            return with_identity(fail(FailedStep::Single, why, nothing), id);
        if (!identity_usable(id, why)) return with_identity(fail(FailedStep::Single, why, nothing), id);
    }
    if (bound_elsewhere(c, id, why)) return with_identity(fail(FailedStep::Single, why, nothing), id);
    const ConfigBlock out = make_block(c, id);
    if (control && control->before_write) control->before_write(c, id);
    if (control && control->write_refused().failed()) {
        TransferResult refused{ResultFailure, {FailedStep::NotBackedUp, {}, nothing}};
        refused.reason.file = control->write_refused();
        return with_identity(refused, id);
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
        // A read-back on a confused line is taken only once a read-back on
        // a clean one agrees.
        if (written_and_checked && line_confused(port, missed_at_attempt))
            written_and_checked = confirm_on_a_clean_line(
                port, why, [&] { return VerifyBlock(port, out.data(), BlockSize, &why, control); });
        if (written_and_checked) return with_identity({ResultSuccess, {}, out}, id);
        // Only possible before the first byte went out: nothing was written.
        if (why.code == FailureCode::Cancelled) return with_identity(fail(FailedStep::WriteBlock, why), id);
        if (attempt == 1 || reached > written) furthest = why;
        written = std::max(written, reached);
        // A read-back that found no clean line to be confirmed on names no byte.
        if (reached == WrittenBytes) checked_byte = why.code == FailureCode::LineConfused ? 0 : why.index;
    }
    const int doubt = write_in_doubt(furthest);
    return with_identity(fail(FailedStep::WriteBlock, furthest,
                              write_progress(written, checked_byte, doubt == written + 1 ? doubt : 0)),
                         id);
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
    int attempts = 0;
    if (!ReadBlockRetry(port, block.data(), &why, control, &attempts))
        return fail(FailedStep::ReadBlock, why);
    // A block that took a second attempt is confirmed at once; from a clean
    // read on, any sign of a confused line up to the last reply has the
    // block confirmed (if it was not) and the identity too.
    bool confirmed = false;
    long since = missed_before;
    if (attempts > 1) {
        if (!confirm_block(port, block, why, control)) return fail(read_step(why), why);
        confirmed = true;
        since = port.missed_replies();
    }
    uint8_t id = 0;
    if (!ReadAdapterId(port, id, &why, control)) return fail(FailedStep::Single, why);
    if (line_confused(port, since)) {
        if (!confirmed && !confirm_block(port, block, why, control)) return fail(read_step(why), why);
        if (!confirm_identity(port, id, why, control))
            return with_identity(fail(FailedStep::Single, why), id);
    }
    if (!identity_usable(id, why)) return with_identity(fail(FailedStep::Single, why), id);
    if (bound_elsewhere(block, id, why)) return with_identity(fail(FailedStep::Single, why), id);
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
    set_field(block, field::adapter_id, id);  // whatever it is: 00 and FF leave the servo unbound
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
