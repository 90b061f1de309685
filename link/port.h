// The adapter's port: choosing and opening the serial device, the open-port
// state, the reply flag, the board modes with the CAN envelope, the two link
// operations the device commands use, and the toolkit-free part of the
// window's connection and selector handlers. Used from one thread only.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/settings.h"
#include "link/serial_device.h"
#include "link/serial_mod.h"

namespace kelvo {

// Timing of one exchange and of the connection poll.
constexpr std::chrono::milliseconds CommandPause{3};              // after each command is sent
constexpr int ReplyTimeoutMs = 100;                               // longest wait for one reply
constexpr std::chrono::milliseconds ConnectionPollInterval{300};  // Timer1

// Sleeps for d on the steady clock (the pause after each command).
void link_sleep(std::chrono::milliseconds d = CommandPause);

// ModeSend / ModeReceive status codes.
constexpr int LinkStatusOk = 0;
constexpr int LinkStatusNoReply = 13;  // no valid reply in time
constexpr int LinkStatusNotSent = 14;  // the frame was not sent

constexpr int CanEnvelopeSize = 12;  // identifier word + up to 8 message bytes
constexpr int CanMaxMessage = 8;

// LinkMode of a BoardIndex: 0 -> 1 (PWM), 1 -> 3 (RS485), 2 -> 2 (CAN); 0 for
// any other index, which no frame may carry.
int link_mode_of_board(int32_t board_index);

// The device files a COM number may stand for, in the order they are tried:
// <ports_parent>/ports/COM<n>, /dev/ttyUSB<n-1>, /dev/ttyACM<n-1>. Any n,
// including 0, negative and huge ones, gives three paths. Pure.
std::array<std::string, 3> com_candidate_paths(long long com_number,
                                               const std::filesystem::path& ports_parent);

// The path a COM number opens now: the ports/COM<n> entry if it exists (even
// a dangling link, which then fails as "no such device"), else the first of
// /dev/ttyUSB<n-1> and /dev/ttyACM<n-1> that exists, else /dev/ttyUSB<n-1>.
std::string com_device_path(long long com_number, const std::filesystem::path& ports_parent);

class Port {
public:
    // settings must outlive the port. ports_parent is the folder holding the
    // ports/ folder (the executable's folder). device must not be null.
    Port(AppSettings& settings, std::unique_ptr<SerialDevice> device, std::filesystem::path ports_parent);
    ~Port();  // closes the port
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // Opens the port of PortIndex + 1 (or the path given to set_device_path),
    // closing the device first. 0 when opened; 255 when not, with the reason
    // in last_open_error(); the open state is then left as it was.
    int OpenPort();
    // Closes the port when open; clears LinkConfirmed.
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

    // LinkMode of the current BoardIndex, looked up afresh; 0 for none.
    int GetLinkMode() const;
    // Status 0 with sent = length, or 14 when nothing (or not all) was sent.
    int ModeSend(const uint8_t* data, int length, int& sent);
    // Status 0 with received = payload bytes copied (at most capacity), or 13.
    int ModeReceive(uint8_t* buffer, int capacity, int& received);

    // Whether the port is open (the PortHandle marker).
    bool port_open() const { return PortHandle; }
    // Opens path instead of the COM mapping from now on; "" restores the
    // mapping. Takes effect at the next opening.
    void set_device_path(std::string path);
    // The path the next OpenPort tries.
    std::string device_path() const;
    // Why the last OpenPort failed, e.g. "COM3 (/dev/ttyUSB2): busy: ...";
    // "" after a successful opening.
    const std::string& last_open_error() const { return last_open_error_; }
    OpenError last_open_reason() const { return last_open_reason_; }

    AppSettings& settings() { return settings_; }
    SerialDevice& device() { return *device_; }
    SerialMod& serial_mod() { return serial_mod_; }

    // Set by every accepted data reply, cleared by every missing or malformed
    // one (the command layer) and whenever the port closes.
    bool LinkConfirmed = false;

private:
    AppSettings& settings_;
    std::unique_ptr<SerialDevice> device_;
    SerialMod serial_mod_;
    std::filesystem::path ports_parent_;
    std::string device_path_override_;
    bool PortHandle = false;
    std::string last_open_error_;
    OpenError last_open_reason_ = OpenError::None;
};

// --- Window handlers without the toolkit ---

// What Timer1Timer asks of the window.
struct ConnectionChange {
    bool changed = false;    // false: leave the window alone
    bool connected = false;  // when changed: show ConnLabel (else UnConnLabel) and
                             // enable ReadBtn, WriteBtn, InitBtn exactly when true
};

// Runs one connection poll and updates LastConnected (starts false).
ConnectionChange Timer1Timer(Port& port, bool& LastConnected);

// PortBox row changed: closes the port, stores the row as PortIndex, marks
// the settings changed. The next tick opens the new port.
void PortBoxChange(Port& port, int row);

// BoardBox row changed: stores it as BoardIndex and marks the settings
// changed; the port stays open. Returns whether NodeAddrEdit is enabled
// (BoardIndex is 2).
bool BoardBoxChange(AppSettings& settings, int row);

// NodeAddrEdit's text changed: "$" + text read as hexadecimal (hex digits
// only, value at most FFFFFFFF); NodeAddress = its low 8 bits and the settings
// are marked changed. Returns false, changing nothing, for any other text.
bool NodeAddrEditChange(AppSettings& settings, const std::string& text);

}  // namespace kelvo
