// Measures how long poll_frame takes to return once a reply has reached the
// pseudo-terminal, and how much CPU the waiting thread burns meanwhile.
//
//   link_bench [iterations]      (default 500)

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "link/frame_link.h"
#include "link/posix_serial.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts the calling thread alone, so the peer thread's sleeping and writing never enter the
// figure.
double thread_cpu_us() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i =
        std::min(v.size() - 1, static_cast<size_t>(std::lround(p * static_cast<double>(v.size() - 1))));
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and is raised to 1, so at least one round runs.
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    constexpr auto kQuiet = std::chrono::milliseconds(5);  // the reply comes this long after the wait begins

    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    kelvo::PosixSerial device;
    const kelvo::OpenResult opened = device.open(name);
    if (!opened.ok()) {
        std::fprintf(stderr, "open %s: %s\n", name, opened.message.c_str());
        return 1;
    }
    // Closed only after the device has opened the same terminal by name, so the slave side always
    // has an opener.
    close(slave);
    kelvo::FrameLink link(device);

    const uint8_t reply[] = {0xFE, 0xAC, 0x01, 0x04, 0x22, 0x10, 0x00, 0x00, 0x32, 0x0A};
    std::mutex mutex;
    std::condition_variable go;
    int round = 0;
    bool stop = false;
    std::atomic<int64_t> sent_at{0};

    std::thread peer([&] {
        int seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                // Comparing counters keeps a notify that comes before this wait from being lost:
                // round already differs from seen, and the wait returns at once.
                go.wait(lock, [&] { return stop || round != seen; });
                if (stop) return;
                seen = round;
            }
            std::this_thread::sleep_for(kQuiet);
            // Stamped before the write, since the main thread may wake and load sent_at before
            // write returns; the latency therefore includes the write itself.
            sent_at = Clock::now().time_since_epoch().count();
            if (write(master, reply, sizeof reply) != static_cast<ssize_t>(sizeof reply))
                std::perror("write");
        }
    });

    std::vector<double> latency_us;
    std::vector<double> cpu_us;
    std::vector<double> wall_us;
    int failures = 0;
    for (int i = 0; i < iterations; ++i) {
        // Drops what a failed round may have left behind. It has to come before the counter moves,
        // or it could discard the new reply.
        device.purge_input();
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++round;
        }
        go.notify_one();
        uint8_t dest[8];
        const double cpu0 = thread_cpu_us();
        const auto t0 = Clock::now();
        const kelvo::FrameResult r = link.poll_frame(1, dest, sizeof dest, 1000);
        const auto t1 = Clock::now();
        const double cpu1 = thread_cpu_us();
        // The 4 is the message inside the 10-byte frame: 22 10 00 00. A failed round adds to none
        // of the three vectors, so their samples stay matched.
        if (r != kelvo::FrameResult{kelvo::FrameStatus::Taken, 4}) {
            ++failures;
            continue;
        }
        const auto arrival = Clock::time_point(Clock::duration(sent_at.load()));
        latency_us.push_back(std::chrono::duration<double, std::micro>(t1 - arrival).count());
        wall_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        cpu_us.push_back(cpu1 - cpu0);
    }
    {
        // Joining must precede closing master, which the peer may still be writing to.
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    go.notify_one();
    peer.join();
    device.close();
    close(master);

    if (latency_us.empty()) {
        std::fprintf(stderr, "no reply received\n");
        return 1;
    }
    double cpu_total = 0, wall_total = 0;
    for (double c : cpu_us) cpu_total += c;
    for (double w : wall_us) wall_total += w;
    std::printf("iterations          %d (%d failed)\n", iterations, failures);
    std::printf("reply -> poll_frame  median %.1f us, p90 %.1f us, p99 %.1f us, max %.1f us\n",
                percentile(latency_us, 0.5), percentile(latency_us, 0.9), percentile(latency_us, 0.99),
                percentile(latency_us, 1.0));
    // The percentage divides the totals, not the medians: 50 us of CPU over 5000 us of waiting
    // prints 1.000%.
    std::printf("waiting thread CPU  median %.1f us per %.1f ms wait (%.3f%% of wall time)\n",
                percentile(cpu_us, 0.5), percentile(wall_us, 0.5) / 1000.0, 100.0 * cpu_total / wall_total);
    // Exit status 2 means some rounds failed; 1 is kept for a failed setup or no reply at all.
    return failures == 0 ? 0 : 2;
}
