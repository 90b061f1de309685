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

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "link/serial_device.h"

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

    // Input ring; the reader thread reads the port under in_mutex_, so a
    // purge can never let bytes received before it slip in after it.
    mutable std::mutex in_mutex_;
    std::condition_variable in_ready_;  // bytes arrived, gone, or closing
    std::condition_variable in_space_;  // the ring has room again
    std::array<uint8_t, SerialQueueSize> in_ring_{};
    int in_head_ = 0;  // next byte to take
    int in_count_ = 0;

    // Output queue. The writer copies a run out and writes it without the
    // lock; a purge in the meantime changes the generation, so the run's
    // completion does not take bytes that are no longer the queue's.
    std::mutex out_mutex_;
    std::condition_variable out_pending_;  // bytes queued, or closing
    std::condition_variable out_empty_;    // queue emptied and written, gone, or closing
    std::array<uint8_t, SerialQueueSize> out_ring_{};
    int out_head_ = 0;
    int out_count_ = 0;
    bool writing_ = false;         // a run is in flight
    unsigned out_generation_ = 0;  // bumped by every purge of the output
};

}  // namespace kelvo
