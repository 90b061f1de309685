// The adapter's port: opening the serial device a LinkTarget names, the
// open-port state, the reply flag, the board modes with the CAN envelope,
// and the two link operations the device commands use. Used from one thread
// at a time.
//
// The port keeps its own copy of the link target. Whoever owns the port
// gives it a new one with set_target() between transfers (the session does,
// when the user chooses another port, board or node address), so that no
// transfer ever reads settings that another thread may be changing.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "link/boards.h"
#include "link/com_ports.h"
#include "link/link_target.h"
#include "link/serial_device.h"
#include "link/serial_mod.h"

namespace kelvo {

constexpr int ReplyTimeoutMs = 100;  // longest wait for one reply

// ModeSend / ModeReceive status codes.
constexpr int LinkStatusOk = 0;
constexpr int LinkStatusNoReply = 13;  // no valid reply in time
constexpr int LinkStatusNotSent = 14;  // the frame was not sent

// LinkMode of a board_row, from the board table (link/boards.h): 0 -> 1
// (PWM), 1 -> 3 (RS485), 2 -> 2 (CAN); 0 for any other index, which no frame
// may carry.
int link_mode_of_board(int32_t board_index);

class Port {
public:
    // target is copied; set_target() replaces it. ports_parent is the folder
    // holding the ports/ folder (the executable's folder). device is
    // required: a null device is refused with std::invalid_argument.
    Port(LinkTarget target, std::unique_ptr<SerialDevice> device, std::filesystem::path ports_parent);
    ~Port();  // closes the port
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // Opens the device the target names, closing it first. 0 when opened;
    // 255 when not, with the reason in last_open_reason(); the open state is
    // then left as it was.
    int OpenPort();
    // Closes the port when open; clears the reply flag.
    void ClosePort();
    // True when the port is open, opening it first if needed. An open port
    // whose device has gone away is closed and reported false; it is opened
    // again by a later poll once it is back.
    bool PollConnection();

    // Sends one message in the current board mode as one frame. False at once
    // when the port is closed, the board index has no mode, a CAN message is
    // longer than 8 bytes, a length is out of range, or the device fails.
    bool LinkSend(const uint8_t* data, int length);
    // Waits up to 100 ms for a reply in the current board mode and copies at
    // most capacity payload bytes to buffer. Returns the count; 0 when the
    // port is closed or no valid reply arrived (the only failure value).
    int LinkReceive(uint8_t* buffer, int capacity);

    // LinkMode of the target's board; 0 for none.
    int GetLinkMode() const;
    // The target's board (link/boards.h), or nullptr for a row that is none.
    const Board* board() const { return board_at(target_.board_row); }
    // Status 0 with sent = length, or 14 when nothing (or not all) was sent.
    int ModeSend(const uint8_t* data, int length, int& sent);
    // Status 0 with received = payload bytes copied (at most capacity), or 13.
    int ModeReceive(uint8_t* buffer, int capacity, int& received);

    bool port_open() const { return port_open_; }

    // After a request whose reply did not come in time: waits until the line
    // has been quiet for quiet, discarding whatever arrives (a late reply
    // must never be taken for the next request's), for at most longest;
    // then discards the input. Does nothing on a closed port or a device
    // that has gone away.
    void settle(std::chrono::milliseconds quiet, std::chrono::milliseconds longest);
    // How many replies were missed since the port was made: receives that
    // found no valid reply in time, and every sign of a confused line, which
    // may have paired a reply with another request's (input a request's purge
    // found waiting, chunks the frame checks rejected, input found by
    // discard_stray_input). A transfer compares it before and after
    // to tell whether it can trust what it read. Never goes down.
    long missed_replies() const { return missed_replies_ + serial_mod_.discards(); }
    // A frame arriving when no request is waiting: throws away the input
    // waiting now, or the first that arrives within look, and counts it as
    // a missed reply when there was some. A transfer calls it after its last
    // exchange, before it trusts what it read; on a clean line nothing comes
    // and nothing is sent. Does nothing on a closed port.
    void discard_stray_input(std::chrono::steady_clock::duration look = {});
    // The longest a reply that came was waited for, since the last
    // forget_reply_waits(): zero while every reply was there as soon as it
    // was looked for. On a line slower than the pause after a request, a
    // reply still on its way comes within about this long.
    std::chrono::steady_clock::duration longest_reply_wait() const { return longest_reply_wait_; }
    void forget_reply_waits() { longest_reply_wait_ = {}; }
    // The device file the next OpenPort tries.
    std::string device_path() const;
    // Why the last OpenPort failed (texts/port_texts.h says it); None after
    // a successful opening.
    OpenError last_open_reason() const { return last_open_reason_; }
    // The device's own words on the last failed opening (the system's text);
    // "" after a successful opening.
    const std::string& last_open_message() const { return last_open_message_; }
    // The port the last failed opening tried, as it was then: its COM name,
    // path and owning group.
    const ComPortInfo& last_open_port() const { return last_open_port_; }

    // Where the next opening and every message go. Takes effect at once: the
    // caller changes it only between transfers. A change of port or device
    // path does not close an open port by itself.
    void set_target(const LinkTarget& target) { target_ = target; }
    const LinkTarget& target() const { return target_; }
    const std::filesystem::path& ports_parent() const { return ports_parent_; }
    SerialDevice& device() { return *device_; }

    // The reply flag of the command layer: set by every accepted data reply,
    // cleared by every missing or malformed one and whenever the port closes.
    bool link_confirmed() const { return link_confirmed_; }
    void confirm_link() { link_confirmed_ = true; }
    void unconfirm_link() { link_confirmed_ = false; }

private:
    LinkTarget target_;
    std::unique_ptr<SerialDevice> device_;
    SerialMod serial_mod_;
    std::filesystem::path ports_parent_;
    bool port_open_ = false;
    long missed_replies_ = 0;
    std::chrono::steady_clock::duration longest_reply_wait_{};
    bool link_confirmed_ = false;  // the reply flag
    std::string last_open_message_;
    ComPortInfo last_open_port_;
    OpenError last_open_reason_ = OpenError::None;
};

}  // namespace kelvo
