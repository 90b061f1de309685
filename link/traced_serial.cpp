/*
 * Calls the wrapped device first and the sink afterwards, so that events reflect the device's own
 * results.
 */
#include "link/traced_serial.h"

#include <stdexcept>

namespace kelvo {

TracedSerial::TracedSerial(std::unique_ptr<SerialDevice> device, TraceSink sink)
    : device_(std::move(device)), sink_(std::move(sink)) {
    // The member is tested because the parameter has already been moved from.
    if (!device_) throw std::invalid_argument("a TracedSerial needs a serial device");
}

OpenResult TracedSerial::open(const std::string& path) {
    // Opening closes an open device first.
    const bool was_open = device_->is_open();
    OpenResult r = device_->open(path);
    // Told before Opened, and also when the reopening fails.
    if (was_open) sink_(TraceEvent::Closed, nullptr, 0, {});
    if (r.ok()) sink_(TraceEvent::Opened, nullptr, 0, path);
    return r;
}

void TracedSerial::close() {
    // Asked beforehand, since closing an already closed device is no event.
    const bool was_open = device_->is_open();
    device_->close();
    if (was_open) sink_(TraceEvent::Closed, nullptr, 0, {});
}

int TracedSerial::write(const uint8_t* data, int count) {
    const int taken = device_->write(data, count);
    // A refused write is told too: -1 for 10 bytes gives count 0 and "took 0 of 10".
    if (count > 0)
        sink_(TraceEvent::Sent, data, taken > 0 ? taken : 0,
              taken == count
                  ? std::string()
                  : "took " + std::to_string(taken > 0 ? taken : 0) + " of " + std::to_string(count));
    return taken;
}

int TracedSerial::read(uint8_t* dest, int count) {
    const int got = device_->read(dest, count);
    if (got > 0) sink_(TraceEvent::Received, dest, got, {});
    return got;
}

void TracedSerial::purge_input() {
    // What is waiting now; bytes arriving meanwhile go with the purge.
    uint8_t chunk[256];
    // Counted once, so steady input cannot prolong the loop: 600 bytes go as 256, 256, 88 if reads
    // are full.
    for (int left = device_->bytes_waiting(); left > 0;) {
        const int got = device_->read(chunk, left < int(sizeof chunk) ? left : int(sizeof chunk));
        if (got <= 0) break;
        sink_(TraceEvent::Discarded, chunk, got, {});
        left -= got;
    }
    device_->purge_input();
}

}  // namespace kelvo
