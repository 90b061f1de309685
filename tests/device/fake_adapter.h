// A programming adapter and its servo, answering on a FakeSerial: enough of
// the adapter's side to drive the command layer and the transfers with exact
// byte sequences, and to make any one exchange fail.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "device/crc16.h"
#include "editor/config_block.h"
#include "link/frame.h"
#include "link/port.h"
#include "tests/support/fake_serial.h"

namespace kelvo::testing {

using Bytes = std::vector<uint8_t>;

struct FakeAdapter {
    enum class Answer { Normal, Silent, Refuse, Short, BadLead };

    ConfigBlock servo = ReferenceBlock;
    uint8_t adapter_id = 0x05;
    // Decides the answer to each request (by its position, from 0, and its
    // message); Normal by default.
    std::function<Answer(int index, const Bytes& message)> answer;
    // A read of this index returns the stored value XOR 0x01.
    std::optional<int> corrupt_readback;
    std::vector<Bytes> requests;  // every message received, unwrapped

    LinkTarget target;
    FakeSerial* device = nullptr;
    std::unique_ptr<Port> port;

    FakeAdapter() {
        auto fake = std::make_unique<FakeSerial>();
        device = fake.get();
        target.device_path = "/dev/fake-adapter";
        port = std::make_unique<Port>(target, std::move(fake), "/nonexistent");
        device->set_responder([this](FakeSerial& d, const Bytes& frame) { respond(d, frame); });
    }

    bool open() { return port->PollConnection(); }

    // The messages of one command code, in order.
    std::vector<Bytes> of(uint8_t code) const {
        std::vector<Bytes> out;
        for (const Bytes& m : requests)
            if (m.size() >= 2 && m[1] == code) out.push_back(m);
        return out;
    }

    void respond(FakeSerial& d, const Bytes& frame) {
        const int mode = frame.size() > 2 ? frame[2] : 0;
        uint8_t data[64];
        const int n = ParseFrame(mode, frame.data(), int(frame.size()), 64, data);
        if (n < 4) return;
        const bool can = mode == 2;
        Bytes message(data + (can ? 4 : 0), data + n);
        const int index = int(requests.size());
        requests.push_back(message);
        const Answer a = answer ? answer(index, message) : Answer::Normal;
        if (a == Answer::Silent) return;

        uint8_t status = 0x02, value = 0;
        const uint8_t code = message[1];
        if (code == 0x20 && message[2] < BlockSize) {
            value = servo[message[2]];
            if (corrupt_readback && *corrupt_readback == message[2]) value ^= 0x01;
        } else if (code == 0x21 && message[2] < BlockSize) {
            servo[message[2]] = message[3];
        } else if (code == 0x32) {
            value = adapter_id;
        } else if (code == 0x31 && message.size() == 37) {
            const uint16_t crc = Crc16(0, message.data() + 2, 32);
            if (message[35] == (crc & 0xFF) && message[36] == (crc >> 8))
                for (int i = 0; i < BlockSize; ++i) servo[size_t(i)] = message[size_t(2 + i)];
            else
                status = 0;
        } else if (code != 0x10) {
            status = 0;
        }
        if (a == Answer::Refuse) status = 0;
        Bytes reply = {0x23, code, status, value, 0x00};
        if (a == Answer::Short) reply.pop_back();
        if (a == Answer::BadLead) reply[0] = 0x24;
        Bytes payload;
        if (can) payload = {0x00, 0x00, 0x00, 0x80};
        payload.insert(payload.end(), reply.begin(), reply.end());
        uint8_t out[64];
        const int len = BuildFrame(mode, payload.data(), int(payload.size()), out);
        d.feed(out, len);
    }
};

// Messages 22 <code> <i> <v> for i from first to last.
inline std::vector<Bytes> commands(uint8_t code, int first, int last,
                                   const std::function<uint8_t(int)>& value = nullptr) {
    std::vector<Bytes> out;
    for (int i = first; i <= last; ++i)
        out.push_back({0x22, code, uint8_t(i), value ? value(i) : uint8_t(0)});
    return out;
}

}  // namespace kelvo::testing
