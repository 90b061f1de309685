// How close Read config, Write config and Initialize come to the floor set
// by the protocol's own pauses: exchanges x CommandDelay (and InitDelay for
// the initialisation message), both passes over the block included
// (tests/support/transfer_floor.h). Runs against kelvo-adapter-sim on a
// pseudo-terminal; prints the floor and what it is made of, the wall time,
// its ratio to the floor against the limit, and the CPU time this process
// used as a share of the wall time. Each transfer runs with a
// TransferControl, as the window runs it, so its progress reports and stop
// checks are in the figures.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "device/commands.h"
#include "device/transfer_control.h"
#include "device/transfers.h"
#include "editor/editor.h"
#include "link/port.h"
#include "link/posix_serial.h"
#include "sim_process.h"
#include "tests/support/transfer_floor.h"
#include "texts/reason_texts.h"
#include "texts/text_table.h"

using namespace kelvo;
using Clock = std::chrono::steady_clock;

namespace {

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Row {
    const char* name;
    double floor_ms;
    std::function<TransferResult(Editor&, Port&, TransferControl&)> run;
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    test::SimProcess sim;
    if (!sim.start({})) {
        std::fprintf(stderr, "cannot start the simulator: %s\n", sim.error.c_str());
        return 2;
    }
    LinkTarget target;
    target.device_path = sim.slave_path;
    Port port(target, std::make_unique<PosixSerial>(), "/nonexistent");
    if (!port.poll_connection()) {
        std::fprintf(stderr, "cannot open %s: %s\n", sim.slave_path.c_str(),
                     port.last_open_message().c_str());
        return 2;
    }
    using testing::floor_ms;
    const Row rows[] = {
        {"Read", floor_ms(testing::ReadExchanges),
         [](Editor& ed, Port& p, TransferControl& c) { return ReadConfig(ed, p, nullptr, &c); }},
        {"Write", floor_ms(testing::WriteExchanges),
         [](Editor& ed, Port& p, TransferControl& c) { return WriteConfig(ed, p, &c); }},
        {"Initialize", testing::InitFloorMs,
         [](Editor& ed, Port& p, TransferControl& c) { return InitConfig(ed, p, &c); }},
    };
    std::printf(
        "floor: Read %d exchanges (the probe, the block up, the identity, the block down, the identity)\n"
        "       Write %d (the probe, the identity, the block up, the identity, the block down, the\n"
        "       writes, the read-backs), each %d ms; Initialize one exchange and %d ms\n",
        testing::ReadExchanges, testing::WriteExchanges, int(CommandDelay.count()), int(InitDelay.count()));
    std::printf("%-11s %8s %10s %10s %7s %6s  limit %.2f\n", "transfer", "floor", "median", "ratio", "worst",
                "cpu", testing::FloorLimit);
    for (const Row& row : rows) {
        std::vector<double> wall;
        double cpu = 0, total = 0;
        for (int i = 0; i < runs; ++i) {
            Editor ed;
            TransferControl control;
            const double c0 = cpu_seconds();
            const auto t0 = Clock::now();
            const TransferResult r = row.run(ed, port, control);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            cpu += (cpu_seconds() - c0) * 1000.0;
            total += ms;
            if (r.kind != ResultSuccess) {
                std::fprintf(stderr, "%s failed: %s\n", row.name,
                             reason_text(r.reason, LanguageEnglish).c_str());
                return 1;
            }
            wall.push_back(ms);
        }
        std::sort(wall.begin(), wall.end());
        const double median = wall[wall.size() / 2];
        const double ratio = median / row.floor_ms;
        std::printf("%-11s %6.1fms %8.1fms %10.3f %5.1fms %5.1f%%  %s\n", row.name, row.floor_ms, median,
                    ratio, wall.back(), 100.0 * cpu / total,
                    ratio <= testing::FloorLimit ? "within" : "OVER");
    }
    return 0;
}
