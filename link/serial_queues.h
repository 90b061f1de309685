// The two byte queues a system serial device keeps between its threads and
// the user-interface thread: an 8192-byte input ring the reader thread fills
// from the port, and an 8192-byte output queue the writer thread empties to
// it. Each device (PosixSerial, Win32Serial) owns one and adds only its own
// system calls; the locking below is the same for both.
//
// - Input: the reader thread reads the port under in_mutex (fill_input), and
//   purge_input flushes the driver's input and clears the ring under the same
//   lock, so a purge can never let bytes received before it slip in after it.
// - Output: a writer that writes under out_mutex takes what it wrote with
//   consume_output. A writer that copies a run out and writes it without the
//   lock sets `writing` meanwhile and notes out_generation first; a purge, or
//   the device going, bumps the generation, so the run's completion takes
//   nothing that is no longer the queue's (consume_output with 0), and a drain
//   waits for the run as well as for the queue.
// - Closing: the device sets its stopping flag under both locks (in_mutex
//   first) and then calls wake_all, so no thread waiting on a queue misses it.
//
// The waits take the device's "stop waiting" test (closing, gone) as a
// callable, checked under the queue's lock with the queue's own condition.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "link/serial_device.h"

namespace kelvo {

// The time count bytes take on the line at 115200 baud, 10 bit times each.
std::chrono::microseconds serial_send_time(long long count);

struct SerialQueues {
    // Input ring.
    mutable std::mutex in_mutex;
    std::condition_variable in_ready;  // bytes arrived, gone, or closing
    std::condition_variable in_space;  // the ring has room again
    std::array<uint8_t, SerialQueueSize> in_ring{};
    int in_head = 0;  // next byte to take
    int in_count = 0;

    // Output queue.
    mutable std::mutex out_mutex;
    std::condition_variable out_pending;  // bytes queued, or closing
    std::condition_variable out_empty;    // queue emptied and written, gone, or closing
    std::array<uint8_t, SerialQueueSize> out_ring{};
    int out_head = 0;  // next byte to send
    int out_count = 0;
    bool writing = false;         // a run is being written without the lock
    unsigned out_generation = 0;  // bumped by every purge of the output

    // Both queues empty. Only while no thread of the device runs.
    void reset();

    // Queues up to count bytes for the writer; returns how many it took.
    int queue_output(const uint8_t* data, int count);
    // Takes up to count received bytes; returns how many.
    int take_input(uint8_t* dest, int count);
    int input_count() const;
    int output_count() const;

    // Clears the ring after flush_port() (the driver's input) under in_mutex.
    template <class FlushPort>
    void purge_input(FlushPort&& flush_port) {
        {
            std::lock_guard<std::mutex> lock(in_mutex);
            flush_port();
            in_head = in_count = 0;
        }
        in_space.notify_one();
    }

    // Clears the queue and bumps the generation, then flush_port() (the
    // driver's output, a write in flight) under out_mutex.
    template <class FlushPort>
    void purge_output(FlushPort&& flush_port) {
        {
            std::lock_guard<std::mutex> lock(out_mutex);
            clear_output_locked();
            flush_port();
        }
        out_empty.notify_all();
    }

    // The device has gone (its flag already set): wakes every waiter and
    // drops the unsent output.
    void device_gone();
    // Wakes every waiter, for closing.
    void wake_all();

    // Waits until a byte has arrived or stop(); true when bytes are waiting.
    template <class Stop>
    bool wait_for_input(std::chrono::steady_clock::time_point deadline, Stop&& stop) {
        std::unique_lock<std::mutex> lock(in_mutex);
        in_ready.wait_until(lock, deadline, [&] { return in_count > 0 || stop(); });
        return in_count > 0;
    }

    // The reader's wait, up to 200 ms, for room in the ring: a full ring is
    // left to fill the driver's buffer until the user interface takes or
    // purges bytes. True when there is room and not stop().
    template <class Stop>
    bool wait_for_input_room(Stop&& stop) {
        std::unique_lock<std::mutex> lock(in_mutex);
        in_space.wait_for(lock, std::chrono::milliseconds(200),
                          [&] { return stop() || in_count < SerialQueueSize; });
        return !stop() && in_count < SerialQueueSize;
    }

    // Under in_mutex, read_port(chunk, room) reads at most room (at least 1)
    // bytes from the port into chunk and returns how many; they are appended
    // to the ring and the waiters woken. Returns that count; with the ring
    // full read_port is not called and the result is 0.
    template <class ReadPort>
    int fill_input(ReadPort&& read_port) {
        uint8_t chunk[1024]{};
        int got = 0;
        {
            std::lock_guard<std::mutex> lock(in_mutex);
            const int room = std::min<int>(SerialQueueSize - in_count, sizeof chunk);
            if (room <= 0) return 0;
            got = std::min(read_port(chunk, room), room);
            for (int i = 0; i < got; ++i) in_ring[(in_head + in_count + i) % SerialQueueSize] = chunk[i];
            if (got > 0) in_count += got;
        }
        if (got > 0) in_ready.notify_all();
        return got;
    }

    // The writer's wait, with out_mutex held, up to 500 ms for bytes to send.
    template <class Stop>
    void wait_for_output_locked(std::unique_lock<std::mutex>& lock, Stop&& stop) {
        out_pending.wait_for(lock, std::chrono::milliseconds(500), [&] { return stop() || out_count > 0; });
    }
    // With out_mutex held: the bytes that can be sent in one piece from
    // out_ring[out_head].
    int output_run_locked() const;
    // With out_mutex held: count bytes of the run went out. An emptied queue
    // starts again at the ring's start and wakes a drain.
    void consume_output_locked(int count);

    // Waits until every queued byte has been handed to the driver; false on
    // reaching the deadline or stop().
    template <class Stop>
    bool wait_output_sent(std::chrono::steady_clock::time_point deadline, Stop&& stop) {
        std::unique_lock<std::mutex> lock(out_mutex);
        const bool settled =
            out_empty.wait_until(lock, deadline, [&] { return (out_count == 0 && !writing) || stop(); });
        return settled && !stop();
    }

private:
    void clear_output_locked();
};

}  // namespace kelvo
