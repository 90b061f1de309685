// The serial device on a POSIX terminal (USB serial adapter, pseudo-terminal).
//
// While open, a reader thread moves received bytes into an 8192-byte input
// ring and a writer thread empties an 8192-byte output queue to the port. The
// port is taken exclusively (flock and TIOCEXCL), so a second opener gets
// OpenError::Busy.
#pragma once

#include <atomic>
#include <thread>

#include "link/serial_device.h"
#include "link/serial_queues.h"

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
    int purge_input_counting() override;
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

    // The input ring and output queue; the writer writes the port under
    // queues_.out_mutex, straight from the ring.
    SerialQueues queues_;
};

}  // namespace kelvo
