// An in-memory serial device for tests (and the screenshot tool's stand-in
// adapter): feeds bytes, records writes, and can refuse to open, stall, fail
// to drain or go away on request. Not part of kelvo_core.
//
// The device side (SerialDevice calls) is used from one thread; feed(),
// unplug() and the other controls may be called from any thread. Nothing is
// sent anywhere: written bytes are recorded and handed to the responder.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "link/serial_device.h"

namespace kelvo {

class FakeSerial final : public SerialDevice {
public:
    // Called after each accepted write with the bytes that write took; it may
    // call feed() to answer. Runs on the writing thread, with no lock held.
    using Responder = std::function<void(FakeSerial& device, const std::vector<uint8_t>& written)>;

    // --- SerialDevice ---
    OpenResult open(const std::string& path) override;
    void close() override;
    bool is_open() const override;
    int write(const uint8_t* data, int count) override;
    int read(uint8_t* dest, int count) override;
    int bytes_waiting() const override;
    void purge_input() override;
    void purge_output() override;
    bool drain() override;
    bool wait_for_input(std::chrono::steady_clock::time_point deadline) override;
    bool gone() const override;

    // --- Test controls ---
    // Appends bytes to the input queue as if received, waking a waiter.
    // Bytes beyond the 8192-byte queue are dropped; returns how many were
    // kept. Works whether or not the device is open.
    int feed(const std::vector<uint8_t>& bytes);
    int feed(const uint8_t* bytes, int count);

    // Every later open fails with reason (and message); None opens again.
    void refuse_open(OpenError reason, std::string message = "refused by the test");
    // At most limit bytes of each write are taken (0 takes none); a negative
    // limit takes everything (the default).
    void set_write_limit(int limit);
    // drain() reports failure while set.
    void set_drain_fails(bool fails);
    // The device goes away: gone() becomes true, I/O fails, and later opens
    // fail with NoSuchDevice until plug_in().
    void unplug();
    // Opening works again (undoes unplug() and refuse_open()).
    void plug_in();
    void set_responder(Responder responder);

    // Every byte taken by write(), in order, and each write's bytes apart.
    std::vector<uint8_t> written() const;
    std::vector<std::vector<uint8_t>> writes() const;
    void clear_written();

    int open_count() const;   // successful opens so far
    int close_count() const;  // closes of an open device
    int purge_input_count() const;
    int purge_output_count() const;
    int drain_count() const;
    std::string last_path() const;  // path of the last open attempt

private:
    mutable std::mutex mutex_;
    std::condition_variable input_ready_;
    std::deque<uint8_t> input_;
    std::vector<std::vector<uint8_t>> writes_;
    Responder responder_;
    OpenError refuse_ = OpenError::None;
    std::string refuse_message_;
    int write_limit_ = -1;
    bool drain_fails_ = false;
    bool open_ = false;
    bool gone_ = false;
    int open_count_ = 0;
    int close_count_ = 0;
    int purge_input_count_ = 0;
    int purge_output_count_ = 0;
    int drain_count_ = 0;
    std::string last_path_;
};

}  // namespace kelvo
