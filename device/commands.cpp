#include "device/commands.h"

#include <algorithm>

#include "device/crc16.h"
#include "device/pause.h"
#include "device/transfer_control.h"
#include "link/port.h"

namespace kelvo {

namespace {

// What a command is about: its exchange and, for a byte command, the byte.
struct About {
    Exchange exchange;
    int index = 0;
};

void set_why(CommandFailure* why, FailureCode code, About about, int count = 0, uint8_t got = 0,
             uint8_t wanted = 0) {
    if (why) *why = {code, about.exchange, about.index, count, got, wanted};
}

// Why a send of length bytes was refused, as precisely as the port can
// tell.
void send_failure(Port& port, int length, About about, CommandFailure* why) {
    if (!port.is_open()) return set_why(why, FailureCode::PortNotOpen, about);
    if (port.device().gone()) return set_why(why, FailureCode::DeviceGone, about);
    const Board* board = port.board();
    if (board == nullptr) return set_why(why, FailureCode::UnknownBoard, about, port.target().board_row);
    if (board->can_envelope && length > board->max_message)
        return set_why(why, FailureCode::TooLongForCan, about, length);
    set_why(why, FailureCode::NotSent, about);
}

// Whether a requested stop keeps the next message from going out; the
// failure then names the exchange that was not sent.
bool stopped(const TransferControl* control, About about, CommandFailure* why) {
    if (control == nullptr || !control->must_stop()) return false;
    set_why(why, FailureCode::Cancelled, about);
    return true;
}

void report_stage(TransferControl* control, TransferStage stage, int count = 0) {
    if (control) control->enter(stage, count);
}

void report_byte(TransferControl* control, int index) {
    if (control) control->at(index);
}

bool send_command(Port& port, uint8_t code, uint8_t index, uint8_t value, About about, CommandFailure* why,
                  const TransferControl* control) {
    if (stopped(control, about, why)) return false;
    const uint8_t message[CommandSize] = {CmdLead, code, index, value};
    if (!port.send(message, CommandSize)) {
        send_failure(port, CommandSize, about, why);
        return false;
    }
    pause_at_least(CommandDelay);
    return true;
}

enum class Reply { Accepted, Refused, Missing };

// Receives one reply; a well-formed one leaves its five bytes in reply.
// problem says what went wrong.
Reply receive_reply(Port& port, uint8_t (&reply)[CommandReplySize], About about, CommandFailure& problem) {
    const ReceiveResult got = port.receive(reply, CommandReplySize);
    // A reply without payload bytes (a CAN envelope holding only its
    // identifier word) counts as none.
    const int n = got.count;
    if (!got.received() || n != CommandReplySize || reply[0] != ReplyLead) {
        port.unconfirm_link();
        if (n == 0 && port.is_open() && port.device().gone())
            set_why(&problem, FailureCode::DeviceGone, about);
        else if (n == 0)
            set_why(&problem, FailureCode::NoReply, about);
        else if (n != CommandReplySize)
            set_why(&problem, FailureCode::ShortReply, about, n);
        else
            set_why(&problem, FailureCode::MalformedReply, about, 0, reply[0]);
        return Reply::Missing;
    }
    if ((reply[2] & ReplyAcceptedBit) == 0) {
        set_why(&problem, FailureCode::Refused, about);
        return Reply::Refused;
    }
    return Reply::Accepted;
}

bool check(Port& port, uint8_t* data, bool confirm, About about, CommandFailure* why) {
    uint8_t reply[CommandReplySize] = {};
    CommandFailure problem;
    const Reply r = receive_reply(port, reply, about, problem);
    if (r != Reply::Missing && data) *data = reply[3];
    if (r == Reply::Accepted) {
        if (confirm) port.confirm_link();
        return true;
    }
    // A reply that did not come in time may still be on its way.
    if (problem.code == FailureCode::NoReply) port.settle(ReplyGuard, ReplyGuardLongest);
    if (why) *why = problem;
    return false;
}

bool read_one(Port& port, int i, uint8_t& value, CommandFailure* why, const TransferControl* control) {
    const About about{Exchange::ReadByte, i};
    return send_command(port, CmdReadByte, uint8_t(i), 0, about, why, control) &&
           check(port, &value, true, about, why);
}

bool status(Port& port, CommandFailure* why, const TransferControl* control) {
    const About about{Exchange::Status};
    return send_command(port, CmdStatus, 0, 0, about, why, control) && check(port, nullptr, true, about, why);
}

}  // namespace

bool CheckReply(Port& port, uint8_t* data, CommandFailure* why) {
    return check(port, data, true, {Exchange::Command}, why);
}

bool CheckAck(Port& port, CommandFailure* why) {
    return check(port, nullptr, false, {Exchange::InitMessage}, why);
}

bool QueryStatus(Port& port, CommandFailure* why, TransferControl* control) {
    return status(port, why, control);
}

bool ReadBlock(Port& port, uint8_t* block, int count, CommandFailure* why, TransferControl* control,
               ReadOrder order) {
    report_stage(control, TransferStage::ReadingBlock, count > 1 ? count - 1 : 0);
    for (int n = 1; n < count; ++n) {
        const int i = order == ReadOrder::Ascending ? n : count - n;
        report_byte(control, i);
        if (!read_one(port, i, block[i], why, control)) return false;
    }
    return true;
}

bool ReadByte(Port& port, int index, uint8_t& value, CommandFailure* why, TransferControl* control) {
    return read_one(port, index, value, why, control);
}

bool ReadDecoy(Port& port, KnownBytes bytes, int near, std::span<const uint8_t> avoid, Decoy& decoy,
               CommandFailure* why, TransferControl* control, std::optional<uint8_t> identity) {
    decoy = Decoy::NoneFits;
    const auto avoided = [&avoid](uint8_t v) {
        return std::find(avoid.begin(), avoid.end(), v) != avoid.end();
    };
    // The usable bytes by their distance from near, each tried once.
    int tries = 0;
    for (int distance = 1; distance < bytes.count; ++distance) {
        for (const int d : {near - distance, near + distance}) {
            if (tries == TransferAttempts) return true;
            if (d < 1 || d >= bytes.count || !bytes.usable[d] || avoided(bytes.known[d])) continue;
            ++tries;
            decoy = Decoy::Missed;
            uint8_t back = 0;
            if (!read_one(port, d, back, why, control)) return false;
            if (back == bytes.known[d]) {
                decoy = Decoy::Placed;
                return true;
            }
        }
    }
    if (tries > 0 || !identity || avoided(*identity)) return true;
    decoy = Decoy::Missed;
    uint8_t id = 0;
    const About about{Exchange::Identity};
    if (!send_command(port, CmdReadAdapterId, 0, 0, about, why, control) ||
        !check(port, &id, true, about, why))
        return false;
    if (id == *identity) decoy = Decoy::Placed;
    return true;
}

bool WriteBlock(Port& port, const uint8_t* block, int count, CommandFailure* why, int* written,
                TransferControl* control) {
    if (written) *written = 0;
    const int bytes = count > 1 ? count - 1 : 0;
    report_stage(control, TransferStage::Writing, bytes);
    // After an exchange that brought no proper reply (for instance a failed
    // earlier attempt of this write), a status exchange comes first to get
    // the adapter listening again. Its result does not matter: if the
    // adapter still does not answer, the first write below fails by itself.
    // Only a stop before it ends the write here.
    if (!port.link_confirmed()) {
        CommandFailure query;
        if (!status(port, &query, control) && query.code == FailureCode::Cancelled) {
            if (why) *why = query;
            return false;
        }
    }
    for (int i = 1; i < count; ++i) {
        const About about{Exchange::WriteByte, i};
        report_byte(control, i);
        // The first write is the point of no return: a stop is obeyed before
        // it or not at all, so the servo never holds part of a block because
        // someone asked to stop.
        if (i == 1 && control && !control->finish_unless_stopped()) {
            set_why(why, FailureCode::Cancelled, about);
            return false;
        }
        if (!send_command(port, CmdWriteByte, uint8_t(i), block[i], about, why, control) ||
            !check(port, nullptr, true, about, why))
            return false;
        if (written) *written = i;
    }
    return VerifyBlock(port, block, count, why, control);
}

namespace {

// Whether byte i, which read back as back instead of block[i], holds what
// was written after all. Each read again follows a decoy that holds neither
// block[i] nor any value seen so far, so that an old reply would bring the
// decoy's value: a read of block[i] is then the servo's, and so is a value
// that comes back a second time. The bytes before i have read back as
// written; those after it were acknowledged, and a decoy proves them
// first.
bool reads_back_as_written(Port& port, const uint8_t* block, int count, int i, uint8_t back,
                           CommandFailure* why, TransferControl* control) {
    bool usable[BlockSize] = {};
    for (int d = 1; d < count && d < BlockSize; ++d) usable[d] = d != i;
    uint8_t seen[2 + TransferAttempts] = {block[i], back};
    int seen_count = 2;
    for (int again = 0; again < TransferAttempts; ++again) {
        Decoy decoy = Decoy::NoneFits;
        if (!ReadDecoy(port, {block, usable, std::min(count, BlockSize)}, i,
                       std::span<const uint8_t>(seen, size_t(seen_count)), decoy, why, control))
            return false;
        // After a decoy that may carry an old value itself, a reply could
        // repeat it: that time is spent.
        if (decoy == Decoy::Missed) continue;
        uint8_t value = 0;
        if (!read_one(port, i, value, why, control)) return false;
        if (value == block[i]) return true;
        if (std::find(seen + 1, seen + seen_count, value) != seen + seen_count) {
            back = value;
            break;
        }
        seen[seen_count++] = value;
    }
    set_why(why, FailureCode::ReadBackDiffers, {Exchange::ReadByte, i}, 0, back, block[i]);
    return false;
}

}  // namespace

bool VerifyBlock(Port& port, const uint8_t* block, int count, CommandFailure* why, TransferControl* control) {
    report_stage(control, TransferStage::Checking, count > 1 ? count - 1 : 0);
    for (int i = 1; i < count; ++i) {
        uint8_t back = 0;
        report_byte(control, i);
        if (!read_one(port, i, back, why, control)) return false;
        if (back != block[i] && !reads_back_as_written(port, block, count, i, back, why, control))
            return false;
    }
    return true;
}

bool SendInitMessage(Port& port, const uint8_t* data, int length, CommandFailure* why,
                     TransferControl* control, InitOutcome* outcome) {
    const About about{Exchange::InitMessage};
    report_stage(control, TransferStage::Initializing);
    if (outcome) *outcome = InitOutcome::NotSent;
    // 22 31, the data, and the CRC of all but the last data byte.
    uint8_t message[2 + InitDataLimit + 2] = {CmdLead, CmdInitBlock};
    if (length < 1 || length > InitDataLimit) {
        set_why(why, FailureCode::BadLength, about, length);
        return false;
    }
    for (int i = 0; i < length; ++i) message[2 + i] = data[i];
    const uint16_t crc = Crc16(0, data, uint16_t(length - 1));
    message[2 + length] = uint8_t(crc & 0xFF);
    message[3 + length] = uint8_t(crc >> 8);
    const int size = length + 4;
    if (stopped(control, about, why)) return false;
    if (!port.send(message, size)) {
        send_failure(port, size, about, why);
        return false;
    }
    pause_at_least(InitDelay);
    // The receive counts one missed reply when none comes; anything more
    // counted meanwhile is bytes that came and could not be taken.
    const long missed_before = port.missed_replies();
    CommandFailure failure;
    if (CheckAck(port, &failure)) return true;
    if (why) *why = failure;
    if (outcome) {
        switch (failure.code) {
            case FailureCode::Refused: *outcome = InitOutcome::Refused; break;
            case FailureCode::ShortReply:
            case FailureCode::MalformedReply: *outcome = InitOutcome::ReplySeen; break;
            default:
                *outcome = port.missed_replies() - missed_before > 1 ? InitOutcome::ReplySeen
                                                                     : InitOutcome::Unanswered;
                break;
        }
    }
    return false;
}

bool ReadAdapterId(Port& port, uint8_t& id, CommandFailure* why, TransferControl* control) {
    const About about{Exchange::Identity};
    report_stage(control, TransferStage::ReadingIdentity);
    uint8_t scratch = 0;
    if (!send_command(port, CmdReadAdapterId, 0, 0, about, why, control) ||
        !check(port, &scratch, true, about, why))
        return false;
    id = scratch;
    return true;
}

bool ProbeDevice(Port& port, CommandFailure* why, TransferControl* control) {
    report_stage(control, TransferStage::Probing);
    // ReadBlock (scratch, 2) without its progress: the probe is one stage.
    uint8_t scratch = 0;
    CommandFailure read_failure;
    if (read_one(port, 1, scratch, &read_failure, control)) return true;
    if (read_failure.code == FailureCode::Cancelled) {
        if (why) *why = read_failure;
        return false;
    }
    return status(port, why, control);
}

bool ReadBlockRetry(Port& port, uint8_t* block, CommandFailure* why, TransferControl* control, int* attempts,
                    ReadOrder order) {
    // The attempt that got furthest names the cause: when the adapter goes
    // away at byte 19, the later attempts only fail at byte 1 because of it.
    CommandFailure furthest;
    for (int attempt = 1; attempt <= TransferAttempts; ++attempt) {
        if (attempts) *attempts = attempt;
        if (control) control->enter(TransferStage::ReadingBlock, BlockSize - 1, attempt, TransferAttempts);
        CommandFailure failure;
        if (ReadBlock(port, block, BlockSize, &failure, control, order)) return true;
        if (failure.code == FailureCode::Cancelled) {
            if (why) *why = failure;
            return false;
        }
        // Furthest in the order of the pass.
        const bool further =
            order == ReadOrder::Ascending ? failure.index > furthest.index : failure.index < furthest.index;
        if (attempt == 1 || further) furthest = failure;
    }
    if (why) *why = furthest;
    return false;
}

}  // namespace kelvo
