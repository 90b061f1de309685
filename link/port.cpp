#include "link/port.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>
#include <thread>

#include "link/frame.h"
#include "link/posix_serial.h"

namespace kelvo {

namespace {

std::string decimal_minus_one(long long n) {
    if (n == LLONG_MIN) return "-9223372036854775809";
    return std::to_string(n - 1);
}

bool entry_exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

void link_sleep(std::chrono::milliseconds d) {
    if (d.count() <= 0) return;
    const auto until = std::chrono::steady_clock::now() + d;
    std::this_thread::sleep_until(until);
}

int link_mode_of_board(int32_t board_index) {
    switch (board_index) {
        case 0: return 1;  // "PWM config"
        case 1: return 3;  // "RS485 config"
        case 2: return 2;  // "CAN config"
        default: return 0;
    }
}

std::array<std::string, 3> com_candidate_paths(long long com_number,
                                               const std::filesystem::path& ports_parent) {
    const std::string index = decimal_minus_one(com_number);
    return {(ports_parent / "ports" / ("COM" + std::to_string(com_number))).string(), "/dev/ttyUSB" + index,
            "/dev/ttyACM" + index};
}

std::string com_device_path(long long com_number, const std::filesystem::path& ports_parent) {
    const auto candidates = com_candidate_paths(com_number, ports_parent);
    for (const auto& candidate : candidates)
        if (entry_exists(candidate)) return candidate;
    return candidates[1];
}

Port::Port(AppSettings& settings, std::unique_ptr<SerialDevice> device, std::filesystem::path ports_parent)
    : settings_(settings),
      device_(device ? std::move(device) : std::make_unique<PosixSerial>()),
      serial_mod_(*device_),
      ports_parent_(std::move(ports_parent)) {}

Port::~Port() {
    ClosePort();
    device_->close();
}

void Port::set_device_path(std::string path) { device_path_override_ = std::move(path); }

std::string Port::device_path() const {
    if (!device_path_override_.empty()) return device_path_override_;
    return com_device_path(static_cast<long long>(settings_.PortIndex) + 1, ports_parent_);
}

int Port::OpenPort() {
    const std::string path = device_path();
    // Choosing the port closes it first, as a change of port number would.
    device_->close();
    const OpenResult result = device_->open(path);
    if (!result.ok()) {
        last_open_reason_ = result.error;
        std::string where =
            device_path_override_.empty()
                ? "COM" + std::to_string(static_cast<long long>(settings_.PortIndex) + 1) + " (" + path + ")"
                : path;
        last_open_error_ = where + ": " + open_error_text(result.error);
        if (!result.message.empty()) last_open_error_ += ": " + result.message;
        return 255;
    }
    last_open_reason_ = OpenError::None;
    last_open_error_.clear();
    PortHandle = true;
    return 0;
}

void Port::ClosePort() {
    if (!PortHandle) return;
    device_->close();
    PortHandle = false;
    LinkConfirmed = false;
}

bool Port::PollConnection() {
    if (PortHandle) {
        // An open port is not probed; only a device that reported itself
        // gone (unplugged adapter) counts as closed.
        if (!device_->gone() && device_->is_open()) return true;
        ClosePort();
        return false;
    }
    if (OpenPort() != 0) {
        ClosePort();
        return false;
    }
    return PortHandle;
}

int Port::GetLinkMode() const { return link_mode_of_board(settings_.BoardIndex); }

int Port::ModeSend(const uint8_t* data, int length, int& sent) {
    sent = 0;
    const int mode = GetLinkMode();
    if (mode == 0 || length < 0 || (length > 0 && data == nullptr)) return LinkStatusNotSent;
    bool ok = false;
    if (mode == 2) {
        // The envelope holds 8 message bytes; a longer message is not cut.
        if (length > CanMaxMessage) return LinkStatusNotSent;
        uint8_t envelope[CanEnvelopeSize];
        const int count = WrapCan(1, settings_.NodeAddress, data, length, envelope);
        ok = serial_mod_.SendFrame(mode, envelope, count);
    } else {
        ok = serial_mod_.SendFrame(mode, data, length);
    }
    if (!ok) return LinkStatusNotSent;
    sent = length;
    return LinkStatusOk;
}

int Port::ModeReceive(uint8_t* buffer, int capacity, int& received) {
    received = 0;
    const int mode = GetLinkMode();
    if (mode == 0) return LinkStatusNoReply;
    if (buffer == nullptr || capacity < 0) capacity = 0;
    if (mode == 2) {
        uint8_t envelope[CanEnvelopeSize];
        const int r = serial_mod_.PollFrame(mode, envelope, CanEnvelopeSize, ReplyTimeoutMs);
        // Fewer than 4 bytes hold no whole identifier word: no valid reply.
        if (r < 4) return LinkStatusNoReply;
        const int payload = std::min(r - 4, capacity);
        if (payload > 0) std::memcpy(buffer, envelope + 4, static_cast<size_t>(payload));
        received = payload;
        return LinkStatusOk;
    }
    const int r = serial_mod_.PollFrame(mode, buffer, capacity, ReplyTimeoutMs);
    if (r <= 0) return LinkStatusNoReply;
    received = r;
    return LinkStatusOk;
}

bool Port::LinkSend(const uint8_t* data, int length) {
    if (!PortHandle) return false;
    // Earlier output must be gone before the next request; a device that
    // cannot take it will not take the request either.
    if (!device_->drain()) {
        device_->purge_output();
        return false;
    }
    int sent = 0;
    const int status = ModeSend(data, length, sent);
    return status == LinkStatusOk && sent == length;
}

int Port::LinkReceive(uint8_t* buffer, int capacity) {
    if (!PortHandle) return 0;
    int received = 0;
    const int status = ModeReceive(buffer, capacity, received);
    return status == LinkStatusOk ? received : 0;
}

ConnectionChange Timer1Timer(Port& port, bool& LastConnected) {
    ConnectionChange change;
    change.connected = port.PollConnection();
    if (change.connected == LastConnected) return change;
    LastConnected = change.connected;
    change.changed = true;
    return change;
}

void PortBoxChange(Port& port, int row) {
    port.ClosePort();
    port.settings().PortIndex = row;
    port.settings().SettingsDirty = true;
}

bool BoardBoxChange(AppSettings& settings, int row) {
    settings.BoardIndex = row;
    settings.SettingsDirty = true;
    return settings.BoardIndex == 2;
}

bool NodeAddrEditChange(AppSettings& settings, const std::string& text) {
    if (text.empty()) return false;
    unsigned long long value = 0;
    for (char c : text) {
        const int digit = hex_digit(c);
        if (digit < 0) return false;
        value = value * 16 + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFull) return false;
    }
    settings.NodeAddress = static_cast<uint8_t>(value & 0xFF);
    settings.SettingsDirty = true;
    return true;
}

}  // namespace kelvo
