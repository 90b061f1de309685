#include "sim/adapter_sim_core.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "base/text_util.h"
#include "device/crc16.h"
#include "link/boards.h"
#include "link/frame.h"

namespace kelvo::sim {

namespace {

// The defaults serve twice, as starting values in ActiveFaults and as what parse_fault stores when
// a word comes without ":MS". fault_help spells the same numbers out by hand, so a change here
// needs one there.
constexpr int DefaultSplitGapMs = 5;
constexpr int DefaultStrayLeadMs = 4;
constexpr int DefaultJitterMs = 300;
constexpr int DefaultJunkLeadMs = 2;
// A doubled reply's copy, when no gap is given: 5 to 20 ms after it.
constexpr int DoubleGapShortestMs = 5;
constexpr int DoubleGapLongestMs = 20;
// The junk fault's random bytes: 1 to this many.
constexpr int LongestJunk = 8;
// The share of replies the jitter fault holds back: about one in each read
// of the block, so that most reads meet one late reply and some meet more.
constexpr uint64_t JitterOneIn = 32;
// Upper limit for every ":MS" value in parse_fault. It keeps the sums of late, jitter and similar
// delays far from the range of int.
constexpr int MaxFaultDelayMs = 60000;

// Stray bytes of the noise fault: nothing that starts a frame.
constexpr uint8_t NoiseBytes[] = {0x00, 0xFE, 0x55};
// The stray fault's byte: the first header byte, on the line by itself.
constexpr uint8_t StrayByte = 0xFE;

// Accepts only text that is a number from end to end: "12x" fails because parsing stops before the
// x, and a value too large for int fails through ec. A leading minus is accepted, so callers check
// the range themselves. On failure out keeps its old value.
bool parse_int(std::string_view text, int& out) {
    if (text.empty()) return false;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

// Byte 0 cannot be read or written by itself; only an init block replaces it. The upper bound also
// keeps an index from the line inside state.block.
bool valid_index(uint8_t i) { return i >= 1 && i < BlockSize; }

// Every reply, accepted or refused, is built here and repeats the command's code. The data byte is
// 0 unless the command returns something.
CommandReplyBytes make_reply(uint8_t code, bool accepted, uint8_t data) {
    return {ReplyLead, code, accepted ? ReplyAcceptedBit : StatusRefused, data, 0x00};
}

// The command's code, for the fault filter and the log; 0 when the message
// is too short to have one.
uint8_t command_code(const uint8_t* message, size_t length) { return length >= 2 ? message[1] : 0x00; }

// Carries out one command and describes it in note. The checks run from general to specific, and
// state is changed only after the last check for that command has passed, so a refused command
// leaves block and written as they were.
CommandReplyBytes run_command_noted(AdapterState& state, const uint8_t* message, size_t length,
                                    std::string& note) {
    const uint8_t code = command_code(message, length);
    if (length < 2 || message[0] != CmdLead) {
        note = "not a command, refused";
        return make_reply(code, false, 0);
    }
    // The identity belongs to the adapter and not to the servo, so that one command passes this
    // check with nothing plugged in.
    if (!state.servo_present && code != CmdReadAdapterId) {
        note = "command " + hex2(code) + " with no servo plugged in, refused";
        return make_reply(code, false, 0);
    }
    // Initialisation is handled before the general length check because it has an exact length of
    // its own, while the other commands only need at least 4 bytes.
    if (code == CmdInitBlock) {
        if (length != static_cast<size_t>(InitMessageSize)) {
            note = "init message of " + std::to_string(length) + " bytes (not 37), refused";
            return make_reply(code, false, 0);
        }
        const uint8_t* block = message + InitBlockOffset;
        const uint16_t crc = Crc16(0, block, BlockSize);
        // The CRC travels low byte first: the bytes 34 12 give 0x1234.
        const uint16_t carried =
            static_cast<uint16_t>(message[InitCrcOffset] | (message[InitCrcOffset + 1] << 8));
        if (crc != carried) {
            char text[80];
            std::snprintf(text, sizeof text, "init block, CRC %04X but block gives %04X, refused", carried,
                          crc);
            note = text;
            return make_reply(code, false, 0);
        }
        // Reached only with a matching CRC, so a damaged message never leaves a half-changed
        // block. Byte 0 is copied along with the rest.
        std::copy(block, block + BlockSize, state.block.begin());
        // An initialisation counts as a write of every byte, which lets the readback fault act on
        // any of them afterwards.
        state.written.fill(true);
        note = "init block taken";
        return make_reply(code, true, 0);
    }
    if (length < static_cast<size_t>(CommandSize)) {
        note = "command " + hex2(code) + " shorter than 4 bytes, refused";
        return make_reply(code, false, 0);
    }
    // Reading message[2] and message[3] relies on the length check just above. Bytes beyond the
    // fourth are ignored.
    const uint8_t index = message[2];
    const uint8_t value = message[3];
    switch (code) {
        case CmdStatus: note = "status"; return make_reply(code, true, 0);
        case CmdReadByte:
            if (!valid_index(index)) {
                note = "read byte " + std::to_string(index) + ", no such byte, refused";
                return make_reply(code, false, 0);
            }
            note = "read byte " + std::to_string(index) + " -> " + hex2(state.block[index]);
            return make_reply(code, true, state.block[index]);
        case CmdWriteByte:
            if (!valid_index(index)) {
                note = "write byte " + std::to_string(index) + ", no such byte, refused";
                return make_reply(code, false, 0);
            }
            state.block[index] = value;
            state.written[index] = true;
            note = "write byte " + std::to_string(index) + " = " + hex2(value);
            return make_reply(code, true, 0);
        case CmdReadAdapterId:
            note = "adapter id -> " + hex2(state.adapter_id);
            return make_reply(code, true, state.adapter_id);
        default: note = "unknown command " + hex2(code) + ", refused"; return make_reply(code, false, 0);
    }
}

// The faults that act on one request.
struct ActiveFaults {
    bool silent = false;
    // Set by the refuse fault, and by refuse-init when the request is an initialisation; from
    // there on the two behave alike.
    bool refuse = false;
    bool split = false;
    int split_gap_ms = DefaultSplitGapMs;
    bool bad_sum = false;
    bool bad_mode = false;
    bool late = false;
    // Collects the delay of the late fault plus whatever apply_jitter adds.
    int late_ms = 0;
    bool readback = false;
    bool noise = false;
    bool short_reply = false;
    bool bad_lead = false;
    bool stray = false;
    int stray_lead_ms = DefaultStrayLeadMs;
    bool jitter = false;
    int jitter_max_ms = DefaultJitterMs;
    bool doubled = false;
    int double_gap_ms = 0;  // 0: drawn when the fault acts
    bool junk = false;
    int junk_lead_ms = DefaultJunkLeadMs;
    bool stale = false;
    // Must name every flag above: answer_request relies on it both for the one_in draw and for
    // counting faulted requests, so a flag left out would escape both.
    bool any() const {
        return silent || refuse || split || bad_sum || bad_mode || late || readback || noise || short_reply ||
               bad_lead || stray || jitter || doubled || junk || stale;
    }
};

// Turns the plan into the flags for this one request and changes no state. The limits are
// combined, so a request must pass first, only_commands and only_bytes alike. If the plan holds
// the same kind twice, the later value wins.
ActiveFaults select_faults(const AdapterState& state, const FaultPlan& plan, const uint8_t* message,
                           size_t length) {
    ActiveFaults active;
    if (plan.faults.empty()) return active;
    // With first = 2 the faults act while the count is 0 or 1 and stop once it reaches 2; with
    // first = 0 they never act.
    if (plan.first >= 0 && state.faulted_requests >= plan.first) return active;
    const uint8_t code = command_code(message, length);
    if (!plan.only_commands.empty() &&
        std::find(plan.only_commands.begin(), plan.only_commands.end(), code) == plan.only_commands.end())
        return active;
    // Only single-byte reads and writes carry an index, so a list of bytes also shuts out status,
    // identity and initialisation requests.
    if (!plan.only_bytes.empty()) {
        const bool byte_command =
            (code == CmdReadByte || code == CmdWriteByte) && length >= size_t(CommandSize);
        if (!byte_command || std::find(plan.only_bytes.begin(), plan.only_bytes.end(), int(message[2])) ==
                                 plan.only_bytes.end())
            return active;
    }
    for (const Fault& f : plan.faults) {
        switch (f.kind) {
            case FaultKind::Silent: active.silent = true; break;
            case FaultKind::Refuse: active.refuse = true; break;
            case FaultKind::Split:
                active.split = true;
                active.split_gap_ms = f.value;
                break;
            case FaultKind::BadSum: active.bad_sum = true; break;
            case FaultKind::BadMode: active.bad_mode = true; break;
            case FaultKind::Late:
                active.late = true;
                active.late_ms = f.value;
                break;
            case FaultKind::Readback:
                // Only a read of that byte, and only once it has been stored:
                // the servo's memory, not the line, is at fault.
                if (code == CmdReadByte && length >= static_cast<size_t>(CommandSize) &&
                    message[0] == CmdLead && message[2] == f.value && valid_index(message[2]) &&
                    state.written[message[2]])
                    active.readback = true;
                break;
            case FaultKind::RefuseInit:
                // For other commands this fault leaves the flags alone, so it neither counts
                // against first nor uses up a one_in draw.
                if (code == CmdInitBlock) active.refuse = true;
                break;
            case FaultKind::Noise: active.noise = true; break;
            case FaultKind::Short: active.short_reply = true; break;
            case FaultKind::BadLead: active.bad_lead = true; break;
            case FaultKind::Stray:
                active.stray = true;
                active.stray_lead_ms = f.value;
                break;
            case FaultKind::Jitter:
                active.jitter = true;
                active.jitter_max_ms = f.value;
                break;
            case FaultKind::Double:
                active.doubled = true;
                active.double_gap_ms = f.value;
                break;
            case FaultKind::Junk:
                active.junk = true;
                active.junk_lead_ms = f.value;
                break;
            case FaultKind::Stale: active.stale = true; break;
        }
    }
    return active;
}

// splitmix64: small, and the same on every platform for a given seed.
uint64_t next_random(uint64_t& state) {
    // Each call moves state on by one step, so a run repeats only if the draws happen in the same
    // number and order. A new draw anywhere shifts every later one.
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Draws whether this reply is held back and for how long, adding to late.
void apply_jitter(AdapterState& state, ActiveFaults& a) {
    if (!a.jitter) return;
    // Both numbers are drawn before the test so that each reply under jitter uses exactly two,
    // whether it is held back or not.
    const uint64_t pick = next_random(state.random);
    const uint64_t span = next_random(state.random);
    if (pick % JitterOneIn != 0) return;
    a.late = true;
    // The + 1 makes the longest delay itself possible: 300 gives span % 301, which is 0 to 300.
    // The result is added, so late:200 with jitter:300 can hold a reply for 200 to 500 ms.
    a.late_ms += static_cast<int>(span % (static_cast<uint64_t>(a.jitter_max_ms) + 1));
}

// The junk fault's chunk: 1 to LongestJunk random bytes, or, as often, a
// whole reply frame of mode (behind the CAN word when word is given) for
// command code with a random data byte: junk the tool may take for a reply.
std::vector<uint8_t> junk_bytes(AdapterState& state, int mode, const uint8_t* word, uint8_t code) {
    std::vector<uint8_t> out;
    if (next_random(state.random) % 2 == 0) {
        const int n = 1 + static_cast<int>(next_random(state.random) % LongestJunk);
        for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(next_random(state.random)));
        return out;
    }
    uint8_t payload[CanIdWordSize + CommandReplySize];
    int length = 0;
    if (word != nullptr) {
        std::copy(word, word + CanIdWordSize, payload);
        length = CanIdWordSize;
    }
    const CommandReplyBytes fake = make_reply(code, true, static_cast<uint8_t>(next_random(state.random)));
    std::copy(fake.begin(), fake.end(), payload + length);
    length += CommandReplySize;
    uint8_t frame[LinkBufferSize];
    const int n = build_frame(mode, payload, length, frame);
    out.assign(frame, frame + n);
    return out;
}

// Appends the active faults to the log note, for example " [fault badsum,late:200]". Jitter has no
// word of its own; a reply it held back shows up as late with the total delay. It has to run after
// the random gaps are drawn, or the note would show a double gap of 0.
void append_fault_notes(const ActiveFaults& a, std::string& note) {
    std::string list;
    auto add = [&list](const std::string& word) {
        if (!list.empty()) list += ",";
        list += word;
    };
    if (a.silent) add("silent");
    if (a.refuse) add("refuse");
    if (a.readback) add("readback");
    if (a.bad_sum) add("badsum");
    if (a.bad_mode) add("badmode");
    if (a.noise) add("noise");
    if (a.short_reply) add("short");
    if (a.bad_lead) add("badlead");
    if (a.stray) add("stray:" + std::to_string(a.stray_lead_ms));
    if (a.late) add("late:" + std::to_string(a.late_ms));
    if (a.split) add("split:" + std::to_string(a.split_gap_ms));
    if (a.stale) add("stale");
    if (a.junk) add("junk:" + std::to_string(a.junk_lead_ms));
    if (a.doubled) add("double:" + std::to_string(a.double_gap_ms));
    if (!list.empty()) note += " [fault " + list + "]";
}

// Removes up to count bytes from the front and, if asked, keeps them in discarded for the caller.
// The count is cut to what is pending, so asking for too many simply empties the buffer.
void drop_front(StreamAssembler& assembler, size_t count, std::vector<uint8_t>* discarded) {
    count = std::min(count, assembler.pending.size());
    if (count == 0) return;
    if (discarded)
        discarded->insert(discarded->end(), assembler.pending.begin(), assembler.pending.begin() + count);
    assembler.pending.erase(assembler.pending.begin(), assembler.pending.begin() + count);
}

// Limits how long a false header can hold up the stream: a length byte outside the range is
// rejected at once instead of waiting for data that may not come.
bool plausible_length(uint8_t n) { return n >= MinRequestData && n <= MaxRequestData; }

}  // namespace

// Splits at the first colon, so "late:200" becomes the word late and the value 200. A colon with
// nothing after it counts as a value given: "split:" is an error, not the default. out is written
// only on success.
bool parse_fault(std::string_view text, Fault& out, std::string& error) {
    const size_t colon = text.find(':');
    const std::string_view word = text.substr(0, colon);
    const bool has_value = colon != std::string_view::npos;
    const std::string_view value_text = has_value ? text.substr(colon + 1) : std::string_view{};

    struct Simple {
        const char* word;
        FaultKind kind;
    };
    static constexpr Simple simple[] = {
        {"silent", FaultKind::Silent},
        {"refuse", FaultKind::Refuse},
        {"badsum", FaultKind::BadSum},
        {"badmode", FaultKind::BadMode},
        {"refuse-init", FaultKind::RefuseInit},
        {"noise", FaultKind::Noise},
        {"short", FaultKind::Short},
        {"badlead", FaultKind::BadLead},
        {"stale", FaultKind::Stale},
    };
    for (const Simple& s : simple) {
        if (word == s.word) {
            if (has_value) {
                error = "fault '" + std::string(word) + "' takes no value";
                return false;
            }
            out = Fault{s.kind, 0};
            return true;
        }
    }

    int value = 0;
    if (word == "split") {
        if (!has_value) {
            out = Fault{FaultKind::Split, DefaultSplitGapMs};
            return true;
        }
        if (!parse_int(value_text, value) || value < 0 || value > MaxFaultDelayMs) {
            error = "split:MS needs a gap of 0 to 60000 ms";
            return false;
        }
        out = Fault{FaultKind::Split, value};
        return true;
    }
    if (word == "stray") {
        if (!has_value) {
            out = Fault{FaultKind::Stray, DefaultStrayLeadMs};
            return true;
        }
        if (!parse_int(value_text, value) || value < 0 || value > MaxFaultDelayMs) {
            error = "stray:MS needs a lead of 0 to 60000 ms";
            return false;
        }
        out = Fault{FaultKind::Stray, value};
        return true;
    }
    if (word == "jitter") {
        if (!has_value) {
            out = Fault{FaultKind::Jitter, DefaultJitterMs};
            return true;
        }
        if (!parse_int(value_text, value) || value < 0 || value > MaxFaultDelayMs) {
            error = "jitter:MS needs a longest delay of 0 to 60000 ms";
            return false;
        }
        out = Fault{FaultKind::Jitter, value};
        return true;
    }
    if (word == "double" || word == "junk") {
        const bool doubled = word == "double";
        if (!has_value) {
            // A plain "double" stores 0, which answer_request takes as the order to draw a gap for
            // each reply; "double:0" therefore means the same.
            out = Fault{doubled ? FaultKind::Double : FaultKind::Junk, doubled ? 0 : DefaultJunkLeadMs};
            return true;
        }
        if (!parse_int(value_text, value) || value < 0 || value > MaxFaultDelayMs) {
            error =
                doubled ? "double:MS needs a gap of 0 to 60000 ms" : "junk:MS needs a lead of 0 to 60000 ms";
            return false;
        }
        out = Fault{doubled ? FaultKind::Double : FaultKind::Junk, value};
        return true;
    }
    // Unlike split or stray, late has no default, so a missing value is an error just as a bad one
    // is.
    if (word == "late") {
        if (!has_value || !parse_int(value_text, value) || value < 0 || value > MaxFaultDelayMs) {
            error = "late:MS needs a delay of 0 to 60000 ms";
            return false;
        }
        out = Fault{FaultKind::Late, value};
        return true;
    }
    if (word == "readback") {
        // The same range as valid_index, since a readback fault on any other index could never
        // match a read.
        if (!has_value || !parse_int(value_text, value) || value < 1 || value >= BlockSize) {
            error = "readback:I needs a byte index of 1 to 31";
            return false;
        }
        out = Fault{FaultKind::Readback, value};
        return true;
    }
    error = "unknown fault '" + std::string(text) + "'";
    return false;
}

// Returns a string literal, so the caller must not free it. A fault word added to parse_fault
// needs its line here as well.
const char* fault_help() {
    return "  silent       no reply at all (the request is lost, nothing is carried out)\n"
           "  refuse       reply with status bit 1 clear (nothing is carried out)\n"
           "  split[:MS]   reply written in two pieces MS ms apart (default 5)\n"
           "  badsum       reply with a wrong checksum byte\n"
           "  badmode      reply with another mode byte than the request's\n"
           "  late:MS      reply only MS ms after the request\n"
           "  readback:I   a read of byte I, once written, returns the value XOR 01\n"
           "  refuse-init  refuse initialisation messages (a good CRC too)\n"
           "  noise        three stray bytes (00 FE 55) just before the reply\n"
           "  short        reply with only the first 4 of its 5 bytes\n"
           "  badlead      reply with lead byte 24 instead of 23\n"
           "  stray[:MS]   one FE by itself MS ms before the reply (default 4)\n"
           "  jitter[:MS]  one reply in 32 late by a random 0 to MS ms (default 300;\n"
           "               --seed repeats a run)\n"
           "  double[:MS]  the reply sent twice, the copy MS ms after it (default a\n"
           "               random 5 to 20 ms)\n"
           "  junk[:MS]    a chunk of junk by itself MS ms before the reply (default 2):\n"
           "               1 to 8 random bytes, or a whole reply frame with a random\n"
           "               data byte\n"
           "  stale        the reply carries the data byte of the previous request's\n"
           "               reply\n";
}

// Runs the same code as answer_request but drops the note and leaves the counters, the random
// sequence and last_data alone.
CommandReplyBytes run_command(AdapterState& state, const uint8_t* message, size_t length) {
    std::string note;
    return run_command_noted(state, message, length, note);
}

ReplyPlan answer_request(AdapterState& state, const FaultPlan& plan, const Request& request) {
    ++state.requests;
    ReplyPlan reply;
    const int mode = request.mode;
    const Board* board = board_of_mode(mode);
    if (board == nullptr) {
        reply.note = "mode " + hex2(request.mode) + " is no board path, no reply";
        return reply;
    }

    const bool can = board->can_envelope;
    std::array<uint8_t, CanIdWordSize> word{};
    const uint8_t* message = request.data.data();
    size_t length = request.data.size();
    if (can) {
        const size_t word_bytes = std::min<size_t>(CanIdWordSize, length);
        std::copy(request.data.begin(), request.data.begin() + static_cast<std::ptrdiff_t>(word_bytes),
                  word.begin());
        message += word_bytes;
        length -= word_bytes;
    }

    ActiveFaults faults = select_faults(state, plan, message, length);
    if (faults.any() && plan.one_in > 1 && next_random(state.random) % uint64_t(plan.one_in) != 0)
        faults = {};
    apply_jitter(state, faults);
    if (faults.any()) ++state.faulted_requests;
    if (faults.doubled && faults.double_gap_ms == 0) {
        const uint64_t span = DoubleGapLongestMs - DoubleGapShortestMs + 1;
        faults.double_gap_ms = DoubleGapShortestMs + static_cast<int>(next_random(state.random) % span);
    }

    CommandReplyBytes bare{};
    if (faults.silent) {
        reply.note = "request lost";
        append_fault_notes(faults, reply.note);
        return reply;
    }
    if (faults.refuse) {
        bare = make_reply(command_code(message, length), false, 0);
        reply.note = "refused";
    } else {
        bare = run_command_noted(state, message, length, reply.note);
        if (faults.readback) bare[3] = static_cast<uint8_t>(bare[3] ^ 0x01);
    }
    const uint8_t data = bare[3];
    if (faults.stale) bare[3] = state.last_data;
    state.last_data = data;
    if (faults.bad_lead) bare[0] = static_cast<uint8_t>(ReplyLead + 1);
    if (can) reply.note = "CAN id word " + hex_bytes(word.data(), word.size()) + ": " + reply.note;
    append_fault_notes(faults, reply.note);

    uint8_t payload[CanIdWordSize + CommandReplySize];
    int payload_length = 0;
    if (can) {
        std::copy(word.begin(), word.end(), payload);
        payload_length = CanIdWordSize;
    }
    std::copy(bare.begin(), bare.end(), payload + payload_length);
    payload_length += faults.short_reply ? CommandReplySize - 1 : CommandReplySize;

    uint8_t frame[LinkBufferSize];
    const int frame_length = build_frame(mode, payload, payload_length, frame);
    if (faults.bad_sum) frame[4 + payload_length] = static_cast<uint8_t>(frame[4 + payload_length] ^ 0xFF);
    if (faults.bad_mode) frame[2] = static_cast<uint8_t>(mode % 3 + 1);

    if (faults.stray) {
        reply.bytes.push_back(StrayByte);
        reply.lead = 1;
        reply.lead_gap_ms = faults.stray_lead_ms;
    }
    if (faults.junk) {
        const std::vector<uint8_t> junk = junk_bytes(state, mode, can ? word.data() : nullptr, bare[1]);
        reply.bytes.insert(reply.bytes.end(), junk.begin(), junk.end());
        reply.lead = reply.bytes.size();
        reply.lead_gap_ms = faults.junk_lead_ms;
    }
    if (faults.noise) reply.bytes.insert(reply.bytes.end(), std::begin(NoiseBytes), std::end(NoiseBytes));
    reply.bytes.insert(reply.bytes.end(), frame, frame + frame_length);
    reply.send = true;
    reply.delay_ms = plan.reply_delay_ms;
    if (faults.late) reply.delay_ms += faults.late_ms;
    if (faults.split) {
        reply.split_at = reply.bytes.size() - static_cast<size_t>(frame_length) / 2;
        reply.split_gap_ms = faults.split_gap_ms;
    }
    if (faults.doubled) {
        reply.again.assign(frame, frame + frame_length);
        reply.again_gap_ms = faults.double_gap_ms;
    }
    return reply;
}

void feed_bytes(StreamAssembler& assembler, const uint8_t* bytes, size_t count) {
    if (bytes == nullptr || count == 0) return;
    assembler.pending.insert(assembler.pending.end(), bytes, bytes + count);
}

bool take_request(StreamAssembler& assembler, Request& out, std::vector<uint8_t>* discarded) {
    std::vector<uint8_t>& p = assembler.pending;
    for (;;) {
        // Skip everything that cannot be the start of a request frame. A
        // header cut short at the end of what has arrived is kept.
        size_t start = 0;
        while (start < p.size()) {
            if (p[start] != FrameHeader1) {
                ++start;
                continue;
            }
            if (start + 1 < p.size() && p[start + 1] != FrameHeader2) {
                ++start;
                continue;
            }
            if (start + 3 < p.size() && !plausible_length(p[start + 3])) {
                ++start;
                continue;
            }
            break;
        }
        drop_front(assembler, start, discarded);
        if (p.size() < 4) return false;

        const int n = p[3];
        const size_t total = static_cast<size_t>(n) + FrameOverhead;
        if (p.size() < total) return false;
        if ((frame_sum(p.data() + 4, n) & 0xFF) != p[4 + n]) {
            // Not a frame after all; look again from the next byte.
            drop_front(assembler, 1, discarded);
            continue;
        }
        out.mode = p[2];
        out.data.assign(p.begin() + 4, p.begin() + 4 + n);
        out.raw.assign(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(total));
        p.erase(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(total));
        return true;
    }
}

// Meant to be asked after take_request has returned false; before that, pending may also hold
// complete frames or garbage.
bool has_partial(const StreamAssembler& assembler) { return !assembler.pending.empty(); }

void drop_stale(StreamAssembler& assembler, std::vector<uint8_t>* discarded) {
    // One byte is enough to break the false header, and a real frame that begins inside it
    // survives. Call take_request again afterwards to search the remaining bytes.
    drop_front(assembler, 1, discarded);
}

std::string hex_bytes(const uint8_t* bytes, size_t count) {
    std::string text;
    text.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += hex2(bytes[i]);
    }
    return text;
}

bool parse_hex_byte(std::string_view text, uint8_t& out) {
    // The prefix is removed only when something follows it. At most two digits may remain, so
    // "0x3C" passes and "005" is refused even though its value would fit.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    uint32_t value = 0;
    if (text.size() > 2 || !parse_hex(text, 0xFF, value)) return false;
    out = static_cast<uint8_t>(value);
    return true;
}

}  // namespace kelvo::sim
