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
#include "link/frame_link.h"
#include "link/link_target.h"
#include "link/serial_device.h"

namespace kelvo {

constexpr int ReplyTimeoutMs = 100;  // longest wait for one reply

// What one receive brought.
enum class ReceiveStatus {
    Received,    // a valid reply came in time; count says how much of it was copied
    PortClosed,  // the port is not open: nothing was read
    NoReply,     // no valid reply in time (or the board row has no mode)
};

struct ReceiveResult {
    ReceiveStatus status = ReceiveStatus::NoReply;
    int count = 0;  // payload bytes copied to the buffer; 0 unless Received
    bool received() const { return status == ReceiveStatus::Received; }
    friend bool operator==(const ReceiveResult&, const ReceiveResult&) = default;
};

// LinkMode of a board_row, from the board table (link/boards.h): 0 -> 1
// (PWM), 1 -> 3 (RS485), 2 -> 2 (CAN); 0 for any other index, which no frame
// may carry.
int link_mode_of_board(int32_t board_index);

// Each operation's historical name stands first in its comment, so that it
// can be found by either.
class Port {
public:
    // target is copied; set_target() replaces it. ports_parent is the folder
    // holding the ports/ folder (the executable's folder). device is
    // required: a null device is refused with std::invalid_argument.
    Port(LinkTarget target, std::unique_ptr<SerialDevice> device, std::filesystem::path ports_parent);
    ~Port();  // closes the port
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // OpenPort: opens the device the target names, closing it first.
    //   returns             true when opened; false when not, with the reason
    //                       in last_open_reason() and the open state left as
    //                       it was
    bool open();
    // ClosePort: closes the port when open, and clears the reply flag.
    void close();
    // PollConnection: whether the port is open, opening it first if needed.
    // An open port whose device has gone away is closed and reported false;
    // it is opened again by a later poll once it is back.
    //   returns             true when the port is open now
    bool poll_connection();
    // Whether the port is open, as the last open, close or poll left it; the
    // device is not asked.
    bool is_open() const { return open_; }

    // LinkSend: sends one message in the target's board mode as one frame,
    // after the earlier output has drained.
    //   in:  data, length   the message
    //   returns             true when it went out whole; false when the port
    //                       is closed (at once), the earlier output cannot
    //                       drain, the board row has no mode, a CAN message
    //                       is longer than 8 bytes, a length is out of
    //                       range, or the device fails
    bool send(const uint8_t* data, int length);
    // LinkReceive: waits up to 100 ms for a reply in the target's board mode.
    //   in:  capacity       the most payload bytes to copy
    //   out: buffer         the reply's payload, at most capacity bytes;
    //                       untouched without a reply
    //   returns             Received with the count copied, PortClosed
    //                       (nothing read), or NoReply
    ReceiveResult receive(uint8_t* buffer, int capacity);

    // GetLinkMode: the frame mode byte of the target's board.
    //   returns             1, 2 or 3; 0 for a board row that has none
    int link_mode() const { return link_mode_of_board(target_.board_row); }
    // The target's board (link/boards.h), or nullptr for a row that is none.
    const Board* board() const { return board_at(target_.board_row); }
    // ModeSend: send() without the open-port test and the drain: wraps the
    // message in the CAN envelope on the CAN path, and frames it.
    //   in:  data, length   the message
    //   returns             true when the whole frame went out; false when
    //                       the board row has no mode or the message is
    //                       longer than the board's frames carry (nothing
    //                       sent), or when the frame did not go out
    //                       (FrameLink::send_frame)
    bool send_on_board(const uint8_t* data, int length);
    // ModeReceive: receive() without the open-port test: takes one reply
    // frame within 100 ms and, on the CAN path, unwraps it (the identifier
    // word is skipped unexamined, at most 8 payload bytes come out).
    //   in:  capacity       the most payload bytes to copy
    //   out: buffer         the payload, at most capacity bytes
    //   returns             Received with the count copied, or NoReply (also
    //                       for a CAN reply too short to hold the identifier
    //                       word)
    ReceiveResult receive_on_board(uint8_t* buffer, int capacity);

    // After a request whose reply did not come in time: waits until the line
    // has been quiet for quiet, discarding whatever arrives (a late reply
    // must never be taken for the next request's), for at most longest;
    // then discards the input; input that came meanwhile counts as a missed
    // reply. Does nothing on a closed port or a device that has gone away.
    void settle(std::chrono::milliseconds quiet, std::chrono::milliseconds longest);
    // How many replies were missed since the port was made: receives that
    // found no valid reply in time, and every sign of a confused line, which
    // may have paired a reply with another request's (input a request's purge
    // found waiting, chunks the frame checks rejected, input found by
    // discard_stray_input). A transfer compares it before and after
    // to tell whether it can trust what it read. Never goes down.
    long missed_replies() const { return missed_replies_ + frames_.discards(); }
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
    // The device file the next open() tries.
    std::string device_path() const;
    // Why the last open() failed (texts/port_texts.h says it); None after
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
    FrameLink frames_;
    std::filesystem::path ports_parent_;
    bool open_ = false;
    long missed_replies_ = 0;
    std::chrono::steady_clock::duration longest_reply_wait_{};
    bool link_confirmed_ = false;  // the reply flag
    std::string last_open_message_;
    ComPortInfo last_open_port_;
    OpenError last_open_reason_ = OpenError::None;
};

}  // namespace kelvo
