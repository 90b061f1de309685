// PosixSerial against kelvo-adapter-sim on a pseudo-terminal: the contract
// every serial device keeps (tests/support/serial_contract.h), the same one
// Win32Serial is held to under Wine.

#include <pty.h>
#include <unistd.h>

#include <memory>

#include "link/posix_serial.h"
#include "sim_process.h"
#include "tests/support/serial_contract.h"

namespace kelvo {
namespace {

using testing::SerialContract;
using testing::StuckPort;

testing::SerialContractTarget posix_target() {
    testing::SerialContractTarget t;
    t.name = "Posix";
    t.make_device = [] { return std::make_unique<PosixSerial>(); };
    t.port = [](std::string& why_not) -> std::string {
        // One simulator for the whole suite, stopped when the program ends.
        static test::SimProcess sim;
        if (!sim.running() && !sim.start({})) {
            why_not = "cannot start the simulated adapter: " + sim.error;
            return {};
        }
        return sim.slave_path;
    };
    t.missing_port = "/dev/kelvo-no-such-port";
    return t;
}

INSTANTIATE_TEST_SUITE_P(Posix, SerialContract, ::testing::Values(posix_target()),
                         testing::contract_target_name);

// A pseudo-terminal whose other side is held open and never sends or reads.
testing::StuckPortTarget posix_silent_target() {
    testing::StuckPortTarget t;
    t.name = "PosixSilentTerminal";
    t.make_device = [] { return std::make_unique<PosixSerial>(); };
    t.port = [](std::string& why_not) -> std::string {
        struct Terminal {
            int master = -1, slave = -1;
            char name[256] = {};
            Terminal() { (void)::openpty(&master, &slave, name, nullptr, nullptr); }
            ~Terminal() {
                if (slave >= 0) ::close(slave);
                if (master >= 0) ::close(master);
            }
        };
        static Terminal terminal;
        if (terminal.master < 0) {
            why_not = "no pseudo-terminal available";
            return {};
        }
        return terminal.name;
    };
    return t;
}

INSTANTIATE_TEST_SUITE_P(Posix, StuckPort, ::testing::Values(posix_silent_target()),
                         testing::stuck_target_name);

}  // namespace
}  // namespace kelvo
