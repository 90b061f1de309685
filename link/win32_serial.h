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
//
// No wait has no end. Each overlapped operation is waited for with a time
// limit, and one the driver does not finish, even once cancelled (Wine's COM
// port on a serial line with no hardware behind it), is left to the driver
// with its buffers: the device counts as gone. close() stops the threads and
// waits for them at most about two seconds; a thread held longer inside the
// driver is left to end on its own, keeping the port's handle and queues,
// which are shared with it, until it does.
#pragma once

#include <memory>
#include <thread>

#include "link/serial_device.h"

namespace kelvo {

struct Win32PortCalls;

class Win32Serial final : public SerialDevice {
public:
    Win32Serial();
    // With other calls in place of the system's (link/win32_port_calls.h).
    explicit Win32Serial(const Win32PortCalls& calls);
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
    // What the threads share with the device while a port is open: the
    // handle, the events, the flags and the queues. Each opening has its own.
    struct Line;
    static void reader_loop(std::shared_ptr<Line> line);
    static void writer_loop(std::shared_ptr<Line> line);

    std::shared_ptr<const Win32PortCalls> calls_;
    std::shared_ptr<Line> line_;  // nullptr when closed
    std::string path_;
    std::thread reader_;
    std::thread writer_;
};

}  // namespace kelvo
