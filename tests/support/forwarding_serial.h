// A serial device that passes every call to a FakeSerial: the test devices
// that change when input arrives (LineSerial, PieceSerial) or that watch the
// link's calls derive from it and override only the calls they change.
//
// Header-only.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "tests/support/fake_serial.h"

namespace kelvo {

class ForwardingSerial : public SerialDevice {
public:
    explicit ForwardingSerial(FakeSerial& inner) : inner_(inner) {}

    OpenResult open(const std::string& path) override { return inner_.open(path); }
    void close() override { inner_.close(); }
    bool is_open() const override { return inner_.is_open(); }
    int write(const uint8_t* data, int count) override { return inner_.write(data, count); }
    int read(uint8_t* dest, int count) override { return inner_.read(dest, count); }
    int bytes_waiting() const override { return inner_.bytes_waiting(); }
    void purge_input() override { inner_.purge_input(); }
    void purge_output() override { inner_.purge_output(); }
    bool drain() override { return inner_.drain(); }
    bool wait_for_input(std::chrono::steady_clock::time_point deadline) override {
        return inner_.wait_for_input(deadline);
    }
    bool gone() const override { return inner_.gone(); }

protected:
    FakeSerial& inner_;
};

}  // namespace kelvo
