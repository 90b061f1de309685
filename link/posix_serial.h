// The serial device on a POSIX terminal (USB serial adapter, pseudo-terminal).
//
// While open, a reader thread moves received bytes into an 8192-byte input
// ring and a writer thread empties an 8192-byte output queue to the port. The
// port is taken exclusively (flock and TIOCEXCL), so a second opener gets
// OpenError::Busy.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "link/serial_device.h"

namespace kelvo {

class PosixSerial final : public SerialDevice {
public:
    PosixSerial() = default;
    ~PosixSerial() override;
    PosixSerial(const PosixSerial&) = delete;
    PosixSerial& operator=(const PosixSerial&) = delete;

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

    // The path given to the last successful open; empty when closed.
    const std::string& path() const { return path_; }

private:
    void reader_loop();
    void writer_loop();
    void mark_gone();

    int fd_ = -1;
    int stop_fd_ = -1;  // eventfd, made readable to wake both threads for closing
    std::string path_;
    std::atomic<bool> open_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> gone_{false};
    std::thread reader_;
    std::thread writer_;

    // Input ring; the reader thread reads the port under in_mutex_, so a purge
    // can never let bytes received before it slip in after it.
    mutable std::mutex in_mutex_;
    std::condition_variable in_ready_;  // bytes arrived, gone, or closing
    std::condition_variable in_space_;  // the ring has room again
    std::array<uint8_t, SerialQueueSize> in_ring_{};
    int in_head_ = 0;  // next byte to take
    int in_count_ = 0;

    // Output queue, written to the port by the writer thread under out_mutex_.
    std::mutex out_mutex_;
    std::condition_variable out_pending_;  // bytes queued, or closing
    std::condition_variable out_empty_;    // queue emptied, gone, or closing
    std::array<uint8_t, SerialQueueSize> out_ring_{};
    int out_head_ = 0;
    int out_count_ = 0;
};

}  // namespace kelvo
