/*
 * Lets a FakeSerial answer like a real adapter by passing what is written to it through the
 * simulator core. Each write goes into a stream assembler; every whole request is recorded, given
 * its faults and answered. The reply then goes to the deliver hook if there is one, else to the
 * clock thread if keep_time has started it, else straight to the device without any delay. The
 * clock thread shares the queue of timed pieces with the writer under one mutex, and stop_time
 * ends it.
 */
#include "tests/support/fake_adapter.h"

#include "link/boards.h"

#include <algorithm>

namespace kelvo::testing {

namespace {

std::optional<sim::FaultKind> fault_of(SimulatedAdapter::Answer answer) {
    using Answer = SimulatedAdapter::Answer;
    switch (answer) {
        case Answer::Normal: return std::nullopt;
        case Answer::Silent: return sim::FaultKind::Silent;
        case Answer::Refuse: return sim::FaultKind::Refuse;
        case Answer::Short: return sim::FaultKind::Short;
        case Answer::BadLead: return sim::FaultKind::BadLead;
    }
    // Reached only by a value that is none of the enumerators.
    return std::nullopt;
}

}  // namespace

// Destroying a thread that is still joinable ends the program, so the clock is stopped first.
SimulatedAdapter::~SimulatedAdapter() { stop_time(); }

void SimulatedAdapter::attach(FakeSerial& device) {
    // The responder keeps this, so the adapter must stay alive and in place while the device can
    // still be written to.
    device.set_responder([this](FakeSerial& d, const Bytes& written) { respond(d, written); });
}

std::vector<Bytes> SimulatedAdapter::of(uint8_t code) const {
    std::vector<Bytes> out;
    for (const Bytes& m : requests)
        if (m.size() >= 2 && m[1] == code) out.push_back(m);
    return out;
}

void SimulatedAdapter::respond(FakeSerial& device, const Bytes& written) {
    sim::feed_bytes(stream_, written.data(), written.size());
    sim::Request request;
    // One write may complete several requests or none; a partial one stays in stream_.
    while (sim::take_request(stream_, request)) {
        const Board* board = board_of_mode(request.mode);
        // min keeps a CAN message of under four bytes from being cut past its end: with three
        // bytes, message is empty.
        const size_t word =
            board != nullptr && board->can_envelope ? std::min<size_t>(4, request.data.size()) : 0;
        const Bytes message(request.data.begin() + static_cast<std::ptrdiff_t>(word), request.data.end());
        const int index = static_cast<int>(requests.size());
        // Recorded without the identifier word, so of() finds the command at index 1 in every
        // mode, and before the answer, so silent requests count too.
        requests.push_back(message);
        arrivals.push_back(std::chrono::steady_clock::now());

        sim::FaultPlan plan;
        if (corrupt_readback) plan.faults.push_back({sim::FaultKind::Readback, *corrupt_readback});
        if (const auto fault = fault_of(answer ? answer(index, message) : Answer::Normal))
            plan.faults.push_back({*fault, 0});
        if (faults)
            for (const sim::Fault& f : faults(index, message)) plan.faults.push_back(f);
        const sim::ReplyPlan reply = sim::answer_request(state, plan, request);
        if (!reply.send) continue;
        if (deliver) {
            deliver(device, index, reply);
        } else if (clock_.joinable()) {
            queue_timed(device, reply);
        } else {
            device.feed(reply.bytes);
            if (!reply.again.empty()) device.feed(reply.again);
        }
    }
}

void SimulatedAdapter::keep_time() {
    // Assigning to a thread that is still running would end the program.
    if (clock_.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(clock_mutex_);
        clock_stop_ = false;
    }
    clock_ = std::thread([this] { run_clock(); });
}

void SimulatedAdapter::stop_time() {
    if (!clock_.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(clock_mutex_);
        clock_stop_ = true;
        timed_.clear();
    }
    clock_wake_.notify_all();
    // Joined without the lock, which run_clock needs to see the stop flag.
    clock_.join();
}

void SimulatedAdapter::queue_timed(FakeSerial& device, const sim::ReplyPlan& reply) {
    using std::chrono::milliseconds;
    const size_t size = reply.bytes.size();
    const size_t lead = reply.lead < size ? reply.lead : 0;
    // A split at size means none.
    const size_t split = reply.split_at > lead && reply.split_at < size ? reply.split_at : size;
    // With delay 4, lead gap 3 and split gap 20 the pieces are due after 4, 7 and 27 ms.
    auto due = std::chrono::steady_clock::now() + milliseconds(reply.delay_ms);
    std::vector<Timed> pieces;
    auto piece = [&](size_t from, size_t to) {
        pieces.push_back(
            {due, Bytes(reply.bytes.begin() + std::ptrdiff_t(from), reply.bytes.begin() + std::ptrdiff_t(to)),
             false, &device});
    };
    if (lead > 0) {
        piece(0, lead);
        due += milliseconds(reply.lead_gap_ms);
    }
    piece(lead, split);
    if (split < size) {
        due += milliseconds(reply.split_gap_ms);
        piece(split, size);
    }
    if (!reply.again.empty())
        pieces.push_back({due + milliseconds(reply.again_gap_ms), reply.again, true, &device});
    {
        const std::lock_guard<std::mutex> lock(clock_mutex_);
        timed_.insert(timed_.end(), pieces.begin(), pieces.end());
    }
    clock_wake_.notify_all();
}

void SimulatedAdapter::run_clock() {
    std::unique_lock<std::mutex> lock(clock_mutex_);
    while (!clock_stop_) {
        // The next piece: the first that keeps its place, or a copy before
        // it, whichever is due first.
        size_t pick = timed_.size();
        // Looks no further than the first piece that is not loose, so pieces of replies never
        // overtake each other, while a copy may go later than its place.
        for (size_t i = 0; i < timed_.size(); ++i) {
            if (pick == timed_.size() || timed_[i].due < timed_[pick].due) pick = i;
            if (!timed_[i].loose) break;
        }
        if (pick == timed_.size()) {
            clock_wake_.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < timed_[pick].due) {
            clock_wake_.wait_until(lock, timed_[pick].due);
            continue;
        }
        // Taken out before unlocking, as timed_ may change while the device is fed.
        Timed t = std::move(timed_[pick]);
        timed_.erase(timed_.begin() + std::ptrdiff_t(pick));
        lock.unlock();
        t.device->feed(t.bytes);
        lock.lock();
    }
}

FakeAdapter::FakeAdapter() {
    auto fake = std::make_unique<FakeSerial>();
    // Fetched before the move; the port owns the device from then on.
    device = fake.get();
    target.device_path = "/dev/fake-adapter";
    port = std::make_unique<Port>(target, std::move(fake), "/nonexistent");
    attach(*device);
}

}  // namespace kelvo::testing
