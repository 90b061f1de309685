// The three configuration transfers: Read config, Write config and
// Initialize, as toolkit-free operations on the editor and the port.
//
// Each blocks its thread until it ends (up to tens of seconds in the worst
// case) and returns the ResultKind with the reason of a failure: the step,
// what went wrong in which exchange, and for Write what reached the servo.
// The window shows the kind and the reason in its result dialog; the
// command-line tool prints the reason.
//
// When control is given (device/transfer_control.h), a transfer reports its
// progress there and stops when asked, at the next pause between commands:
// it then fails with step Cancelled and nothing more is sent. Read and
// Initialize can be stopped up to their last message; Write and Restore
// only until their first write command, after which they run to their end.
// A stopped transfer leaves the editor as it was. Without control, or
// without a stop, the messages, pauses and retries are the same.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "device/command_set.h"
#include "device/failure_reason.h"
#include "editor/config_block.h"
#include "link/boards.h"

namespace kelvo {

struct Editor;
class Port;
class TransferControl;

enum ResultKind : int { ResultFailure = 0, ResultSuccess = 1 };

struct TransferResult {
    ResultKind kind = ResultFailure;
    TransferFailure reason;  // step None on success
    // On a successful Write or Initialize: the block the servo now holds
    // (bytes 1-31 as written; Initialize sends byte 0 too).
    ConfigBlock stored{};
    // The adapter's identity as the transfer read it, whatever came after;
    // none when it failed or stopped before.
    std::optional<uint8_t> adapter_id{};
    // On a successful Restore of a backup made through another adapter (its
    // adapter_id neither 00, FF nor this adapter's identity): that adapter.
    // The servo is bound to this one now.
    std::optional<uint8_t> backup_adapter_id{};
};

// Every block a transfer takes from the servo (what Read shows, what Write
// keeps the protection settings from, what a Write or Restore checks the
// binding with) is read twice, in ascending and then descending order, with
// the identity request between the passes; a byte the passes disagree on is
// read again until two reads agree (device/transfers.cpp says how), and the
// identity is confirmed the same way. A line that shows signs of confusion
// has the second pass made again until one runs on a clean line.

// Reads the servo's block and, when the adapter binding allows it, decodes
// it into the editor. A failed Read leaves the editor as it was. When
// read_block is given, it receives the block exactly as read (byte 0 as 0).
TransferResult ReadConfig(Editor& ed, Port& port, ConfigBlock* read_block = nullptr,
                          TransferControl* control = nullptr);

// Encodes the editor, keeps the servo's own protection settings and
// reserved bits, binds the servo to the adapter and writes bytes 1 to 31
// with a read-back check. Every failure says in reason.write what the servo
// holds: nothing written, bytes 1 to n written, or all of them. Once it has
// read the servo's block and found the binding allows the write, and before
// anything is written, it calls control->before_write (when set) with that
// block and the adapter's identity; only a control->refuse_write there (a
// backup that could not be made) stops the Write, with step NotBackedUp.
TransferResult WriteConfig(Editor& ed, Port& port, TransferControl* control = nullptr);

// Where each bit that Write sends comes from, by field name. N is the block
// EncodeBlock gives, C the servo's current block as read during the Write.
// Together the lists hold every bit of bytes 1-31 once; byte 0 is never sent.
struct FixedField {
    const FieldDef* field;
    uint32_t value;
};
struct WritePlan {
    std::span<const FieldDef* const> from_servo;   // from C: the protection settings and kept reserved bits
    std::span<const FixedField> fixed;             // always sent with this value
    std::span<const FieldDef* const> from_editor;  // from N
    const FieldDef* binding;                       // adapter_id: the identity of the adapter in use
};
const WritePlan& write_plan();

// The block Write sends, built by the plan from N, C and the adapter's
// identity. Byte 0 is 0.
ConfigBlock merge_for_write(const ConfigBlock& n, const ConfigBlock& c, uint8_t adapter_id);

// Whether Initialize can run on a board: its one message must fit the
// board's frames, which the CAN envelope's 8 bytes do not.
constexpr bool initialize_allowed(const Board& board) { return board.max_message >= InitMessageSize; }

// Encodes the editor and sends the whole block as one initialisation
// message, binding the servo to the adapter in use.
TransferResult InitConfig(Editor& ed, Port& port, TransferControl* control = nullptr);

// Puts a block kept before a Write back on the servo, byte for byte: the
// probe, the adapter's identity (00 and FF refused), the servo's block with
// retries and its binding (a servo bound to another adapter is refused and
// nothing is written), then bytes 1-31 of backup as they are but for
// adapter_id, which binds the servo to the adapter in use as a Write does,
// with the read-back check and TransferAttempts attempts. Unlike Write,
// nothing else is merged or cleared, so a servo left half written holds its
// old block again. Progress, stop, before_write and reason.write are as for
// Write; on success stored is backup with this adapter's identity, and
// backup_adapter_id names the adapter the backup was bound to when that was
// another one.
TransferResult RestoreConfig(Port& port, const ConfigBlock& backup, TransferControl* control = nullptr);

}  // namespace kelvo
