// A serial device whose input arrives at moments of the link's own calls,
// so that a confused line can be played exactly, with no thread's timing in
// it: a reply's copy that comes between two requests, one taken for the next
// request's reply while that request's own reply comes after it, junk read
// by itself before a reply. Nothing else differs from the FakeSerial inside,
// which holds the input and records the writes.
//
// A SimulatedAdapter attached to inner() answers the requests; its deliver
// hook decides, reply by reply, when the bytes arrive (arrive()).
//
// Header-only.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <functional>
#include <memory>

#include "editor/config_block.h"
#include "link/port.h"
#include "tests/support/fake_adapter.h"
#include "tests/support/fake_serial.h"
#include "tests/support/forwarding_serial.h"

namespace kelvo {

namespace line_serial_detail {
// The FakeSerial a LineSerial owns, made before the forwarding base that
// refers to it.
struct OwnedFake {
    FakeSerial fake;
};
}  // namespace line_serial_detail

class LineSerial final : private line_serial_detail::OwnedFake, public ForwardingSerial {
public:
    LineSerial() : ForwardingSerial(fake) {}

    enum class When {
        Now,         // at once: a reply waiting for the link's next look
        AfterTaken,  // right after the link next takes input: no request waits for it
        WhenWaited,  // when the link next waits with nothing waiting: read by itself
    };

    // Bytes to arrive at when, after those already due then.
    void arrive(When when, std::vector<uint8_t> bytes) {
        if (bytes.empty()) return;
        switch (when) {
            case When::Now: inner_.feed(bytes); break;
            case When::AfterTaken: after_taken_.push_back(std::move(bytes)); break;
            case When::WhenWaited: when_waited_.push_back(std::move(bytes)); break;
        }
    }
    // The device inside, which LineBench's adapter answers on.
    FakeSerial& inner() { return inner_; }

    int read(uint8_t* dest, int count) override {
        const int n = inner_.read(dest, count);
        if (n > 0) {
            for (const std::vector<uint8_t>& bytes : after_taken_) inner_.feed(bytes);
            after_taken_.clear();
        }
        return n;
    }
    bool wait_for_input(std::chrono::steady_clock::time_point deadline) override {
        if (inner_.bytes_waiting() > 0) return true;
        if (!when_waited_.empty()) {
            inner_.feed(when_waited_.front());
            when_waited_.pop_front();
            return true;
        }
        return inner_.wait_for_input(deadline);
    }

private:
    std::deque<std::vector<uint8_t>> after_taken_;
    std::deque<std::vector<uint8_t>> when_waited_;
};

namespace testing {

// The simulated adapter answering on a LineSerial behind a Port: play says
// when the bytes of each reply arrive (by default at once). The requests
// are counted from 0, as SimulatedAdapter counts them.
struct LineBench {
    using When = LineSerial::When;
    using Play =
        std::function<void(LineSerial& line, int index, const Bytes& message, const sim::ReplyPlan& reply)>;

    LineBench() {
        auto device = std::make_unique<LineSerial>();
        line = device.get();
        adapter.attach(line->inner());
        adapter.deliver = [this](FakeSerial&, int index, const sim::ReplyPlan& reply) {
            if (play)
                play(*line, index, adapter.requests[size_t(index)], reply);
            else
                line->arrive(When::Now, reply.bytes);
        };
        LinkTarget target;
        target.device_path = "/dev/fake-line";
        port = std::make_unique<Port>(target, std::move(device), "/nonexistent");
        port->poll_connection();
    }
    LineBench(const LineBench&) = delete;
    LineBench& operator=(const LineBench&) = delete;

    SimulatedAdapter adapter;
    LineSerial* line = nullptr;  // owned by port
    std::unique_ptr<Port> port;
    Play play;
};

// A reply frame of the PWM board (mode 1) like frame, but carrying data as
// its data byte: what a line that pairs replies wrongly may deliver.
// A servo whose bytes all differ from each other and from the adapter's
// identity, so that a reply paired with the wrong request, or one that
// carries an old value, cannot pass for the right one. Unbound.
inline ConfigBlock distinct_servo() {
    ConfigBlock b{};
    for (int i = 1; i < BlockSize; ++i) b[size_t(i)] = uint8_t(0x40 + 3 * i);
    b[29] = 0x00;
    return b;
}

inline Bytes with_data(Bytes frame, uint8_t data) {
    // FE AC 01 05 | 23 code status data 00 | sum 0A
    frame.at(7) = data;
    uint32_t sum = 0;
    for (size_t i = 4; i < 9; ++i) sum += frame[i];
    frame.at(9) = uint8_t(sum);
    return frame;
}

}  // namespace testing

}  // namespace kelvo
