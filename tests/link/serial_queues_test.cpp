#include "link/serial_queues.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvo {
namespace {

std::vector<uint8_t> pattern(int count, int start) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) bytes[size_t(i)] = uint8_t(start + i);
    return bytes;
}

// What the writer would send: runs from out_head until the queue is empty.
std::vector<uint8_t> send_all(SerialQueues& q) {
    std::vector<uint8_t> sent;
    std::unique_lock<std::mutex> lock(q.out_mutex);
    while (int run = q.output_run_locked()) {
        sent.insert(sent.end(), &q.out_ring[size_t(q.out_head)], &q.out_ring[size_t(q.out_head)] + run);
        q.consume_output_locked(run);
    }
    return sent;
}

TEST(SerialQueues, OutputKeepsOrderAcrossTheRingsEndAndRefusesWhatDoesNotFit) {
    SerialQueues q;
    // Leave the head near the end so the next bytes wrap.
    ASSERT_EQ(q.queue_output(pattern(SerialQueueSize - 10, 0).data(), SerialQueueSize - 10),
              SerialQueueSize - 10);
    {
        std::lock_guard<std::mutex> lock(q.out_mutex);
        q.consume_output_locked(SerialQueueSize - 20);
    }
    const auto more = pattern(SerialQueueSize, 7);
    EXPECT_EQ(q.queue_output(more.data(), int(more.size())), SerialQueueSize - 10);
    EXPECT_EQ(q.output_count(), SerialQueueSize);
    EXPECT_EQ(q.queue_output(more.data(), 1), 0);

    std::vector<uint8_t> expected = pattern(10, SerialQueueSize - 20);
    expected.insert(expected.end(), more.begin(), more.begin() + (SerialQueueSize - 10));
    EXPECT_EQ(send_all(q), expected);
    EXPECT_EQ(q.output_count(), 0);
    EXPECT_EQ(q.out_head, 0);  // an emptied queue starts again at the ring's start
}

TEST(SerialQueues, InputKeepsOrderAcrossTheRingsEndAndStopsWhenFull) {
    SerialQueues q;
    int next = 0;
    auto port = [&](uint8_t* chunk, int room) {
        for (int i = 0; i < room; ++i) chunk[i] = uint8_t(next++);
        return room;
    };
    while (q.fill_input(port) > 0) {}
    EXPECT_EQ(q.input_count(), SerialQueueSize);
    bool called = false;
    EXPECT_EQ(q.fill_input([&](uint8_t*, int) {
        called = true;
        return 1;
    }),
              0);
    EXPECT_FALSE(called);  // a full ring leaves the bytes with the driver

    std::vector<uint8_t> got(5);
    ASSERT_EQ(q.take_input(got.data(), 5), 5);
    EXPECT_EQ(got, pattern(5, 0));
    EXPECT_EQ(q.fill_input(port), 5);  // only the room there is, written at the ring's start
    got.assign(SerialQueueSize + 1, 0);
    ASSERT_EQ(q.take_input(got.data(), int(got.size())), SerialQueueSize);
    got.resize(SerialQueueSize);
    EXPECT_EQ(got, pattern(SerialQueueSize, 5));
}

TEST(SerialQueues, PurgesClearUnderTheLockAndAStaleRunTakesNothing) {
    SerialQueues q;
    const auto bytes = pattern(100, 0);
    q.queue_output(bytes.data(), 100);
    unsigned generation = 0;
    {
        std::lock_guard<std::mutex> lock(q.out_mutex);
        generation = q.out_generation;
        q.writing = true;  // a run copied out and being written without the lock
    }
    bool flushed = false;
    q.purge_output([&] {
        flushed = true;
        EXPECT_FALSE(q.out_mutex.try_lock());
    });
    EXPECT_TRUE(flushed);
    q.queue_output(bytes.data(), 30);  // queued after the purge
    {
        std::lock_guard<std::mutex> lock(q.out_mutex);
        q.writing = false;
        ASSERT_NE(q.out_generation, generation);
        q.consume_output_locked(0);  // what the writer does for a stale run
    }
    EXPECT_EQ(send_all(q), pattern(30, 0));

    q.fill_input([](uint8_t* chunk, int) {
        chunk[0] = 1;
        return 1;
    });
    q.purge_input([&] { EXPECT_FALSE(q.in_mutex.try_lock()); });
    EXPECT_EQ(q.input_count(), 0);
}

TEST(SerialQueues, WaitsEndOnStopAndADrainWaitsForTheRunInFlight) {
    SerialQueues q;
    const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    EXPECT_FALSE(q.wait_for_input(soon, [] { return true; }));
    EXPECT_FALSE(q.wait_for_input_room([] { return true; }));
    EXPECT_TRUE(q.wait_for_input_room([] { return false; }));
    EXPECT_TRUE(q.wait_output_sent(soon, [] { return false; }));
    q.writing = true;
    EXPECT_FALSE(q.wait_output_sent(soon, [] { return false; }));
    q.writing = false;
    EXPECT_FALSE(q.wait_output_sent(soon, [] { return true; }));
}

}  // namespace
}  // namespace kelvo
