// The window's own time from a click on Write Config to its result dialog,
// against kelvo-adapter-sim on a pseudo-terminal, with the transfer on the
// window's worker thread: the wall time, its ratio to the floor set by the
// protocol's pauses (a clean Write's exchanges, both passes over the block
// included, x CommandDelay: tests/support/transfer_floor.h), and the CPU
// this process used as a share of it.
//   <build>/bin/window_bench [runs]
#include <sys/resource.h>

#include <QApplication>
#include <QProcess>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "device/commands.h"
#include "harness.h"
#include "tests/support/transfer_floor.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    kelvo::test::Harness h;
    const std::filesystem::path link = h.folder() / "ports" / "COM1";
    QProcess sim;
    sim.setProgram(QStringLiteral(KELVO_BIN_DIR "/kelvo-adapter-sim"));
    sim.setArguments({QStringLiteral("--link"), QString::fromStdString(link.string())});
    sim.start();
    if (!sim.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start the simulator\n");
        return 2;
    }
    for (int i = 0; i < 400 && !std::filesystem::is_symlink(std::filesystem::symlink_status(link)); ++i)
        QTest::qWait(25);
    h.make(true, /*posix_device=*/true);
    for (int i = 0; i < 400 && !h.find("ConnLabel")->isVisible(); ++i) QTest::qWait(25);
    if (!h.find("ConnLabel")->isVisible()) {
        std::fprintf(stderr, "the window did not connect\n");
        return 2;
    }

    const double floor_ms = kelvo::testing::floor_ms(kelvo::testing::WriteExchanges);
    std::vector<double> wall;
    double cpu = 0, total = 0;
    Clock::time_point clicked;
    double to_result = 0;
    h.on_result = [&](const kelvo::test::ShownResult&) {
        to_result = std::chrono::duration<double, std::milli>(Clock::now() - clicked).count();
    };
    for (int i = 0; i < runs; ++i) {
        const double c0 = cpu_seconds();
        clicked = Clock::now();
        QTest::mouseClick(h.find("WriteBtn"), Qt::LeftButton);
        cpu += (cpu_seconds() - c0) * 1000.0;
        total += to_result;
        if (h.results.back().line != QStringLiteral("Write Config:Succeed!")) {
            std::fprintf(stderr, "Write failed: %s\n", qPrintable(h.results.back().reason));
            return 1;
        }
        wall.push_back(to_result);
    }
    std::sort(wall.begin(), wall.end());
    const double median = wall[wall.size() / 2];
    const double ratio = median / floor_ms;
    std::printf("floor: Write %d exchanges, each %d ms\n", kelvo::testing::WriteExchanges,
                int(kelvo::CommandDelay.count()));
    std::printf("%-11s %8s %10s %10s %7s %6s  limit %.2f\n", "window", "floor", "median", "ratio", "worst",
                "cpu", kelvo::testing::FloorLimit);
    std::printf("%-11s %6.1fms %8.1fms %10.3f %5.1fms %5.1f%%  %s\n", "Write", floor_ms, median, ratio,
                wall.back(), 100.0 * cpu / total, ratio <= kelvo::testing::FloorLimit ? "within" : "OVER");
    h.close();
    sim.terminate();
    sim.waitForFinished(10000);
    return 0;
}
