// A servo bench for the end-to-end tests: kelvo-adapter-sim with a servo
// block on a pseudo-terminal, and the tool's Port on the real POSIX serial
// device, as the window opens it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/servo_file.h"
#include "link/port.h"
#include "link/posix_serial.h"
#include "tests/integration/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {

struct SimBench {
    testing::TempDir dir{"bench"};
    std::filesystem::path block_file = dir / "servo.svo";
    SimProcess sim;
    LinkTarget target;  // read by the port at every message
    std::unique_ptr<Port> port;

    explicit SimBench(int board = 0) {
        target.board_row = board;
        target.node_address = 0x25;
    }
    ~SimBench() {
        port.reset();
        sim.stop();
    }
    SimBench(const SimBench&) = delete;
    SimBench& operator=(const SimBench&) = delete;

    // Starts the simulator with the servo block given and opens the port.
    ::testing::AssertionResult start(const ConfigBlock& servo, std::vector<std::string> args = {}) {
        if (!replace_servo_file(block_file.string(), servo).ok)
            return ::testing::AssertionFailure() << "cannot write " << block_file;
        args.insert(args.end(), {"--block", block_file.string(), "--save"});
        if (!sim.start(args)) return ::testing::AssertionFailure() << sim.error;
        target.device_path = sim.slave_path;
        port = std::make_unique<Port>(target, std::make_unique<PosixSerial>(), dir.path);
        if (!port->poll_connection())
            return ::testing::AssertionFailure()
                   << "cannot open " << sim.slave_path << ": " << port->last_open_message();
        return ::testing::AssertionSuccess();
    }

    // The servo's block as the simulator keeps it, after it has ended.
    ConfigBlock servo_after() {
        port.reset();
        EXPECT_EQ(sim.stop(), 0);
        ConfigBlock b{};
        EXPECT_TRUE(read_servo_file(block_file.string(), b).ok);
        return b;
    }
};

}  // namespace kelvo::test
