// The simulated adapter and its servo answering on a FakeSerial, for tests
// that want exact byte sequences without a pseudo-terminal. The model is the
// simulator's own (sim/adapter_sim_core.h): every byte the tool writes goes
// through sim::StreamAssembler, and every request is answered by
// sim::answer_request on a sim::AdapterState, so the unit tests and
// kelvo-adapter-sim cannot disagree about what an adapter does. A test can
// make any one exchange go wrong and sees every request.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "editor/config_block.h"
#include "link/link_target.h"
#include "link/port.h"
#include "sim/adapter_sim_core.h"
#include "tests/support/fake_serial.h"

namespace kelvo::testing {

using Bytes = std::vector<uint8_t>;

class SimulatedAdapter {
public:
    // How the adapter answers one request: normally, or with one of the
    // simulator's faults acting on that request alone.
    enum class Answer {
        Normal,
        Silent,   // no reply; the request is not carried out (fault silent)
        Refuse,   // status bit 1 clear; not carried out (fault refuse)
        Short,    // the reply's message is one byte short (fault short)
        BadLead,  // the reply's lead byte is 24 (fault badlead)
    };

    SimulatedAdapter() = default;
    ~SimulatedAdapter();
    SimulatedAdapter(const SimulatedAdapter&) = delete;
    SimulatedAdapter& operator=(const SimulatedAdapter&) = delete;

    // Answers every later write to device. The adapter must live as long as
    // anything writes to the device.
    void attach(FakeSerial& device);

    // The messages of one command code, in order.
    std::vector<Bytes> of(uint8_t code) const;

    sim::AdapterState state;                 // the adapter and its servo (reference block, adapter 05)
    ConfigBlock& servo = state.block;        // the servo's block
    uint8_t& adapter_id = state.adapter_id;  // the adapter's identity byte
    // Decides the answer to each request by its position in requests (from
    // 0) and its message; Normal when not set.
    std::function<Answer(int index, const Bytes& message)> answer;
    // Any of the simulator's faults, with their values, acting on one
    // request (by its position and message), besides answer's.
    std::function<std::vector<sim::Fault>(int index, const Bytes& message)> faults;
    // A read of this byte, once written, returns the stored value XOR 0x01
    // (fault readback).
    std::optional<int> corrupt_readback;
    // Every request's message as received, without the CAN identifier word.
    std::vector<Bytes> requests;
    // When each request arrived, by the steady clock.
    std::vector<std::chrono::steady_clock::time_point> arrivals;

    // Puts one reply on the line: by default every byte at once (the lead,
    // the reply and a doubled reply's copy, whatever their gaps), or at their
    // times after keep_time(). A test may route them itself.
    std::function<void(FakeSerial& device, int index, const sim::ReplyPlan& reply)> deliver;
    // From now on replies arrive when the simulator would send them: the
    // delay, the lead and split gaps and a copy's gap are waited for, on a
    // thread of the adapter's own. Replies queued before a later one keep
    // their place, as on a serial line; only a copy goes out when due.
    void keep_time();
    // Ends keep_time()'s thread; what is still queued is dropped. The device
    // must outlive the thread, so its owner calls this before it goes.
    void stop_time();

private:
    void respond(FakeSerial& device, const Bytes& written);
    void queue_timed(FakeSerial& device, const sim::ReplyPlan& reply);
    void run_clock();

    sim::StreamAssembler stream_;

    struct Timed {
        std::chrono::steady_clock::time_point due;
        Bytes bytes;
        bool loose = false;  // a copy: goes out when due, holds back nothing
        FakeSerial* device = nullptr;
    };
    std::mutex clock_mutex_;
    std::condition_variable clock_wake_;
    std::vector<Timed> timed_;  // under clock_mutex_
    bool clock_stop_ = false;   // under clock_mutex_
    std::thread clock_;
};

// A SimulatedAdapter behind a Port over its own FakeSerial (device path
// /dev/fake-adapter), for the command and transfer tests.
struct FakeAdapter : SimulatedAdapter {
    FakeAdapter();
    ~FakeAdapter() { stop_time(); }

    // Opens the port for target as it is now.
    bool open() {
        port->set_target(target);
        return port->poll_connection();
    }

    // The port takes it at open(); a test that changes it later gives it
    // to the port with port->set_target(target).
    LinkTarget target;
    FakeSerial* device = nullptr;
    std::unique_ptr<Port> port;
};

// Messages 22 <code> <i> <v> for i from first to last, counting down when
// last is below first.
inline std::vector<Bytes> commands(uint8_t code, int first, int last,
                                   const std::function<uint8_t(int)>& value = nullptr) {
    std::vector<Bytes> out;
    const int step = last < first ? -1 : 1;
    for (int i = first; i != last + step; i += step)
        out.push_back({0x22, code, uint8_t(i), value ? value(i) : uint8_t(0)});
    return out;
}

}  // namespace kelvo::testing
