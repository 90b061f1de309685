// Why a command or a transfer failed, as codes and numbers: what went wrong,
// in which exchange with the adapter, at which step of the transfer, and
// for Write how much of the block reached the servo. No texts of our own:
// texts/reason_texts.h says a reason in the language in use.
#pragma once

#include <cstdint>
#include "base/file_problem.h"

namespace kelvo {

// The exchange with the adapter that went wrong.
enum class Exchange : uint8_t {
    None,         // no exchange: a check of what the adapter or the servo said
    Command,      // a reply checked on its own (CheckReply without a command of its own)
    Status,       // CmdStatus
    ReadByte,     // CmdReadByte of byte index
    WriteByte,    // CmdWriteByte of byte index
    Identity,     // CmdReadAdapterId
    InitMessage,  // CmdInitBlock
};
constexpr Exchange ExchangeLast = Exchange::InitMessage;

// What went wrong. The numbers each code uses are named beside it; the
// others stay 0.
enum class FailureCode : uint8_t {
    None,             // no failure
    NoReply,          // nothing usable came back within the reply's time
    ShortReply,       // count: the bytes that came instead of 5
    MalformedReply,   // got: the lead byte that came instead of 23
    Refused,          // the reply's status bit 1 was clear
    PortNotOpen,      // the port is closed: nothing was sent
    UnknownBoard,     // count: the board row, which has no link mode
    TooLongForCan,    // count: the message's length, beyond the CAN envelope's 8 bytes
    NotSent,          // the port did not take the message
    BadLength,        // count: an initialisation data length outside 1 to InitDataLimit
    ReadBackDiffers,  // byte index read back as got after writing wanted
    NoIdentity,       // got: the adapter's identity, 00 or FF (none)
    BoundElsewhere,   // got: the adapter the servo is bound to; wanted: this adapter's identity
    Cancelled,        // a stop was requested: the exchange (and byte) that was not sent
    DeviceGone,       // the adapter went away (unplugged) during the exchange
    ReadsDisagree,    // index: the first byte at which two reads of the servo's block differed
    LineConfused,     // every read meant to confirm another met a sign of a confused line too
    // got, wanted: the first two of the adapter's identity reads, which no
    // later read agreed with
    IdentityDisagrees,
};
constexpr FailureCode FailureCodeLast = FailureCode::IdentityDisagrees;

// One failed command: the code, the exchange and the numbers that go with it.
struct CommandFailure {
    FailureCode code = FailureCode::None;
    Exchange exchange = Exchange::None;
    int index = 0;       // the byte of a ReadByte or WriteByte exchange, 1-31
    int count = 0;       // see FailureCode
    uint8_t got = 0;     // see FailureCode
    uint8_t wanted = 0;  // see FailureCode

    bool failed() const { return code != FailureCode::None; }
    bool operator==(const CommandFailure&) const = default;
};

// The step of a transfer that failed.
enum class FailedStep : uint8_t {
    None,         // no failure
    Single,       // a step made once: the identity request, the identity and binding checks
    Probe,        // the probe before Read and Write: the adapter does not answer
    ReadBlock,    // reading the servo's block; all attempts failed
    WriteBlock,   // writing the block; all attempts failed
    InitBlock,    // the initialisation message; all attempts failed
    Cancelled,    // stopped on request before the next message; cause says which
    BackupFile,   // a restore's backup file could not be used: file_reason says why
    NotBackedUp,  // the backup asked for before a Write could not be made (file says why): nothing written
};
constexpr FailedStep FailedStepLast = FailedStep::NotBackedUp;

// The attempts ReadBlock, WriteBlock and InitBlock make before they fail.
constexpr int TransferAttempts = 3;

// What a failed Write left on the servo, counting the writes the adapter
// acknowledged in any attempt.
enum class WriteOutcome : uint8_t {
    NotWrite,  // the failure is not Write's (Read and Initialize say nothing of this), or a cancelled Write
    Nothing,   // no write was acknowledged: the servo holds its old settings
    Part,      // bytes 1 to written were acknowledged: old and new settings mixed
    All,       // every byte was written; the read-back check failed at checked_byte (0: not confirmed)
};
constexpr WriteOutcome WriteOutcomeLast = WriteOutcome::All;

struct WriteProgress {
    WriteOutcome outcome = WriteOutcome::NotWrite;
    int written = 0;       // the highest byte index acknowledged by any attempt, 0 for none
    int of = 0;            // the bytes Write sends: 31
    int checked_byte = 0;  // All: the byte whose read-back failed in the last attempt that got there
    // Nothing or Part: written + 1 when its write command went out and no
    // acknowledgement came back (no reply, a malformed one, the adapter
    // gone), so that the servo may hold that byte too; 0 otherwise.
    int maybe = 0;

    bool operator==(const WriteProgress&) const = default;
};

// What a failed or stopped Initialize may have left on the servo, over all
// its attempts: the first that applies of ReplySeen, Unanswered, Refused and
// NotSent.
enum class InitOutcome : uint8_t {
    NotInit,     // the failure is not Initialize's
    NotSent,     // no message went out: the servo holds its old block
    Refused,     // every message that went out was refused: the servo holds its old block
    Unanswered,  // a message went out and nothing came back: the servo may hold the new block
    ReplySeen,   // a reply came that could not be taken as the acknowledgement: the servo may hold the new
                 // block
};
constexpr InitOutcome InitOutcomeLast = InitOutcome::ReplySeen;

// Why a transfer failed: the step, the last command failure in it, and for
// Write what reached the servo (for Initialize, what may have). step None means success, or a failure
// whose reason is not known.
struct TransferFailure {
    FailedStep step = FailedStep::None;
    CommandFailure cause;
    WriteProgress write;
    // BackupFile: why the backup file could not be used; NotBackedUp: why the
    // backup could not be made; none for every other step.
    FileProblem file{};
    // Initialize: what the servo may hold after its failure or stop (NotInit
    // for the other transfers, and for a stop before any message went out).
    InitOutcome init = InitOutcome::NotInit;

    bool failed() const { return step != FailedStep::None; }
    bool operator==(const TransferFailure&) const = default;
};

}  // namespace kelvo
