// The serial device on Windows: a COM port (\\.\COMn) through the Win32
// communications calls, opened for overlapped I/O.
//
// While open, a reader thread waits for received characters (an overlapped
// WaitCommEvent on EV_RXCHAR), asks ClearCommError how many are queued and
// reads exactly that many into an 8192-byte input ring; a writer thread
// empties an 8192-byte output queue with overlapped writes. A read is never
// left pending for bytes that have not arrived: Wine does not complete such
// a read. The port is opened without sharing, so a second opener gets
// OpenError::Busy (Wine lets it open regardless).
#pragma once

#include <atomic>
#include <thread>

#include "link/serial_device.h"
#include "link/serial_queues.h"

namespace kelvo {

class Win32Serial final : public SerialDevice {
public:
    Win32Serial() = default;
    ~Win32Serial() override;
    Win32Serial(const Win32Serial&) = delete;
    Win32Serial& operator=(const Win32Serial&) = delete;

    // path is UTF-8: "\\.\COM3", or any name CreateFileW takes.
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
    // Reads what the driver holds into the ring; false when the port has gone.
    bool take_queued_input();

    void* handle_ = nullptr;            // the port's HANDLE; nullptr when closed
    void* stop_event_ = nullptr;        // manual-reset event set to wake both threads for closing
    void* read_event_ = nullptr;        // the reader's overlapped operations
    void* write_event_ = nullptr;       // the writer's overlapped write
    void* write_overlapped_ = nullptr;  // the OVERLAPPED of the write in flight, for purge_output
    std::string path_;
    std::atomic<bool> open_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> gone_{false};
    std::thread reader_;
    std::thread writer_;

    // The input ring and output queue. The writer copies a run out and writes
    // it without queues_.out_mutex, marking it with queues_.writing and the
    // generation.
    SerialQueues queues_;
};

}  // namespace kelvo
