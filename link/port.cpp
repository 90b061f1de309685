#include "link/port.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "link/com_ports.h"
#include "link/frame.h"

namespace kelvo {

namespace {

std::unique_ptr<SerialDevice> required(std::unique_ptr<SerialDevice> device) {
    if (!device) throw std::invalid_argument("a Port needs a serial device");
    return device;
}

}  // namespace

int link_mode_of_board(int32_t board_index) {
    const Board* board = board_at(board_index);
    return board != nullptr ? board->mode : 0;
}

Port::Port(LinkTarget target, std::unique_ptr<SerialDevice> device, std::filesystem::path ports_parent)
    : target_(std::move(target)),
      device_(required(std::move(device))),
      serial_mod_(*device_),
      ports_parent_(std::move(ports_parent)) {}

Port::~Port() {
    ClosePort();
    device_->close();
}

std::string Port::device_path() const {
    if (!target_.device_path.empty()) return target_.device_path;
    return com_device_path(static_cast<long long>(target_.port_row) + 1, ports_parent_);
}

int Port::OpenPort() {
    const std::string path = device_path();
    // Choosing the port closes it first, as a change of port number would.
    device_->close();
    const OpenResult result = device_->open(path);
    if (!result.ok()) {
        last_open_port_ = describe_com_port(target_, ports_parent_);
        last_open_reason_ = result.error;
        last_open_message_ = result.message;
        return 255;
    }
    last_open_reason_ = OpenError::None;
    last_open_message_.clear();
    last_open_port_ = {};
    port_open_ = true;
    return 0;
}

void Port::ClosePort() {
    if (!port_open_) return;
    device_->close();
    port_open_ = false;
    link_confirmed_ = false;
}

bool Port::PollConnection() {
    if (port_open_) {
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
    return port_open_;
}

int Port::GetLinkMode() const { return link_mode_of_board(target_.board_row); }

int Port::ModeSend(const uint8_t* data, int length, int& sent) {
    sent = 0;
    const Board* b = board();
    if (b == nullptr || length < 0 || (length > 0 && data == nullptr)) return LinkStatusNotSent;
    // A message longer than the board's frames carry is not cut.
    if (length > b->max_message) return LinkStatusNotSent;
    bool ok = false;
    if (b->can_envelope) {
        uint8_t envelope[CanEnvelopeSize];
        const int count = WrapCan(1, target_.node_address, data, length, envelope);
        ok = serial_mod_.SendFrame(b->mode, envelope, count);
    } else {
        ok = serial_mod_.SendFrame(b->mode, data, length);
    }
    if (!ok) return LinkStatusNotSent;
    sent = length;
    return LinkStatusOk;
}

int Port::ModeReceive(uint8_t* buffer, int capacity, int& received) {
    received = 0;
    const Board* b = board();
    if (b == nullptr) return LinkStatusNoReply;
    const int mode = b->mode;
    if (buffer == nullptr || capacity < 0) capacity = 0;
    if (b->can_envelope) {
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
    if (!port_open_) return false;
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
    if (!port_open_) return 0;
    int received = 0;
    const int status = ModeReceive(buffer, capacity, received);
    if (status != LinkStatusOk) ++missed_replies_;
    if (status == LinkStatusOk) longest_reply_wait_ = std::max(longest_reply_wait_, serial_mod_.last_wait());
    return status == LinkStatusOk ? received : 0;
}

void Port::discard_stray_input(std::chrono::steady_clock::duration look) {
    if (!port_open_) return;
    if (look > look.zero() && !device_->gone())
        device_->wait_for_input(std::chrono::steady_clock::now() + look);
    serial_mod_.discard_input();
}

void Port::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds longest) {
    using Clock = std::chrono::steady_clock;
    if (!port_open_ || device_->gone()) return;
    const auto end = Clock::now() + longest;
    for (;;) {
        device_->purge_input();
        const auto until = std::min(Clock::now() + quiet, end);
        // Quiet for the whole guard, gone, or out of time: done.
        if (!device_->wait_for_input(until) || Clock::now() >= end) break;
    }
    device_->purge_input();
}

}  // namespace kelvo
