// The adapter's command set: status, byte read, byte write with read-back,
// adapter identity, and the CRC-guarded initialisation message.
//
// Every command is one 4-byte message 22 <code> <index> <value> sent through
// Port::send; every reply is the 5-byte CommandReply 23 xx <status> <data>
// xx through Port::receive, accepted when byte 0 is 0x23 and bit 1 of the
// status is set. Commands are strictly sequential and block the calling
// thread (3 ms pause plus up to 100 ms per reply).
//
// Every operation returns true on success and stops at its first failing
// step. When why is given, a failure stores there what went wrong and in
// which exchange (no reply to the read of byte 7); success leaves it alone.
//
// When control is given, the operation reports its stage and byte there,
// and before each message goes out it checks control->must_stop(): a stop
// fails the operation with FailureCode::Cancelled (the exchange that was not
// sent) and nothing more is sent. Without control nothing is reported and
// nothing stops the operation.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "device/command_set.h"
#include "device/failure_reason.h"

namespace kelvo {

class Port;
class TransferControl;

constexpr std::chrono::milliseconds CommandDelay{3};  // after each 4-byte command
constexpr std::chrono::milliseconds InitDelay{150};   // after the initialisation message
// After a reply that did not come in time, the line must stay quiet this
// long before the next request goes out, so that the late reply cannot be
// taken for the next one's: replies up to about 350 ms late are caught
// (100 ms wait plus the guard). Only an exchange that timed out pays it.
constexpr std::chrono::milliseconds ReplyGuard{250};
constexpr std::chrono::milliseconds ReplyGuardLongest{2000};  // a line that never falls quiet

// Receives and checks one CommandReply. A well-formed reply stores byte 3 in
// data (if given) before the status test; an accepted one sets
// LinkConfirmed; no reply or a malformed one clears it.
bool CheckReply(Port& port, uint8_t* data = nullptr, CommandFailure* why = nullptr);
// The same for the initialisation message's acknowledgement, except that an
// accepted reply leaves LinkConfirmed as it was.
bool CheckAck(Port& port, CommandFailure* why = nullptr);

bool QueryStatus(Port& port, CommandFailure* why = nullptr, TransferControl* control = nullptr);

// The order in which a pass reads the block's bytes. A second pass in the
// other order makes an adapter that answers with the previous request's
// value show: the old value then comes from the other neighbour.
enum class ReadOrder : uint8_t {
    Ascending,   // byte 1 first, as the block is read at first
    Descending,  // byte count-1 first, down to byte 1
};

// Reads bytes 1 .. count-1 of the servo's block into the same positions of
// block, in order; block[0] is left alone. count <= 1 sends nothing and
// succeeds. Reports ReadingBlock, byte i of count-1.
bool ReadBlock(Port& port, uint8_t* block, int count, CommandFailure* why = nullptr,
               TransferControl* control = nullptr, ReadOrder order = ReadOrder::Ascending);
// One CmdReadByte of byte index (1-31) into value; on failure value may
// hold a refused reply's data byte. Reports nothing.
bool ReadByte(Port& port, int index, uint8_t& value, CommandFailure* why = nullptr,
              TransferControl* control = nullptr);
// The bytes of a block a decoy may be taken from: known[d] is what byte d
// holds, for the d (1 .. count-1) with usable[d].
struct KnownBytes {
    const uint8_t* known;
    const bool* usable;
    int count;
};
// How a decoy (ReadDecoy) went.
enum class Decoy : uint8_t {
    Placed,    // the last read was of a byte that read back as known
    NoneFits,  // no usable byte (nor the identity) holds a value outside avoid: nothing was read
    Missed,    // every byte tried read back otherwise, so the last reply may be old itself
};
// Puts a read of a byte of known value right before the next request, so
// that an old reply to that request (one carrying the previous request's
// value) would carry this known value instead of one of avoid: reads the
// usable byte nearest to near whose known value is none of avoid, until one
// reads back as known (TransferAttempts tries). When no byte fits and
// identity (the adapter's identity as read before) is none of avoid, the
// identity request is the decoy. decoy says how it went. False only when a
// read fails (why).
bool ReadDecoy(Port& port, KnownBytes bytes, int near, std::span<const uint8_t> avoid, Decoy& decoy,
               CommandFailure* why = nullptr, TransferControl* control = nullptr,
               std::optional<uint8_t> identity = std::nullopt);
// Writes bytes 1 .. count-1 of block, then reads every one back and compares.
// Starts with a status query when LinkConfirmed is false. When written is
// given it receives the highest byte index whose write the adapter
// acknowledged (0 for none, count-1 once the write pass is complete), on
// failure as on success. Reports Writing, then Checking, byte i of count-1.
// It can be stopped up to its first write command (the status query
// included); from there on control->finish_unless_stopped() has made the
// transfer run to its end, so the servo is not left half written by a stop.
bool WriteBlock(Port& port, const uint8_t* block, int count, CommandFailure* why = nullptr,
                int* written = nullptr, TransferControl* control = nullptr);
// WriteBlock's read-back pass by itself: reads bytes 1 .. count-1 back and
// compares each with block, stopping at the first that differs
// (ReadBackDiffers). A byte that reads back otherwise is read again, each
// time after a decoy (ReadDecoy) that holds neither what was written nor
// any value it read back as, so that an old reply cannot decide: it passes
// when it then reads back as written, and differs once a value comes back
// twice, or after TransferAttempts reads again. Reports Checking, byte i of
// count-1.
bool VerifyBlock(Port& port, const uint8_t* block, int count, CommandFailure* why = nullptr,
                 TransferControl* control = nullptr);
// Sends 22 31, the length data bytes, and the CRC-16 of the first length-1
// of them (low byte first) as one message, then waits for its acknowledgement.
// On failure outcome, when given, says what became of the message: not
// sent, refused, unanswered, or answered by bytes that could not be taken
// as the acknowledgement (a reply too short or malformed, bytes the frame
// checks rejected, or a reply that came too late). Reports Initializing.
bool SendInitMessage(Port& port, const uint8_t* data, int length, CommandFailure* why = nullptr,
                     TransferControl* control = nullptr, InitOutcome* outcome = nullptr);
// Reads AdapterId; on failure id is left unchanged. Reports ReadingIdentity.
bool ReadAdapterId(Port& port, uint8_t& id, CommandFailure* why = nullptr,
                   TransferControl* control = nullptr);
// A quick check that the adapter answers: a read of byte 1, else a status
// query. On failure why holds the status query's failure. Reports Probing.
bool ProbeDevice(Port& port, CommandFailure* why = nullptr, TransferControl* control = nullptr);
// ReadBlock over the whole 32-byte block, up to TransferAttempts attempts,
// reported as attempt n of TransferAttempts; a stop ends the attempts. On
// failure why holds the failure of the attempt that got furthest. attempts,
// when given, receives how many attempts were made.
bool ReadBlockRetry(Port& port, uint8_t* block, CommandFailure* why = nullptr,
                    TransferControl* control = nullptr, int* attempts = nullptr,
                    ReadOrder order = ReadOrder::Ascending);

}  // namespace kelvo
