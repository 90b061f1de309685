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
    return std::nullopt;
}

}  // namespace

void SimulatedAdapter::attach(FakeSerial& device) {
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
    while (sim::take_request(stream_, request)) {
        const Board* board = board_of_mode(request.mode);
        const size_t word =
            board != nullptr && board->can_envelope ? std::min<size_t>(4, request.data.size()) : 0;
        const Bytes message(request.data.begin() + static_cast<std::ptrdiff_t>(word), request.data.end());
        const int index = static_cast<int>(requests.size());
        requests.push_back(message);

        sim::FaultPlan plan;
        if (corrupt_readback) plan.faults.push_back({sim::FaultKind::Readback, *corrupt_readback});
        if (const auto fault = fault_of(answer ? answer(index, message) : Answer::Normal))
            plan.faults.push_back({*fault, 0});
        const sim::ReplyPlan reply = sim::answer_request(state, plan, request);
        if (reply.send) device.feed(reply.bytes);
    }
}

FakeAdapter::FakeAdapter() {
    auto fake = std::make_unique<FakeSerial>();
    device = fake.get();
    target.device_path = "/dev/fake-adapter";
    port = std::make_unique<Port>(target, std::move(fake), "/nonexistent");
    attach(*device);
}

}  // namespace kelvo::testing
