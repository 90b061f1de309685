// PosixSerial against kelvo-adapter-sim on a pseudo-terminal: the contract
// every serial device keeps (tests/support/serial_contract.h), the same one
// Win32Serial is held to under Wine.

#include <memory>

#include "link/posix_serial.h"
#include "sim_process.h"
#include "tests/support/serial_contract.h"

namespace kelvo {
namespace {

using testing::SerialContract;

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

}  // namespace
}  // namespace kelvo
