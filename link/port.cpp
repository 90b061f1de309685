#include "link/port.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "link/com_ports.h"
#include "link/frame.h"

namespace kelvo {

namespace {

// Runs in the initializer list, so a null device throws before serial_mod_ is bound to it.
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
      frames_(*device_),
      ports_parent_(std::move(ports_parent)) {}

Port::~Port() {
    close();
    device_->close();
}

std::string Port::device_path() const {
    if (!target_.device_path.empty()) return target_.device_path;
    return com_device_path(static_cast<long long>(target_.port_row) + 1, ports_parent_);
}

bool Port::open() {
    const std::string path = device_path();
    // Choosing the port closes it first, as a change of port number would.
    device_->close();
    const OpenResult result = device_->open(path);
    if (!result.ok()) {
        last_open_port_ = describe_com_port(target_, ports_parent_);
        last_open_reason_ = result.error;
        last_open_message_ = result.message;
        return false;
    }
    last_open_reason_ = OpenError::None;
    last_open_message_.clear();
    last_open_port_ = {};
    open_ = true;
    return true;
}

void Port::close() {
    if (!open_) return;
    device_->close();
    open_ = false;
    link_confirmed_ = false;
}

bool Port::poll_connection() {
    if (open_) {
        // An open port is not probed; only a device that reported itself
        // gone (unplugged adapter) counts as closed.
        if (!device_->gone() && device_->is_open()) return true;
        close();
        return false;
    }
    if (!open()) {
        close();
        return false;
    }
    return open_;
}

bool Port::send_on_board(const uint8_t* data, int length) {
    const Board* b = board();
    if (b == nullptr || length < 0 || (length > 0 && data == nullptr)) return false;
    // A message longer than the board's frames carry is not cut.
    if (length > b->max_message) return false;
    if (b->can_envelope) {
        uint8_t envelope[CanEnvelopeSize];
        const int count = wrap_can(1, target_.node_address, data, length, envelope);
        return frames_.send_frame(b->mode, envelope, count);
    }
    return frames_.send_frame(b->mode, data, length);
}

ReceiveResult Port::receive_on_board(uint8_t* buffer, int capacity) {
    constexpr ReceiveResult no_reply{ReceiveStatus::NoReply};
    const Board* b = board();
    if (b == nullptr) return no_reply;
    const int mode = b->mode;
    if (buffer == nullptr || capacity < 0) capacity = 0;
    if (b->can_envelope) {
        uint8_t envelope[CanEnvelopeSize];
        const FrameResult r = frames_.poll_frame(mode, envelope, CanEnvelopeSize, ReplyTimeoutMs);
        // Fewer bytes than the identifier word hold no whole one: no valid reply.
        if (!r.taken() || r.count < CanIdWordSize) return no_reply;
        const int payload = std::min(r.count - CanIdWordSize, capacity);
        if (payload > 0) std::memcpy(buffer, envelope + CanIdWordSize, static_cast<size_t>(payload));
        return {ReceiveStatus::Received, payload};
    }
    const FrameResult r = frames_.poll_frame(mode, buffer, capacity, ReplyTimeoutMs);
    if (!r.taken()) return no_reply;
    return {ReceiveStatus::Received, r.count};
}

bool Port::send(const uint8_t* data, int length) {
    if (!open_) return false;
    // Earlier output must be gone before the next request; a device that
    // cannot take it will not take the request either.
    if (!device_->drain()) {
        device_->purge_output();
        return false;
    }
    return send_on_board(data, length);
}

ReceiveResult Port::receive(uint8_t* buffer, int capacity) {
    if (!open_) return {ReceiveStatus::PortClosed};
    const ReceiveResult r = receive_on_board(buffer, capacity);
    if (r.received())
        longest_reply_wait_ = std::max(longest_reply_wait_, frames_.last_wait());
    else
        ++missed_replies_;
    return r;
}

void Port::discard_stray_input(std::chrono::steady_clock::duration look) {
    if (!open_) return;
    if (look > look.zero() && !device_->gone())
        device_->wait_for_input(std::chrono::steady_clock::now() + look);
    frames_.discard_input();
}

void Port::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds longest) {
    using Clock = std::chrono::steady_clock;
    if (!open_ || device_->gone()) return;
    const auto end = Clock::now() + longest;
    bool late = false;
    for (;;) {
        device_->purge_input();
        const auto until = std::min(Clock::now() + quiet, end);
        // Quiet for the whole guard, gone, or out of time: done.
        if (!device_->wait_for_input(until)) break;
        late = true;
        if (Clock::now() >= end) break;
    }
    device_->purge_input();
    // A reply that came too late is a missed reply too.
    if (late) ++missed_replies_;
}

}  // namespace kelvo
