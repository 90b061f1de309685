// A serial device that tells of every byte it sends and receives, for the
// trace of a bug report. It changes nothing of what goes over the line:
// every call goes on to the device it wraps, with the same arguments, and
// its result comes back unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/serial_device.h"

namespace kelvo {

enum class TraceEvent {
    Opened,     // text: the device opened
    Closed,     // an open device closed
    Sent,       // data: the bytes the device took for sending (a frame)
    Received,   // data: the bytes taken from what arrived
    Discarded,  // data: bytes that had arrived but were thrown away unread
};

// Called on the thread that uses the device; must not throw. data and count
// are the bytes of Sent, Received and Discarded (null and 0 otherwise);
// text is the path of Opened, and for Sent the bytes the device did not
// take ("took 5 of 10"), else "".
using TraceSink =
    std::function<void(TraceEvent event, const uint8_t* data, int count, const std::string& text)>;

class TracedSerial : public SerialDevice {
public:
    // device is required; sink is told of each event as it happens.
    TracedSerial(std::unique_ptr<SerialDevice> device, TraceSink sink);

    OpenResult open(const std::string& path) override;
    void close() override;
    bool is_open() const override { return device_->is_open(); }
    int write(const uint8_t* data, int count) override;
    int read(uint8_t* dest, int count) override;
    int bytes_waiting() const override { return device_->bytes_waiting(); }
    // Bytes waiting are taken first, to be told as Discarded, then the
    // device's own purge discards whatever else there is: the same end.
    void purge_input() override;
    void purge_output() override { device_->purge_output(); }
    bool drain() override { return device_->drain(); }
    bool wait_for_input(std::chrono::steady_clock::time_point deadline) override {
        return device_->wait_for_input(deadline);
    }
    bool gone() const override { return device_->gone(); }

private:
    std::unique_ptr<SerialDevice> device_;
    TraceSink sink_;
};

}  // namespace kelvo
