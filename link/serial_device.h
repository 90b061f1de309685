// The seam between the link and a serial line: one small abstract device.
//
// All calls come from one thread (the user-interface thread). An
// implementation may run threads of its own and signal that thread through
// wait_for_input; no call blocks without a time limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kelvo {

constexpr int SerialQueueSize = 8192;  // bytes in each of the input and output queues
constexpr int SerialBaud = 115200;

// Why an opening failed.
enum class OpenError {
    None,              // opened
    NoSuchDevice,      // the path does not exist or names no device (ENOENT, ENODEV, ENXIO)
    PermissionDenied,  // EACCES / EPERM
    Busy,              // held by another program or another opener (EBUSY, lock refused)
    Other,             // anything else, including "not a terminal" and refused settings
};

struct OpenResult {
    OpenError error = OpenError::None;
    std::string message;  // the operating system's text (or the fake's), empty on success
    bool ok() const { return error == OpenError::None; }
};

class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Opens path at 115200 8N1, raw, no flow control, exclusively. An open
    // device is closed first. On failure nothing stays open.
    virtual OpenResult open(const std::string& path) = 0;
    // Stops the device's threads and closes it; unsent output is dropped.
    // Safe to call when closed.
    virtual void close() = 0;
    virtual bool is_open() const = 0;

    // Queues up to count bytes for sending and returns how many were taken
    // (0 when count <= 0, the device is closed or gone, or the queue is full).
    // Never blocks.
    virtual int write(const uint8_t* data, int count) = 0;
    // Takes up to count received bytes, oldest first; returns how many. Never
    // blocks.
    virtual int read(uint8_t* dest, int count) = 0;
    // Received bytes not yet taken; a following read of that many returns at
    // least that many.
    virtual int bytes_waiting() const = 0;

    // Discards received bytes not yet taken, in the driver and in the queue.
    virtual void purge_input() = 0;
    // Discards the received bytes that can be seen now, in the queue and in
    // the driver, and says how many. Unlike purge_input it flushes nothing
    // unseen: a reply still on its way in the driver arrives after it, where
    // the link notices it, instead of being lost without a trace.
    virtual int purge_input_counting() {
        const int waiting = bytes_waiting();
        purge_input();
        return waiting;
    }
    // Discards output not yet sent, in the queue and in the driver.
    virtual void purge_output() = 0;
    // Waits until every queued byte has left the port. Bounded: about 1 s
    // beyond what the queued bytes need at 115200 baud. False when the time
    // ran out, the device is closed or has gone away.
    virtual bool drain() = 0;

    // Blocks until received bytes are waiting or deadline passes. True when
    // bytes are waiting; false at the deadline, or at once when the device is
    // closed or gone and nothing is waiting.
    virtual bool wait_for_input(std::chrono::steady_clock::time_point deadline) = 0;

    // True once the open device has gone away (hang-up, EIO, ENXIO); stays
    // true until the device is closed or opened again.
    virtual bool gone() const = 0;
};

}  // namespace kelvo
