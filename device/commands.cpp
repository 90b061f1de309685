#include "device/commands.h"

#include <thread>

#include "device/crc16.h"
#include "link/port.h"
#include "link/text_util.h"

namespace kelvo {

namespace {

void set_why(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

// Why a LinkSend of length bytes was refused, as precisely as the port can
// tell.
std::string send_failure(Port& port, int length, const std::string& what) {
    if (!port.port_open()) return "the port is not open";
    const int mode = port.GetLinkMode();
    if (mode == 0) return "the board type " + std::to_string(port.target().BoardIndex) + " is unknown";
    if (mode == 2 && length > CanMaxMessage)
        return what + " does not fit the CAN envelope (" + std::to_string(length) + " bytes)";
    return "could not send " + what;
}

bool send_command(Port& port, uint8_t code, uint8_t index, uint8_t value, const std::string& what,
                  std::string* why) {
    const uint8_t message[CommandSize] = {CmdLead, code, index, value};
    if (!port.LinkSend(message, CommandSize)) {
        set_why(why, send_failure(port, CommandSize, what));
        return false;
    }
    std::this_thread::sleep_for(CommandDelay);
    return true;
}

enum class Reply { Accepted, Refused, Missing };

// Receives one reply to what; a well-formed one leaves its five bytes in
// reply. problem says what went wrong, in words.
Reply receive_reply(Port& port, uint8_t (&reply)[CommandReplySize], const std::string& what,
                    std::string& problem) {
    const int n = port.LinkReceive(reply, CommandReplySize);
    if (n != CommandReplySize || reply[0] != ReplyLead) {
        port.unconfirm_link();
        if (n == 0)
            problem = "no reply to " + what;
        else if (n != CommandReplySize)
            problem = "a short reply (" + std::to_string(n) + " bytes) to " + what;
        else
            problem = "a malformed reply (" + hex2(reply[0]) + " instead of 23) to " + what;
        return Reply::Missing;
    }
    if ((reply[2] & ReplyAcceptedBit) == 0) {
        problem = "the adapter refused " + what;
        return Reply::Refused;
    }
    return Reply::Accepted;
}

bool check(Port& port, uint8_t* data, bool confirm, const std::string& what, std::string* why) {
    uint8_t reply[CommandReplySize] = {};
    std::string problem;
    const Reply r = receive_reply(port, reply, what, problem);
    if (r != Reply::Missing && data) *data = reply[3];
    if (r == Reply::Accepted) {
        if (confirm) port.confirm_link();
        return true;
    }
    set_why(why, problem);
    return false;
}

std::string read_of(int i) { return "the read of byte " + std::to_string(i); }

bool read_one(Port& port, int i, uint8_t& value, std::string* why) {
    return send_command(port, CmdReadByte, uint8_t(i), 0, read_of(i), why) &&
           check(port, &value, true, read_of(i), why);
}

}  // namespace

bool CheckReply(Port& port, uint8_t* data, std::string* why) {
    return check(port, data, true, "the command", why);
}

bool CheckAck(Port& port, std::string* why) {
    return check(port, nullptr, false, "the initialisation message", why);
}

bool QueryStatus(Port& port, std::string* why) {
    const std::string what = "the status request";
    return send_command(port, CmdStatus, 0, 0, what, why) && check(port, nullptr, true, what, why);
}

bool ReadBlock(Port& port, uint8_t* block, int count, std::string* why) {
    for (int i = 1; i < count; ++i)
        if (!read_one(port, i, block[i], why)) return false;
    return true;
}

bool WriteBlock(Port& port, const uint8_t* block, int count, std::string* why) {
    // After an exchange that brought no proper reply (for instance a failed
    // earlier attempt of this write), a status exchange comes first to get
    // the adapter listening again. Its result does not matter: if the
    // adapter still does not answer, the first write below fails by itself.
    if (!port.link_confirmed()) QueryStatus(port);
    for (int i = 1; i < count; ++i) {
        const std::string what = "the write of byte " + std::to_string(i);
        if (!send_command(port, CmdWriteByte, uint8_t(i), block[i], what, why) ||
            !check(port, nullptr, true, what, why))
            return false;
    }
    for (int i = 1; i < count; ++i) {
        uint8_t back = 0;
        if (!read_one(port, i, back, why)) return false;
        if (back != block[i]) {
            set_why(why, "read-back of byte " + std::to_string(i) + " gave " + hex2(back) +
                             " after writing " + hex2(block[i]));
            return false;
        }
    }
    return true;
}

bool SendInitMessage(Port& port, const uint8_t* data, int length, std::string* why) {
    const std::string what = "the initialisation message";
    // 22 31, the data, and the CRC of all but the last data byte.
    uint8_t message[2 + 64 + 2] = {CmdLead, CmdInitBlock};
    if (length < 1 || length > 64) {
        set_why(why, what + " has no valid length");
        return false;
    }
    for (int i = 0; i < length; ++i) message[2 + i] = data[i];
    const uint16_t crc = Crc16(0, data, uint16_t(length - 1));
    message[2 + length] = uint8_t(crc & 0xFF);
    message[3 + length] = uint8_t(crc >> 8);
    const int size = length + 4;
    if (!port.LinkSend(message, size)) {
        set_why(why, send_failure(port, size, what));
        return false;
    }
    std::this_thread::sleep_for(InitDelay);
    return CheckAck(port, why);
}

bool ReadAdapterId(Port& port, uint8_t& id, std::string* why) {
    const std::string what = "the identity request";
    uint8_t scratch = 0;
    if (!send_command(port, CmdReadAdapterId, 0, 0, what, why) || !check(port, &scratch, true, what, why))
        return false;
    id = scratch;
    return true;
}

bool ProbeDevice(Port& port, std::string* why) {
    uint8_t scratch[2] = {};
    if (ReadBlock(port, scratch, 2)) return true;
    if (QueryStatus(port, why)) return true;
    if (why) *why = "the adapter does not answer: " + *why;
    return false;
}

bool ReadBlockRetry(Port& port, uint8_t* block, std::string* why) {
    for (int attempt = 0; attempt < 3; ++attempt)
        if (ReadBlock(port, block, 32, why)) return true;
    if (why) *why = "reading the servo's block failed three times (last: " + *why + ")";
    return false;
}

}  // namespace kelvo
