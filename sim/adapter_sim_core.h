// The simulated programming adapter without any port: the servo's block, the
// answer to each request, the faults it can be told to show, and the
// reassembly of the byte stream into request frames. adapter_sim.cpp puts a
// pseudo-terminal and a clock around it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/command_set.h"
#include "editor/config_block.h"

namespace kelvo::sim {

// The command codes, lead bytes and sizes are the tool's own
// (device/command_set.h); only the answers are the simulator's.
constexpr uint8_t StatusRefused = 0x00;  // the status byte of a refused command

// One CommandReply as the adapter sends it: 23 <code> <status> <data> 00.
using CommandReplyBytes = std::array<uint8_t, CommandReplySize>;

// What the adapter can be told to do wrong.
enum class FaultKind {
    Silent,      // no reply at all; the request is lost and not carried out
    Refuse,      // status bit 1 clear; the request is not carried out
    Split,       // reply written in two pieces, value = gap in ms
    BadSum,      // reply checksum byte wrong
    BadMode,     // reply carries another mode byte than its request
    Late,        // reply held back, value = delay in ms
    Readback,    // a read of byte value, once it has been written, returns it XOR 0x01
    RefuseInit,  // initialisation messages are refused
    Noise,       // a few stray bytes written just before the reply
    Short,       // reply carries only the first 4 of its 5 bytes
    BadLead,     // reply's lead byte is 24 instead of 23
    Stray,       // one FE by itself, value = ms before the reply
    Jitter,      // one reply in 32 held back a random 0 to value ms
    Double,      // reply sent twice, the copy value ms after it (0: a random 5 to 20 ms)
    Junk,        // a chunk of junk by itself value ms before the reply
    Stale,       // reply carries the data byte of the previous request's reply
};

struct Fault {
    FaultKind kind = FaultKind::Silent;
    int value = 0;
};

struct FaultPlan {
    std::vector<Fault> faults;
    // Faults take effect on at most this many requests, then the adapter
    // behaves; negative means on every request.
    int first = -1;
    // Command codes the faults are limited to; empty means every command.
    std::vector<uint8_t> only_commands;
    // Byte indices the faults are limited to: only reads and writes of these
    // bytes misbehave. Empty means every request.
    std::vector<int> only_bytes;
    // Above 1: of the requests the limits above leave, the faults act on one
    // in this many, drawn from AdapterState::random.
    int one_in = 0;
    // Every reply leaves this many ms after its request, faults or not, as
    // the reply of an adapter behind a slow USB link does.
    int reply_delay_ms = 0;
};

// Parses one --fault word ("silent", "late:200", "readback:7", ...). On
// failure returns false and puts the reason in error.
bool parse_fault(std::string_view text, Fault& out, std::string& error);

// The fault words, for the help text.
const char* fault_help();

// The adapter and the servo behind it.
struct AdapterState {
    ConfigBlock block = ReferenceBlock;
    uint8_t adapter_id = 0x05;
    // Bytes stored by a write or an initialisation since start; the readback
    // fault only acts on these.
    std::array<bool, BlockSize> written{};
    // Requests on which a fault has taken effect, counted against
    // FaultPlan::first.
    int faulted_requests = 0;
    int requests = 0;
    // The pseudo-random sequence of the jitter, double and junk faults and
    // of FaultPlan::one_in; the same seed gives the same run.
    uint64_t random = 1;
    // The data byte of the last reply, as the servo gave it: what the stale
    // fault answers the next request with.
    uint8_t last_data = 0;
    // false while no servo is plugged into the adapter: the adapter still
    // answers its identity request, and refuses the status request and
    // everything that needs the servo (reads, writes, initialisation).
    bool servo_present = true;
};

// One request frame as it came off the line.
struct Request {
    uint8_t mode = 0;
    std::vector<uint8_t> data;  // the frame's data field (envelope included in CAN mode)
    std::vector<uint8_t> raw;   // the whole frame as received, for the log
};

// What to put on the line in answer to one request.
struct ReplyPlan {
    bool send = false;           // false: stay silent
    std::vector<uint8_t> bytes;  // everything to write, in order
    int delay_ms = 0;            // wait before the first byte
    size_t lead = 0;             // > 0: write bytes[0, lead) by themselves first ...
    int lead_gap_ms = 0;         // ... and what follows this much later
    size_t split_at = 0;         // > lead: write bytes up to split_at first ...
    int split_gap_ms = 0;        // ... and the rest this much later
    std::vector<uint8_t> again;  // not empty: the reply frame once more ...
    int again_gap_ms = 0;        // ... this much after the last of bytes
    std::string note;            // what was asked and done, for the log
};

// Carries out one request on state and says what to answer. Replies repeat
// the request's mode byte; in CAN mode (2) the request's data is a 4-byte
// identifier word and the command, and the reply echoes that word before
// its 5 bytes. Requests with another mode byte get no reply.
ReplyPlan answer_request(AdapterState& state, const FaultPlan& plan, const Request& request);

// The bare 5-byte reply to a command message, with no faults applied: what
// a well-behaved adapter answers. Changes state for writes and
// initialisation.
CommandReplyBytes run_command(AdapterState& state, const uint8_t* message, size_t length);

// Reassembles request frames from a byte stream that may arrive in any
// pieces and carry garbage. A frame starts at FE AC, has a mode byte and a
// length 3..40, then the data, checksum and terminator (not examined).
// Anything that cannot start such a frame, or whose checksum is wrong, is
// dropped one byte at a time until the stream lines up again.
struct StreamAssembler {
    std::vector<uint8_t> pending;
};

void feed_bytes(StreamAssembler& assembler, const uint8_t* bytes, size_t count);

// Takes the next complete request frame out of the stream. Returns false when
// no complete frame is waiting. Dropped bytes are appended to discarded when
// it is given.
bool take_request(StreamAssembler& assembler, Request& out, std::vector<uint8_t>* discarded = nullptr);

// True while bytes wait that may still become a frame.
bool has_partial(const StreamAssembler& assembler);

// Gives up on the partial frame at the front (its header was garbage whose
// length claimed more bytes than ever came) so that later bytes get their
// chance. Call when no byte has arrived for a while.
void drop_stale(StreamAssembler& assembler, std::vector<uint8_t>* discarded = nullptr);

// "FE AC 01 ..." for the log.
std::string hex_bytes(const uint8_t* bytes, size_t count);

// Parses a byte written in hexadecimal ("05", "0x3C", "ff").
bool parse_hex_byte(std::string_view text, uint8_t& out);

}  // namespace kelvo::sim
