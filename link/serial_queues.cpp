/*
 * Passes bytes between the calling thread and a device's reader and writer through two rings, each
 * a head index plus a count under its own mutex. Functions ending in _locked take no lock
 * themselves and need out_mutex held already.
 */
#include "link/serial_queues.h"

namespace kelvo {

std::chrono::microseconds serial_send_time(long long count) {
    // Multiplying before dividing keeps precision: 64 bytes give 640000000 / 115200 = 5555
    // microseconds, rounded down.
    return std::chrono::microseconds(count * 10 * 1000000LL / SerialBaud);
}

void SerialQueues::reset() {
    in_head = in_count = 0;
    out_head = out_count = 0;
    writing = false;
}

int SerialQueues::queue_output(const uint8_t* data, int count) {
    int taken = 0;
    {
        std::lock_guard<std::mutex> lock(out_mutex);
        taken = std::min(count, SerialQueueSize - out_count);
        for (int i = 0; i < taken; ++i) out_ring[(out_head + out_count + i) % SerialQueueSize] = data[i];
        out_count += taken;
    }
    if (taken > 0) out_pending.notify_one();
    return taken;
}

int SerialQueues::take_input(uint8_t* dest, int count) {
    int taken = 0;
    {
        std::lock_guard<std::mutex> lock(in_mutex);
        taken = std::min(count, in_count);
        for (int i = 0; i < taken; ++i) dest[i] = in_ring[(in_head + i) % SerialQueueSize];
        in_head = (in_head + taken) % SerialQueueSize;
        in_count -= taken;
    }
    if (taken > 0) in_space.notify_one();
    return taken;
}

int SerialQueues::input_count() const {
    std::lock_guard<std::mutex> lock(in_mutex);
    return in_count;
}

int SerialQueues::output_count() const {
    std::lock_guard<std::mutex> lock(out_mutex);
    return out_count;
}

void SerialQueues::device_gone() {
    // Taking the lock orders the flag before any waiter's next look at it.
    { std::lock_guard<std::mutex> lock(in_mutex); }
    in_ready.notify_all();
    in_space.notify_all();
    {
        std::lock_guard<std::mutex> lock(out_mutex);
        // An emptied queue also ends a drain's wait, which still reports false because its stop
        // test sees the gone flag.
        clear_output_locked();
    }
    out_empty.notify_all();
    out_pending.notify_all();
}

void SerialQueues::wake_all() {
    in_ready.notify_all();
    in_space.notify_all();
    out_pending.notify_all();
    out_empty.notify_all();
}

// A run stops at the ring's end: with out_head 8000 and out_count 500 it is 192 bytes, and the
// other 308 follow from index 0.
int SerialQueues::output_run_locked() const { return std::min(out_count, SerialQueueSize - out_head); }

void SerialQueues::consume_output_locked(int count) {
    // A count of 0 removes nothing, yet still wakes a drain when the queue is already empty.
    if (count > 0) {
        out_head = (out_head + count) % SerialQueueSize;
        out_count -= count;
    }
    if (out_count == 0) {
        out_head = 0;
        out_empty.notify_all();
    }
}

void SerialQueues::clear_output_locked() {
    out_head = out_count = 0;
    ++out_generation;
}

}  // namespace kelvo
