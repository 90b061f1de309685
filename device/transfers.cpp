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

// The servo's block as a transfer takes it: read twice, first in ascending
// order, then in descending order, with an identity request between the two
// passes. An adapter that answers a request with the previous request's
// value, or with its previous reply frame, gives a byte its lower
// neighbour's value in the one pass and its upper neighbour's in the other,
// so that the two passes disagree there. A byte they agree on stands; any
// other is read again until a read agrees with one of its earlier ones.
struct ServoBlock {
    ConfigBlock block{};
    // The bytes confirmed so far: the passes agreed, or a read again did.
    std::array<bool, BlockSize> agreed{};
    KnownBytes known() const { return {block.data(), agreed.data(), BlockSize}; }
};

// A request's reply and the byte whose read came right before it (0: none,
// or one whose value is not known), with the value that read brought. A
// reply that differs from the value of a confirmed read right before it
// cannot be that read's value again.
struct Preceded {
    uint8_t value = 0;
    int byte = 0;
    uint8_t byte_value = 0;
    bool shows_own_value(const ServoBlock& s) const {
        return byte > 0 && s.agreed[size_t(byte)] && s.block[size_t(byte)] == byte_value &&
               byte_value != value;
    }
};

// A read whose reply may come next time.
bool worth_again(const CommandFailure& why) {
    switch (why.code) {
        case FailureCode::NoReply:
        case FailureCode::ShortReply:
        case FailureCode::MalformedReply:
        case FailureCode::Refused: return true;
        default: return false;
    }
}

// Byte i, on which the passes disagreed (first, second), read again until a
// read agrees with an earlier one, at most TransferAttempts times. Each read
// again follows a decoy (ReadDecoy): a confirmed byte holding none of the
// values seen, else the identity (as read before, identity), so that an old
// reply would carry the decoy's value and not agree. With no decoy to be
// had, or one that read back otherwise, a read proves nothing and that time
// is spent. A read that fails counts as one of the times; a stop, a closed
// port or a lost adapter ends it at once.
bool settle_byte(Port& port, ServoBlock& s, int i, uint8_t first, uint8_t second, uint8_t identity,
                 CommandFailure& why, TransferControl* control) {
    uint8_t seen[2 + TransferAttempts] = {first, second};
    int seen_count = 2;
    CommandFailure failed;
    bool any_value = false;
    for (int again = 0; again < TransferAttempts; ++again) {
        if (control) control->at(i);
        CommandFailure failure;
        Decoy decoy = Decoy::NoneFits;
        uint8_t value = 0;
        const bool read = ReadDecoy(port, s.known(), i, std::span<const uint8_t>(seen, size_t(seen_count)),
                                    decoy, &failure, control, identity) &&
                          (decoy != Decoy::Placed || ReadByte(port, i, value, &failure, control));
        if (read && decoy != Decoy::Placed) continue;
        if (!read) {
            if (!worth_again(failure)) {
                why = failure;
                return false;
            }
            failed = failure;
            continue;
        }
        any_value = true;
        if (std::find(seen, seen + seen_count, value) != seen + seen_count) {
            s.block[size_t(i)] = value;
            s.agreed[size_t(i)] = true;
            return true;
        }
        seen[seen_count++] = value;
    }
    // Only failed reads: the last one's failure says most.
    why = any_value || !failed.failed() ? CommandFailure{FailureCode::ReadsDisagree, Exchange::None, i}
                                        : failed;
    return false;
}

// The descending pass over s.block, as the ascending one left it, and the
// bytes the two disagree on settled (settle_byte). between is the value of
// the identity's reply, read between the passes. after runs right after the
// pass, before anything is settled, with the block as the pass read it.
//
// A run of old replies carries one value on: byte 31 read ascending as byte
// 30's value, the identity after it as that again, and byte 31 descending as
// that again. So byte 31 is settled too when both its reads carry the value
// of the reply before them.
template <typename After>
bool second_pass(Port& port, ServoBlock& s, uint8_t between, CommandFailure& why, TransferControl* control,
                 After after) {
    constexpr size_t Last = BlockSize - 1;
    ConfigBlock again{};
    if (!ReadBlockRetry(port, again.data(), &why, control, nullptr, ReadOrder::Descending)) return false;
    if (!after(again)) return false;
    for (size_t i = 1; i < BlockSize; ++i) s.agreed[i] = s.block[i] == again[i];
    if (s.block[Last] == s.block[Last - 1] && again[Last] == between) s.agreed[Last] = false;
    for (int i = BlockSize - 1; i >= 1; --i)
        if (!s.agreed[size_t(i)] &&
            !settle_byte(port, s, i, s.block[size_t(i)], again[size_t(i)], between, why, control))
            return false;
    return true;
}

// The second pass until one ran on a clean line: a confused line may pair a
// reply with another request's, much as an old value does. clean_from
// receives the count of missed replies as the clean one began.
template <typename After>
bool confirm_block(Port& port, ServoBlock& s, uint8_t between, long& clean_from, CommandFailure& why,
                   TransferControl* control, After after) {
    return confirm_on_a_clean_line(port, why, [&] {
        clean_from = port.missed_replies();
        return second_pass(port, s, between, why, control, after);
    });
}

// The identity after a decoy that holds none of avoid. got false when there
// is no such decoy, or it may carry an old value itself: nothing more is
// read then. False only when a read fails (why).
bool identity_after_decoy(Port& port, const ServoBlock& s, std::span<const uint8_t> avoid, uint8_t& id,
                          bool& got, CommandFailure& why, TransferControl* control) {
    Decoy decoy = Decoy::NoneFits;
    got = false;
    if (!ReadDecoy(port, s.known(), 1, avoid, decoy, &why, control)) return false;
    if (decoy != Decoy::Placed) return true;
    got = true;
    return ReadAdapterId(port, id, &why, control);
}

// The adapter's identity from two reads of it, once the block is confirmed.
// They must agree, and one of them must differ from the confirmed read
// right before it, so that it cannot be that read's value again. Otherwise
// the identity is read again, each time after a decoy, until a read agrees
// with an earlier one (TransferAttempts times). When the line has shown a
// sign of confusion since missed_from (the count of missed replies before
// the reads that could settle it), the identity is read once more on a
// clean line, after a decoy, and must agree.
bool confirm_identity(Port& port, const ServoBlock& s, Preceded first, Preceded second, long missed_from,
                      uint8_t& id, CommandFailure& why, TransferControl* control) {
    bool settled = first.value == second.value && (first.shows_own_value(s) || second.shows_own_value(s));
    id = first.value;
    uint8_t seen[2 + TransferAttempts] = {first.value, second.value};
    int seen_count = 2;
    for (int again = 0; !settled && again < TransferAttempts; ++again) {
        uint8_t value = 0;
        bool got = false;
        if (!identity_after_decoy(port, s, std::span<const uint8_t>(seen, size_t(seen_count)), value, got,
                                  why, control))
            return false;
        if (!got) continue;
        settled = std::find(seen, seen + seen_count, value) != seen + seen_count;
        id = value;
        seen[seen_count++] = value;
    }
    if (!settled) {
        why = {FailureCode::IdentityDisagrees, Exchange::Identity, 0, 0, first.value, second.value};
        return false;
    }
    if (!line_confused(port, missed_from)) return true;
    for (int read = 1; read <= TransferAttempts; ++read) {
        const long before = port.missed_replies();
        uint8_t clean = 0;
        const uint8_t avoid[] = {id};
        bool got = false;
        if (!identity_after_decoy(port, s, avoid, clean, got, why, control)) return false;
        if (!got || line_confused(port, before)) continue;
        if (clean == id) return true;
        why = {FailureCode::IdentityDisagrees, Exchange::Identity, 0, 0, id, clean};
        return false;
    }
    why = {FailureCode::LineConfused};
    return false;
}

// The step a failed confirmation counts as.
FailedStep read_step(const CommandFailure& why) {
    return why.code == FailureCode::ReadsDisagree || why.code == FailureCode::LineConfused ||
                   why.exchange == Exchange::Identity
               ? FailedStep::Single
               : FailedStep::ReadBlock;
}

// What Write and Restore share: the probe, the adapter's identity, the
// servo's block C, confirmed with the identity, and its binding; then the
// block make_block gives for C and the identity, written with up to
// TransferAttempts attempts.
template <typename MakeBlock>
TransferResult write_over_servo(Port& port, TransferControl* control, MakeBlock make_block) {
    const FineTimer fine_timer;
    // Every failure before the write pass leaves the servo as it was.
    const WriteProgress nothing = write_progress(0);
    port.forget_reply_waits();
    CommandFailure why;
    if (!ProbeDevice(port, &why, control)) return fail(FailedStep::Probe, why, nothing);
    Preceded first;  // after the probe, whose value is not kept
    if (!ReadAdapterId(port, first.value, &why, control)) return fail(FailedStep::Single, why, nothing);
    ServoBlock s;
    if (!ReadBlockRetry(port, s.block.data(), &why, control))
        return with_identity(fail(FailedStep::ReadBlock, why, nothing), first.value);
    // The identity again between the two passes: right after byte 31.
    Preceded second{0, BlockSize - 1, s.block[BlockSize - 1]};
    const long identity_since = port.missed_replies();
    if (!ReadAdapterId(port, second.value, &why, control))
        return with_identity(fail(FailedStep::Single, why, nothing), first.value);
    long clean_from = 0;
    if (!confirm_block(port, s, second.value, clean_from, why, control,
                       [](const ConfigBlock&) { return true; }))
        return with_identity(fail(read_step(why), why, nothing), first.value);
    uint8_t id = 0;
    if (!confirm_identity(port, s, first, second, identity_since, id, why, control))
        return with_identity(fail(FailedStep::Single, why, nothing), first.value);
    if (!identity_usable(id, why)) return with_identity(fail(FailedStep::Single, why, nothing), id);
    const ConfigBlock& c = s.block;
    if (bound_elsewhere(c, id, why)) return with_identity(fail(FailedStep::Single, why, nothing), id);
    TransferResult done{ResultSuccess, {}, make_block(c, id)};
    const ConfigBlock& out = done.stored;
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
        if (written_and_checked) return with_identity(done, id);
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
    port.forget_reply_waits();
    CommandFailure why;
    if (!ProbeDevice(port, &why, control)) return fail(FailedStep::Probe, why);
    ServoBlock s;
    if (!ReadBlockRetry(port, s.block.data(), &why, control)) return fail(FailedStep::ReadBlock, why);
    // The identity between the two passes, right after byte 31, and again
    // right after the second pass has read byte 1.
    Preceded first{0, BlockSize - 1, s.block[BlockSize - 1]};
    if (!ReadAdapterId(port, first.value, &why, control)) return fail(FailedStep::Single, why);
    Preceded second;
    long clean_from = 0;
    const bool confirmed =
        confirm_block(port, s, first.value, clean_from, why, control, [&](const ConfigBlock& again) {
            second = {0, 1, again[1]};
            return ReadAdapterId(port, second.value, &why, control);
        });
    if (!confirmed) return with_identity(fail(read_step(why), why), first.value);
    // The second identity read came in the pass that ran on a clean line.
    uint8_t id = 0;
    if (!confirm_identity(port, s, first, second, clean_from, id, why, control))
        return with_identity(fail(FailedStep::Single, why), first.value);
    if (!identity_usable(id, why)) return with_identity(fail(FailedStep::Single, why), id);
    if (bound_elsewhere(s.block, id, why)) return with_identity(fail(FailedStep::Single, why), id);
    DecodeBlock(ed, s.block);
    if (read_block) *read_block = s.block;
    return with_identity({ResultSuccess, {}}, id);
}

TransferResult WriteConfig(Editor& ed, Port& port, TransferControl* control) {
    ConfigBlock n{};
    EncodeBlock(ed, n);
    return write_over_servo(port, control,
                            [&n](const ConfigBlock& c, uint8_t id) { return merge_for_write(n, c, id); });
}

TransferResult RestoreConfig(Port& port, const ConfigBlock& backup, TransferControl* control) {
    TransferResult r = write_over_servo(port, control, [&backup](const ConfigBlock&, uint8_t id) {
        ConfigBlock out = backup;
        set_field(out, *write_plan().binding, id);
        return out;
    });
    const auto made_through = uint8_t(get_field(backup, *write_plan().binding));
    if (r.kind == ResultSuccess && r.adapter_id && !adapter_id_is_none(made_through) &&
        made_through != *r.adapter_id)
        r.backup_adapter_id = made_through;
    return r;
}

TransferResult InitConfig(Editor& ed, Port& port, TransferControl* control) {
    const FineTimer fine_timer;
    CommandFailure why;
    ConfigBlock block{};
    EncodeBlock(ed, block);
    uint8_t id = 0;
    if (!ReadAdapterId(port, id, &why, control)) {
        TransferResult r = fail(FailedStep::Single, why);
        if (r.reason.step != FailedStep::Cancelled) r.reason.init = InitOutcome::NotSent;
        return r;
    }
    set_field(block, field::adapter_id, id);  // whatever it is: 00 and FF leave the servo unbound
    uint8_t data[InitDataSize] = {};
    for (int i = 0; i < BlockSize; ++i) data[i] = block[i];
    // The first attempt's failure is the cause the reason names; what the
    // later ones meet may be its consequence. What the servo may hold comes
    // from all of them: one message that went out unacknowledged may have
    // been taken.
    CommandFailure first;
    InitOutcome outcome = InitOutcome::NotSent;
    for (int attempt = 1; attempt <= TransferAttempts; ++attempt) {
        if (control) control->enter(TransferStage::Initializing, 0, attempt, TransferAttempts);
        InitOutcome this_one = InitOutcome::NotSent;
        if (SendInitMessage(port, data, InitDataSize, &why, control, &this_one))
            return with_identity({ResultSuccess, {}, block}, id);
        if (why.code == FailureCode::Cancelled) {
            TransferResult stopped = fail(FailedStep::InitBlock, why);
            // A stop before the first message left the servo as it was.
            if (outcome != InitOutcome::NotSent) stopped.reason.init = outcome;
            return with_identity(stopped, id);
        }
        if (attempt == 1) first = why;
        outcome = std::max(outcome, this_one);
    }
    TransferResult failed = fail(FailedStep::InitBlock, first);
    failed.reason.init = outcome;
    return with_identity(failed, id);
}

}  // namespace kelvo
